#include "announcer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

namespace tovrelin {

namespace {

// The notification, for screen readers alone: it has no widget, so nothing of it is drawn.
class NoticeAccessible : public QAccessibleObject
{
public:
    NoticeAccessible(Announcer& announcer, QWidget& window)
        : QAccessibleObject(&announcer), announcer(announcer), window(window)
    {
    }

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(&window);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? announcer.text() : QString();
    }

private:
    Announcer& announcer;
    QWidget& window;
};

} // namespace

Announcer::Announcer(QWidget& window) : QObject(&window), window(window) {}

void Announcer::announce(const QString& text)
{
    latest = text;
    // With no assistive tool listening there is no one to tell: no accessible object is made
    // on the request's path.
    if (QAccessible::isActive()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QAccessibleAnnouncementEvent event(&window, text);
        QAccessible::updateAccessibility(&event);
#else
        if (notice == nullptr) {
            // Qt's cache owns it from here, and lets it go with this object.
            notice = new NoticeAccessible(*this, window);
            QAccessible::registerAccessibleInterface(notice);
        }
        // Hidden first, so that every announcement is a notification that shows anew.
        for (const QAccessible::Event type : {QAccessible::ObjectHide, QAccessible::ObjectShow}) {
            QAccessibleEvent event(notice, type);
            QAccessible::updateAccessibility(&event);
        }
#endif
    }
    emit announced(text);
}

} // namespace tovrelin
