#pragma once

namespace tovrelin {

// Qt's screen-reader bridge asks for the session bus at start-up. Without
// DBUS_SESSION_BUS_ADDRESS, libdbus would "autolaunch" a bus: a dbus-daemon left running
// after we end, and a file written under HOME. So where the variable is unset, point it at
// the user's bus socket if the session has one, and otherwise at no bus at all. A variable
// that is set is the user's choice and stays as it is.
void avoid_bus_autolaunch();

} // namespace tovrelin
