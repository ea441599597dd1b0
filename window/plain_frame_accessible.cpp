/*
 * Tags chosen frames with a dynamic property, which an accessibility factory checks to give them a
 * plain client role.
 */
#include "plain_frame_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>

namespace tovrelin {

namespace {

// Marks the frames that are reported as plain containers.
constexpr char plain_container[] = "tovrelin_plain_container";

QAccessibleInterface* plain_frame_factory(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1StringView("QFrame") && object != nullptr &&
        object->property(plain_container).toBool()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Client);
    }
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

void report_as_plain_container(QFrame& frame)
{
    // The static runs the installation once, however many frames are marked.
    static const bool installed = [] {
        QAccessible::installFactory(plain_frame_factory);
        return true;
    }();
    (void)installed;
    // Qt caches an object's interface, so mark the frame before anything first asks for it.
    frame.setProperty(plain_container, true);
}

} // namespace tovrelin
