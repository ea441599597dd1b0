#pragma once

namespace tovrelin {

// Once poll finds the keeper's standard input readable: whether the window's end of it has
// gone, which starts the keeper's time. Anything sent after the text is read and wiped.
bool input_ended(int fd);

} // namespace tovrelin
