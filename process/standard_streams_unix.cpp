#include "standard_streams.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tovrelin {

void ensure_standard_streams()
{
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
}

std::ptrdiff_t write_some(int fd, const char* data, std::size_t size)
{
    for (;;) {
        const ssize_t written = ::write(fd, data, size);
        if (written >= 0) {
            return written;
        }
        if (errno == EINTR) {
            continue;
        }
        // Someone else set the descriptor non-blocking (it may be shared with a launcher that
        // did): a full pipe then means "wait", never "broken".
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return -1;
        }
        pollfd writable{fd, POLLOUT, 0};
        if (poll(&writable, 1, -1) < 0 && errno != EINTR) {
            return -1;
        }
    }
}

std::ptrdiff_t read_standard_input(char* into, std::size_t size)
{
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, into, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

} // namespace tovrelin
