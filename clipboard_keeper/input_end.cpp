/*
 * Takes one read from fd, wipes it, and reports the end on zero bytes or an error other than
 * EAGAIN.
 */
#include "input_end.h"

#include "process/secure_wipe.h"

#include <cerrno>

#include <unistd.h>

namespace tovrelin {

bool input_ended(int fd)
{
    char dropped[256];
    ssize_t got = 0;
    do {
        got = read(fd, dropped, sizeof dropped);
    } while (got < 0 && errno == EINTR);
    secure_wipe(dropped, sizeof dropped);
    return got == 0 || (got < 0 && errno != EAGAIN);
}

} // namespace tovrelin
