#pragma once

namespace tovrelin {

// X11 clients that ask for STRING get Latin-1, and Qt writes a question mark for each character
// that Latin-1 lacks: such a client would paste another password without a word. From here on,
// a text of ours that Latin-1 cannot hold is refused as STRING and left out of the targets, and
// TEXT gives it as UTF8_STRING, as the clipboard keeper does. Elsewhere does nothing. Call once,
// after the application is made.
void install_exact_string_targets();

} // namespace tovrelin
