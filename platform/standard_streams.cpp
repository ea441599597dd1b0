#include "standard_streams.h"

#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tovrelin {

void ensure_standard_streams()
{
#if defined(__unix__) || defined(__APPLE__)
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open() returns the lowest free descriptor: this one.
            const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened != fd && opened >= 0) {
                close(opened);
            }
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

void write_ignoring_failure(const char* data, std::size_t size)
{
#if defined(__unix__) || defined(__APPLE__)
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
#else
    std::fwrite(data, 1, size, stdout);
    std::fflush(stdout);
#endif
}

} // namespace tovrelin
