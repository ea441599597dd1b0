/*
 * Opens /dev/null on closed descriptors among 0 to 2 and ignores SIGPIPE, on Unix and macOS only.
 */
#include "standard_streams.h"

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
    // Must go upwards: with 0 and 2 closed, 0 is filled first, so that the next free one is 2.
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

} // namespace tovrelin
