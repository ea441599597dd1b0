#pragma once

#include <cstddef>
#include <string>

// What the keeper does that differs by platform; one file per platform.
namespace tovrelin {

// Puts the UTF-8 text on the clipboard with the secret marks, writes the ready byte to standard
// output once it is there, keeps it for `seconds` or until another program replaces it or the
// keeper is told to end, and then empties the clipboard if it still holds the text. The exit
// status: 0 once the text was kept, 1 if it could not be put on the clipboard.
int keep_on_clipboard(const std::string& text, int seconds);

} // namespace tovrelin
