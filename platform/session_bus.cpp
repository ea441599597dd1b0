#include "session_bus.h"

#include <QByteArray>
#include <QFileInfo>
#include <QtGlobal>

namespace tovrelin {

void avoid_bus_autolaunch()
{
#if defined(__unix__)
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return;
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray socket = runtime + "/bus";
    if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(socket)).exists()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);
    } else {
        // A transport libdbus knows it must not connect through, and never autolaunches for.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
#endif
}

} // namespace tovrelin
