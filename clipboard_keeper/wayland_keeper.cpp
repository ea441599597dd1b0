#include "wayland_keeper.h"

#include "keep_schedule.h"

#include "clipboard/keeper_protocol.h"
#include "clipboard/wayland_data_control.h"

#include <algorithm>
#include <chrono>

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tovrelin {

std::optional<int> keep_on_wayland(const std::string& text, int seconds, int signal_fd)
{
    const std::unique_ptr<WaylandDataControl> clipboard = WaylandDataControl::connect();
    if (!clipboard) {
        return std::nullopt;
    }
    // Counted from before the offer, as on X11: never later than the window can tell.
    KeepSchedule schedule{std::chrono::seconds(seconds)};
    if (!clipboard->offer(text)) {
        return 1;
    }
    (void)!write(STDOUT_FILENO, &keeper_protocol::ready, 1);
    close(STDOUT_FILENO);

    // The deadline on the clock that counts a suspend: a laptop that wakes past it finds the
    // text gone at once.
    const int timer = timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    pollfd watched[] = {{signal_fd, POLLIN, 0}, {timer, POLLIN, 0}};
    while (clipboard->holds_offer()) {
        const std::chrono::nanoseconds now = schedule.now();
        if (schedule.phase(now) != KeepSchedule::Phase::Offering) {
            break;
        }
        const std::chrono::nanoseconds next = schedule.next_change();
        if (timer >= 0) {
            KeepSchedule::arm_boot_timer(timer, next);
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(std::chrono::nanoseconds(0), next - now));
        const auto woken = clipboard->serve(
            std::min<std::chrono::milliseconds>(left, std::chrono::seconds(60)), watched);
        if (woken == WaylandDataControl::Woken::Lost) {
            break; // the compositor has gone, and the clipboard with it
        }
        if (watched[0].revents != 0) {
            signalfd_siginfo signal{};
            (void)!read(signal_fd, &signal, sizeof signal);
            break;
        }
        if (watched[1].revents != 0) {
            std::uint64_t expirations = 0;
            (void)!read(timer, &expirations, sizeof expirations);
        }
    }
    clipboard->withdraw();
    if (timer >= 0) {
        close(timer);
    }
    return 0;
}

} // namespace tovrelin
