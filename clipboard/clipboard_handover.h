#pragma once

namespace tovrelin {

// On X11 the clipboard's text lives in the program that copied it. Once the window has closed:
// where this program still owns the clipboard with a secret of its own and no clipboard manager
// is there to take it over (Qt hands it to one itself), starts tovrelin-clipboard-keeper with
// the text and waits, a moment at most, until the keeper owns the clipboard. Elsewhere, or when
// the keeper is missing, does nothing. Call after the event loop, while the application lives.
void hand_over_clipboard();

} // namespace tovrelin
