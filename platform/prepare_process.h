#pragma once

namespace tovrelin {

// Everything the process needs before the application object exists, in this order: its
// memory closed to other processes before any secret exists; standard streams that can be
// written to, so that no later descriptor becomes one; libraries loaded from the program's and
// the system's folders alone; large blocks kept mapped; no session bus autolaunched; X11 in a
// Wayland session that has XWayland. A hardening step that fails is
// reported with one line on standard error, and the rest goes on. The first call of main().
void prepare_process();

} // namespace tovrelin
