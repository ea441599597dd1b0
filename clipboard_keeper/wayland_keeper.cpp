#include "wayland_keeper.h"

#include "input_end.h"
#include "keep_schedule.h"

#include "clipboard/keeper_protocol.h"
#include "clipboard/wayland_data_control.h"
#include "process/secure_wipe.h"

#include <algorithm>
#include <chrono>

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tovrelin {

std::optional<int> keep_on_wayland(int seconds, int signal_fd)
{
    const std::unique_ptr<WaylandDataControl> clipboard = WaylandDataControl::connect();
    if (!clipboard) {
        return std::nullopt;
    }
    std::optional<std::string> text = keeper_protocol::read_frame();
    if (!text) {
        return 0;
    }
    KeepSchedule schedule{std::chrono::seconds(seconds), &KeepSchedule::boot_time,
                          KeepSchedule::Start::Held};
    const bool offered = clipboard->offer(*text);
    secure_wipe(*text); // the offer holds its own
    if (!offered) {
        return 1;
    }
    (void)!write(STDOUT_FILENO, &keeper_protocol::ready, 1);
    close(STDOUT_FILENO);

    // The deadline on the clock that counts a suspend: a laptop that wakes past it finds the
    // text gone at once.
    const int timer = timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    pollfd watched[] = {{signal_fd, POLLIN, 0}, {timer, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // Looked at before any request is answered: a keeper stopped past its time and resumed
    // answers nobody.
    const auto past_time = [&schedule] {
        return schedule.phase(schedule.now()) != KeepSchedule::Phase::Offering;
    };
    while (clipboard->holds_offer()) {
        const std::chrono::nanoseconds now = schedule.now();
        if (schedule.phase(now) != KeepSchedule::Phase::Offering) {
            break;
        }
        const std::chrono::nanoseconds next = schedule.next_change();
        if (timer >= 0 && !schedule.held()) {
            KeepSchedule::arm_boot_timer(timer, next);
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(std::chrono::nanoseconds(0), next - now));
        const auto woken =
            clipboard->serve(std::min<std::chrono::milliseconds>(left, std::chrono::seconds(60)),
                             watched, past_time);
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
        if (watched[2].revents != 0 && input_ended(STDIN_FILENO)) {
            watched[2].fd = -1;
            schedule.release(schedule.now());
        }
    }
    clipboard->withdraw();
    if (timer >= 0) {
        close(timer);
    }
    return 0;
}

} // namespace tovrelin
