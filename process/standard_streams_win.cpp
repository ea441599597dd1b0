#include "standard_streams.h"

#include <io.h>

namespace tovrelin {

// Windows gives a program without a console no standard streams to begin with, and no SIGPIPE.
void ensure_standard_streams() {}

std::ptrdiff_t write_some(int fd, const char* data, std::size_t size)
{
    return _write(fd, data, static_cast<unsigned>(size));
}

} // namespace tovrelin
