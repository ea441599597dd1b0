/*
 * Separates callers from a slow reader: write() appends to a string under a mutex, and a detached
 * thread, started by the first accepted line, empties it through write_all. Both sides hold the
 * same State by shared_ptr. The thread ends when a write fails or when it finds the object
 * closing.
 */
#include "standard_output_lines.h"

#include "standard_streams.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace tovrelin {

// The mutex guards everything that changes here; fd is set in the constructor, before the thread
// exists, and is read without it.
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

// Does not wait for the thread, which may be stuck in a write: a batch already taken may still go
// out, while queued lines are dropped.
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
    // Only queued bytes count, not the batch being written, so up to twice the capacity can be
    // held at once.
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
                    // Tested before the queue is taken, so closing wins over waiting lines.
                    if (shared->closing) {
                        return;
                    }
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
