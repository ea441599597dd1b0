#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct pollfd;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_source_v1;

namespace tovrelin {

// The seat's clipboard on a Wayland compositor that offers the wlroots data-control protocol
// (KWin, sway and the other wlroots compositors): a text offered here is the clipboard of every
// native Wayland app, whichever window has the focus, and the compositor hands it to XWayland's
// clients itself. It goes with the secret mark among its types. Without Qt, for the window and
// the keeper alike; one thread uses it.
class WaylandDataControl
{
public:
    // Nothing where WAYLAND_DISPLAY names no compositor, or it offers no data control or seat.
    static std::unique_ptr<WaylandDataControl> connect();
    ~WaylandDataControl();
    WaylandDataControl(const WaylandDataControl&) = delete;
    WaylandDataControl& operator=(const WaylandDataControl&) = delete;

    // Makes the UTF-8 text the clipboard, in place of an earlier offer of ours; true once the
    // compositor has it.
    bool offer(std::string_view utf8);
    // Whether our offer is still the clipboard: a lost connection took it with it.
    bool holds_offer() const { return source != nullptr && !cancelled && !lost; }
    // The text of our offer, while we have one.
    const std::string& offered_text() const { return text; }
    // Takes our offer back and forgets its text. The compositor empties the clipboard only if
    // the offer is still its clipboard, so a later copy of anyone else's stays.
    void withdraw();

    enum class Woken
    {
        TimedOut,
        Watched,  // one of the watched descriptors has revents
        Replaced, // another copy has taken the place of our offer
        Lost      // the compositor has gone, and our offer with it
    };
    // Answers the compositor's requests for our text until `timeout` has passed, one of the
    // caller's descriptors is ready or our offer has been replaced. Where `past_time` says so
    // before a request is read, it answers none and times out.
    Woken serve(std::chrono::milliseconds timeout, std::span<pollfd> watched = {},
                const std::function<bool()>& past_time = {});

    // For the protocol's listeners.
    void on_global(wl_registry* registry, std::uint32_t name, std::string_view interface,
                   std::uint32_t version);
    void on_send(std::string_view mime_type, int fd);
    void on_cancelled() { cancelled = true; }
    void on_device_finished() { finished = true; }
    void on_synced() { synced = true; }

private:
    WaylandDataControl() = default;

    // What is still to be written to a slow reader: a view of the offer's own text, so that
    // no copy of it is made, and none left behind.
    struct PendingWrite
    {
        int fd;
        std::string_view data;
        std::size_t written;
        std::chrono::steady_clock::time_point until;
    };

    // Waits for the compositor to have handled every request sent so far, at most `bound`.
    bool sync(std::chrono::milliseconds bound);
    // Writes what it can without waiting; true when the write is over, done or given up.
    static bool write_some(PendingWrite& write);
    void drop_pending_writes();

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    zwlr_data_control_source_v1* source = nullptr;
    bool cancelled = false;
    bool finished = false;
    bool synced = false;
    bool lost = false;
    bool waiting_for_sync = false;
    std::string text;
    std::optional<std::string> text_latin1;
    std::vector<PendingWrite> pending;
};

} // namespace tovrelin
