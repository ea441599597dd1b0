/*
 * Queues lines in memory and lets one detached thread write them to a descriptor, so that write()
 * does no I/O itself. Object and thread share one State, whose mutex guards the queue and the
 * flags. The first accepted line starts the thread, which takes everything waiting and writes it
 * with the mutex released. A failed write marks the output broken, and later lines are refused.
 */
#include "standard_output_lines.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace tovrelin {

namespace {

// A pipe may take only part of the data: if 4 of 10 bytes go out, the next round offers the
// remaining 6.
bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
#if defined(_WIN32)
        const int written = _write(fd, data, static_cast<unsigned>(size));
#else
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            // A signal came before any byte was written, so data and size still hold for another
            // try.
            continue;
        }
#endif
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

struct StandardOutputLines::State
{
    int fd;
    std::mutex mutex;
    std::condition_variable ready;
    std::string waiting;
    bool writer_started = false;
    bool broken = false;
    bool closing = false;
};

StandardOutputLines& StandardOutputLines::standard_output()
{
    static auto* lines = new StandardOutputLines(1);
    return *lines;
}

StandardOutputLines::StandardOutputLines(int fd) : state(std::make_shared<State>())
{
    state->fd = fd;
#if defined(_WIN32)
    // The same bytes as everywhere else: text mode would write "\r\n". Without a standard
    // output (started from Explorer) this fails, and so do the writes: the lines are dropped.
    _setmode(fd, _O_BINARY);
#endif
}

StandardOutputLines::~StandardOutputLines()
{
    const std::lock_guard lock(state->mutex);
    state->closing = true;
    state->waiting.clear();
    state->ready.notify_one();
}

bool StandardOutputLines::write(std::string_view line)
{
    const std::lock_guard lock(state->mutex);
    // The limit is inclusive: with 1048570 bytes waiting, a line of 6 is accepted and one of 7 is
    // refused.
    if (state->broken || state->waiting.size() + line.size() > capacity) {
        return false;
    }
    state->waiting.append(line);
    if (!state->writer_started) {
        state->writer_started = true;
        std::thread([shared = state] {
            std::string batch;
            for (;;) {
                {
                    std::unique_lock lock(shared->mutex);
                    shared->ready.wait(lock,
                                       [&] { return shared->closing || !shared->waiting.empty(); });
                    if (shared->closing) {
                        return;
                    }
                    // The batch is empty here, so the swap leaves an empty queue that write() can
                    // fill during the slow output.
                    batch.swap(shared->waiting);
                }
                if (!write_all(shared->fd, batch.data(), batch.size())) {
                    const std::lock_guard lock(shared->mutex);
                    shared->broken = true;
                    shared->waiting.clear();
                    return;
                }
                batch.clear();
            }
        }).detach();
    }
    state->ready.notify_one();
    return true;
}

} // namespace tovrelin
