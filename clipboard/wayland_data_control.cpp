/*
 * Offers one text to a Wayland compositor as the clipboard and writes it into the descriptors that
 * pasting programs send. The C listeners only forward events to the object, which records them in
 * flags or answers them; they run while serve() dispatches, and sync() is serve() with a round
 * trip to wait for. A write that would block is parked in pending and resumed by later serve()
 * rounds, so pastes are answered only while somebody calls serve(). Parked writes are views into
 * the stored text, which therefore must not change or be wiped before they are dropped.
 */
#include "wayland_data_control.h"

#include "latin1.h"
#include "secret_marks.h"

#include "process/secure_wipe.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tovrelin {

namespace {

using Clock = std::chrono::steady_clock;

// The types the text goes as: what native apps ask for, and the X11 names that XWayland's
// clients ask by through the compositor. STRING only where Latin-1 holds the text exactly.
constexpr std::string_view utf8_types[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"};
constexpr std::string_view latin1_type = "STRING";

// A reader that asks and never reads gets this long. Each reader that waits holds no more than
// its descriptor, so every one is answered.
constexpr std::chrono::seconds longest_write{2};

WaylandDataControl& self(void* data)
{
    return *static_cast<WaylandDataControl*>(data);
}

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version)
{
    self(data).on_global(registry, name, interface, version);
}
void global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener{&global, &global_remove};

// Other clients' offers are never read: each is destroyed as it is announced.
void data_offer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
void selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
{
    // A null offer announces an empty clipboard, which leaves nothing to destroy.
    if (offer != nullptr) {
        zwlr_data_control_offer_v1_destroy(offer);
    }
}
void finished(void* data, zwlr_data_control_device_v1*)
{
    self(data).on_device_finished();
}
const zwlr_data_control_device_v1_listener device_listener{&data_offer, &selection, &finished,
                                                           &selection};

void send(void* data, zwlr_data_control_source_v1*, const char* mime_type, int fd)
{
    self(data).on_send(mime_type, fd);
}
void cancelled(void* data, zwlr_data_control_source_v1*)
{
    self(data).on_cancelled();
}
const zwlr_data_control_source_v1_listener source_listener{&send, &cancelled};

void done(void* data, wl_callback*, std::uint32_t)
{
    self(data).on_synced();
}
const wl_callback_listener sync_listener{&done};

// A reader that has gone must not end the program with SIGPIPE: it is held back for this thread
// while writing, and taken if the write raised it.
ssize_t write_quietly(int fd, const char* data, std::size_t size)
{
    sigset_t pipe_signal;
    sigset_t before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EPIPE) {
        const timespec now{};
        sigtimedwait(&pipe_signal, nullptr, &now);
        // sigtimedwait() can overwrite errno, and write_some() reads it after this returns.
        errno = EPIPE;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
}

} // namespace

std::unique_ptr<WaylandDataControl> WaylandDataControl::connect()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    // From here an early return goes through the destructor, which copes with a half-built object
    // by testing each pointer.
    std::unique_ptr<WaylandDataControl> control(new WaylandDataControl);
    control->display = wl_display_connect(nullptr);
    if (control->display == nullptr) {
        return nullptr;
    }
    control->registry = wl_display_get_registry(control->display);
    wl_registry_add_listener(control->registry, &registry_listener, control.get());
    constexpr std::chrono::seconds bound{2};
    // The first round trip delivers the registry's globals, and on_global() binds the seat and
    // manager during it. Without the wait both would still be null here.
    if (!control->sync(bound) || control->seat == nullptr || control->manager == nullptr) {
        return nullptr;
    }
    control->device = zwlr_data_control_manager_v1_get_data_device(control->manager, control->seat);
    zwlr_data_control_device_v1_add_listener(control->device, &device_listener, control.get());
    // The second round trip gives the compositor time to refuse the new device, which shows as
    // finished.
    if (!control->sync(bound) || control->finished) {
        return nullptr;
    }
    return control;
}

WaylandDataControl::~WaylandDataControl()
{
    // This comes first because taking the offer back still needs a live connection; without a
    // source it does not touch the display, so a failed connect is fine too.
    withdraw();
    if (display == nullptr) {
        return;
    }
    if (device != nullptr) {
        zwlr_data_control_device_v1_destroy(device);
    }
    if (manager != nullptr) {
        zwlr_data_control_manager_v1_destroy(manager);
    }
    if (seat != nullptr) {
        wl_seat_destroy(seat);
    }
    if (registry != nullptr) {
        wl_registry_destroy(registry);
    }
    wl_display_flush(display);
    wl_display_disconnect(display);
}

void WaylandDataControl::on_global(wl_registry* from, std::uint32_t name,
                                   std::string_view interface, std::uint32_t)
{
    // The first seat: a desktop has one.
    if (interface == wl_seat_interface.name && seat == nullptr) {
        seat = static_cast<wl_seat*>(wl_registry_bind(from, name, &wl_seat_interface, 1));
    } else if (interface == zwlr_data_control_manager_v1_interface.name && manager == nullptr) {
        manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(from, name, &zwlr_data_control_manager_v1_interface, 1));
    }
}

bool WaylandDataControl::offer(std::string_view utf8)
{
    // An earlier text is gone even if the new offer is then refused. This wait of up to one second
    // and the two seconds below add up to about three for the caller.
    withdraw();
    if (lost || finished) {
        return false;
    }
    text.assign(utf8);
    text_latin1 = latin1_from_utf8(text);
    source = zwlr_data_control_manager_v1_create_data_source(manager);
    zwlr_data_control_source_v1_add_listener(source, &source_listener, this);
    cancelled = false;
    for (const std::string_view type : utf8_types) {
        zwlr_data_control_source_v1_offer(source, std::string(type).c_str());
    }
    if (text_latin1) {
        zwlr_data_control_source_v1_offer(source, std::string(latin1_type).c_str());
    }
    zwlr_data_control_source_v1_offer(source, std::string(secret_marks::kde_type).c_str());
    zwlr_data_control_device_v1_set_selection(device, source);
    // The round trip can also bring the news that another copy has already replaced this one, so
    // the answer is asked for after it.
    return sync(std::chrono::seconds(2)) && holds_offer();
}

void WaylandDataControl::withdraw()
{
    if (source != nullptr) {
        // The compositor empties the clipboard only where this source still is the clipboard.
        zwlr_data_control_source_v1_destroy(source);
        source = nullptr;
        if (!lost) {
            sync(std::chrono::seconds(1));
        }
    }
    // The parked writes go before the text is wiped, because they point into it; a reader still
    // waiting gets only what was written so far.
    drop_pending_writes();
    secure_wipe(text);
    text.clear();
    if (text_latin1) {
        secure_wipe(*text_latin1);
        text_latin1.reset();
    }
}

void WaylandDataControl::on_send(std::string_view mime_type, int fd)
{
    std::string_view data;
    if (mime_type == secret_marks::kde_type) {
        data = secret_marks::kde_value;
    } else if (mime_type == latin1_type && text_latin1) {
        data = *text_latin1;
    } else if (std::find(std::begin(utf8_types), std::end(utf8_types), mime_type) !=
               std::end(utf8_types)) {
        data = text;
    }
    // Closing the descriptor unwritten shows the reader an end of file, so a paste of an unknown
    // type or a withdrawn text ends at once instead of hanging.
    if (!holds_offer() || data.empty()) {
        close(fd);
        return;
    }
    // A full pipe must give EAGAIN here rather than block the thread that serves all the other
    // readers.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    PendingWrite write{fd, data, 0, Clock::now() + longest_write};
    // A text that fits the pipe's buffer is finished in this first try and never enters pending.
    if (!write_some(write)) {
        pending.push_back(std::move(write));
    }
}

bool WaylandDataControl::write_some(PendingWrite& write)
{
    while (write.written < write.data.size()) {
        const ssize_t written = write_quietly(write.fd, write.data.data() + write.written,
                                              write.data.size() - write.written);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Only a full pipe within the time limit leaves the write open. After the limit the same
        // EAGAIN falls through to the break, and the descriptor is closed with the text
        // incomplete.
        if (written < 0 && errno == EAGAIN && Clock::now() < write.until) {
            return false;
        }
        if (written <= 0) {
            break;
        }
        write.written += static_cast<std::size_t>(written);
    }
    close(write.fd);
    return true;
}

void WaylandDataControl::drop_pending_writes()
{
    for (const PendingWrite& write : pending) {
        close(write.fd);
    }
    pending.clear();
}

bool WaylandDataControl::sync(std::chrono::milliseconds bound)
{
    synced = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &sync_listener, this);
    const Clock::time_point until = Clock::now() + bound;
    while (!synced && !lost && Clock::now() < until) {
        // The flag lets serve() end its wait once the callback has fired. The loop is needed
        // because serve() can also return early for another reason, such as a replaced offer,
        // before the answer is in.
        waiting_for_sync = true;
        serve(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()));
        waiting_for_sync = false;
    }
    // After a timeout this also keeps a late answer from setting synced during some later sync().
    wl_callback_destroy(callback);
    return synced;
}

WaylandDataControl::Woken WaylandDataControl::serve(std::chrono::milliseconds timeout,
                                                    std::span<pollfd> watched,
                                                    const std::function<bool()>& past_time)
{
    const Clock::time_point until = Clock::now() + timeout;
    // Taken once at entry, so that only an offer lost during this call counts as replaced; a call
    // that starts without one keeps waiting.
    const bool offering = holds_offer();
    std::vector<pollfd> fds;
    for (;;) {
        if (lost) {
            return Woken::Lost;
        }
        // What could not be sent yet waits for the socket to take it.
        const bool flushed = wl_display_flush(display) >= 0;
        if (!flushed && errno != EAGAIN) {
            lost = true;
            return Woken::Lost;
        }
        if (past_time && past_time()) {
            return Woken::TimedOut;
        }
        // libwayland refuses to prepare a read while events are still queued, so those are
        // dispatched first and the round starts again. Once it succeeds, each path below must
        // either read or cancel.
        if (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                lost = true;
            }
            continue;
        }
        fds.clear();
        fds.push_back(
            {wl_display_get_fd(display), static_cast<short>(POLLIN | (flushed ? 0 : POLLOUT)), 0});
        // The wait ends at the earliest deadline of a parked write, so a reader that never reads
        // is dropped on time even when nothing else happens.
        Clock::time_point wake = until;
        for (const PendingWrite& write : pending) {
            fds.push_back({write.fd, POLLOUT, 0});
            wake = std::min(wake, write.until);
        }
        for (pollfd& fd : watched) {
            fd.revents = 0;
            fds.push_back(fd);
        }
        // Rounded up, since a remainder of 0.4 ms cut to 0 would make poll() return at once and
        // the loop spin until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(Clock::duration::zero(), wake - Clock::now()));
        // The cap keeps the count within poll()'s int; a longer timeout simply takes several
        // rounds.
        const int ready = poll(fds.data(), fds.size(),
                               static_cast<int>(std::min<long long>(left.count(), 60'000)));
        // A wait that a stop stretched past our time: what came meanwhile stays unread.
        if (past_time && past_time()) {
            wl_display_cancel_read(display);
            for (std::size_t i = 0; i < watched.size(); ++i) {
                watched[i].revents = fds[1 + pending.size() + i].revents;
            }
            return Woken::TimedOut;
        }
        // POLLOUT alone means only that the socket can take more requests. The prepared read is
        // then cancelled, and the next round flushes.
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            if (wl_display_read_events(display) < 0) {
                lost = true;
            }
        } else {
            wl_display_cancel_read(display);
        }
        // Counted before the dispatch, because on_send() may append writes that have no entry in
        // fds. With two parked writes, fds holds the display at 0, the writes at 1 and 2, and the
        // first watched descriptor at 3.
        const std::size_t writes = pending.size();
        if (!lost && wl_display_dispatch_pending(display) < 0) {
            lost = true;
        }
        // Those written now, or past their time; the ones the dispatch added stay.
        for (std::size_t i = 0; i < writes; ++i) {
            if (fds[1 + i].revents != 0 || Clock::now() >= pending[i].until) {
                if (write_some(pending[i])) {
                    // Only marked here and erased after the loop, so that pending[i] keeps
                    // matching fds[1 + i].
                    pending[i].fd = -1;
                }
            }
        }
        std::erase_if(pending, [](const PendingWrite& write) { return write.fd < 0; });
        bool woken = false;
        for (std::size_t i = 0; i < watched.size(); ++i) {
            watched[i].revents = fds[1 + writes + i].revents;
            woken = woken || watched[i].revents != 0;
        }
        if (lost) {
            return Woken::Lost;
        }
        // A ready descriptor is reported ahead of a replacement in the same round, and the next
        // call will not report that replacement. A caller that needs to know asks holds_offer().
        if (woken) {
            return Woken::Watched;
        }
        if (offering && !holds_offer()) {
            return Woken::Replaced;
        }
        if ((waiting_for_sync && synced) || Clock::now() >= until) {
            return Woken::TimedOut;
        }
    }
}

} // namespace tovrelin
