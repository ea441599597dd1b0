#pragma once

#include <optional>

namespace tovrelin {

// On a Wayland compositor with data control, keeps the text that comes on standard input on the
// seat's clipboard as keep_on_clipboard() does on X11: the ready byte once it is there, then
// until the time after the input's end is up, another copy replaces it, the compositor goes or
// signal_fd is readable, and then it is taken back (which empties the clipboard only if it is
// still ours). Nothing where there is no such compositor.
std::optional<int> keep_on_wayland(int seconds, int signal_fd);

} // namespace tovrelin
