#include "standard_streams.h"

#include "secure_wipe.h"

#include <io.h>
#include <windows.h>

#include <algorithm>

namespace tovrelin {

// Windows gives a program without a console no standard streams to begin with, and no SIGPIPE.
void ensure_standard_streams() {}

std::ptrdiff_t write_some(int fd, const char* data, std::size_t size)
{
    return _write(fd, data, static_cast<unsigned>(size));
}

std::string read_standard_input(std::size_t limit)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (text.size() < limit &&
           ReadFile(input, chunk, static_cast<DWORD>(std::min(sizeof chunk, limit - text.size())),
                    &got, nullptr) != FALSE &&
           got > 0) {
        text.append(chunk, got);
    }
    secure_wipe(chunk, sizeof chunk);
    return text;
}

} // namespace tovrelin
