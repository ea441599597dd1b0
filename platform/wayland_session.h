#pragma once

namespace tovrelin {

// On Wayland a client can neither keep itself on top nor place itself. Where the user has not
// chosen a platform (QT_QPA_PLATFORM unset), the session is Wayland and XWayland is there
// (DISPLAY set), run on X11, where both work. Call before the application object exists.
void prefer_xwayland();

// Where the window runs natively on Wayland after all, says so once on stderr: staying on top
// and the position are then up to the compositor. Call once the application object exists.
void report_native_wayland();

} // namespace tovrelin
