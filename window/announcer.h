#pragma once

#include <QObject>
#include <QString>

class QAccessibleInterface;
class QWidget;

namespace tovrelin {

// Tells a screen reader what a request or a copy did, without showing anything: the window
// has no place for messages. Qt 6.8 and later send an announcement. Before that, Qt has no
// such event, and what Orca speaks is a notification that shows: one that only screen readers
// can see, whose words are the announcement.
class Announcer : public QObject
{
    Q_OBJECT

public:
    explicit Announcer(QWidget& window);

    void announce(const QString& text);

signals:
    // After each announcement, sent to screen readers or not: no screen reader may be running.
    void announced(const QString& text);

public:
    // The words of the latest announcement, which the notification reads as its name.
    QString text() const { return latest; }

private:
    QWidget& window;
    QString latest;
    QAccessibleInterface* notice = nullptr;
};

} // namespace tovrelin
