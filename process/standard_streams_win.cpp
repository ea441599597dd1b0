#include "standard_streams.h"

#include <io.h>
#include <windows.h>

namespace tovrelin {

// Windows gives a program without a console no standard streams to begin with, and no SIGPIPE.
void ensure_standard_streams() {}

std::ptrdiff_t write_some(int fd, const char* data, std::size_t size)
{
    return _write(fd, data, static_cast<unsigned>(size));
}

std::ptrdiff_t read_standard_input(char* into, std::size_t size)
{
    DWORD got = 0;
    if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), into, static_cast<DWORD>(size), &got, nullptr) ==
        FALSE) {
        // A pipe whose writer has gone ends the input.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

} // namespace tovrelin
