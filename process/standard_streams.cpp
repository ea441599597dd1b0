/*
 * Repeats the single transfers of write_some and read_standard_input until size bytes have moved,
 * since each may move fewer; 0 or less ends in false, with the bytes moved so far not undone.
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

bool read_standard_input_exactly(char* into, std::size_t size)
{
    while (size > 0) {
        const std::ptrdiff_t got = read_standard_input(into, size);
        if (got <= 0) {
            return false;
        }
        into += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace tovrelin
