#include "standard_streams.h"

#include <io.h>

namespace tovrelin {

// Windows gives a program without a console no standard streams to begin with, and no SIGPIPE.
void ensure_standard_streams() {}

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const int written = _write(fd, data, static_cast<unsigned>(size));
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace tovrelin
