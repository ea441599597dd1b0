#pragma once

// What the keeper does that differs by platform; one file per platform.
namespace tovrelin {

// Gets ready for the display, reads the text's frame from standard input, puts the text on the
// clipboard with the secret marks, writes the ready byte to standard output once it is there,
// keeps it until `seconds` after standard input has ended or until another program replaces it
// or the keeper is told to end, and then empties the clipboard if it still holds the text. The
// exit status: 0 once the text was kept, or when the input ended without one; 1 if it could not
// be put on the clipboard.
// With `primary`, the same for the primary selection (X11 alone has one), until standard input
// ends.
int keep_on_clipboard(int seconds, bool primary);

} // namespace tovrelin
