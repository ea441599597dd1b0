#pragma once

namespace tovrelin {

// Once the window has closed, the clipboard's copied password is handed to
// tovrelin-clipboard-keeper, which keeps it pasteable for a limited time and then empties the
// clipboard. No clipboard manager is handed the password: on X11 Qt would give it to one at exit,
// and the manager would keep it for good; where the keeper cannot take it, the clipboard is
// emptied instead. Elsewhere, and when the clipboard holds no password of ours, does nothing.
// Call after the event loop, while the application lives. False when Qt still believes it owns
// the password that the keeper now holds: its own end would then offer it to a clipboard
// manager, so the program must end without it.
[[nodiscard]] bool hand_over_clipboard();

} // namespace tovrelin
