/*
 * Repeats write_some from where the last call stopped until nothing is left; zero written also
 * counts as failure.
 */
#include "standard_streams.h"

namespace tovrelin {

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const std::ptrdiff_t written = write_some(fd, data, size);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace tovrelin
