/*
 * Steers Qt to X11 through its environment before it starts, and can report afterwards that it
 * runs on Wayland.
 */
#include "wayland_session.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>

#include <cstdio>

namespace tovrelin {

void prefer_xwayland()
{
#if defined(__unix__)
    const bool wayland_session =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    // QT_QPA_PLATFORM counts as chosen even when set to nothing, while an empty DISPLAY counts as
    // no X server.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !wayland_session ||
        qEnvironmentVariableIsEmpty("DISPLAY")) {
        return;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
#endif
}

void report_native_wayland()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fputs("tovrelin: running natively on Wayland: staying on top and the window's "
                   "position are up to the compositor\n",
                   stderr);
    }
}

} // namespace tovrelin
