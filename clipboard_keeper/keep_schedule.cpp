/*
 * Moves the phase forward from Offering through Emptying to Done, on clock readings that the
 * caller passes in. Nothing runs by itself: a deadline takes effect when phase is next called, and
 * next_change tells when that is due. While emptying, asked and flooded move until, where Done
 * begins, but never past bound.
 */
#include "keep_schedule.h"

#include <algorithm>
#include <ctime>

#include <sys/timerfd.h>

namespace tovrelin {

std::chrono::nanoseconds KeepSchedule::boot_time()
{
#ifdef CLOCK_BOOTTIME
    constexpr clockid_t id = CLOCK_BOOTTIME;
#else
    constexpr clockid_t id = CLOCK_MONOTONIC; // where no clock counts sleep
#endif
    timespec now{};
    clock_gettime(id, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void KeepSchedule::arm_boot_timer(int timer, std::chrono::nanoseconds at)
{
    itimerspec when{};
    when.it_value.tv_sec =
        static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(at).count());
    // The part below a second: 1550 ms splits into 1 s and 550000000 ns.
    when.it_value.tv_nsec = static_cast<long>((at % std::chrono::seconds(1)).count());
    timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, nullptr);
}

// A held schedule's deadline lies beyond any real clock reading, so it stays in Offering until
// release or end_now. The deadline's initializer reads is_held, which must stay declared before
// it.
KeepSchedule::KeepSchedule(std::chrono::nanoseconds keep, Clock clock, Start start)
    : clock(clock), keep(keep), is_held(start == Start::Held),
      deadline(is_held ? std::chrono::nanoseconds::max() : clock() + keep)
{
}

void KeepSchedule::release(std::chrono::nanoseconds now)
{
    if (is_held) {
        is_held = false;
        deadline = now + keep;
    }
}

void KeepSchedule::start_emptying(std::chrono::nanoseconds now)
{
    // From when it starts, not from the deadline: after a long sleep the managers still need
    // their moment to record the empty clipboard.
    current = Phase::Emptying;
    started = now;
    bound = now + longest_emptying;
    until = bound;
    ending = now + longest_ending;
}

KeepSchedule::Phase KeepSchedule::phase(std::chrono::nanoseconds now)
{
    if (current == Phase::Offering && now >= deadline) {
        start_emptying(now);
    }
    if (current == Phase::Emptying && now >= until) {
        current = Phase::Done;
    }
    return current;
}

void KeepSchedule::end_now(std::chrono::nanoseconds now)
{
    if (current == Phase::Offering) {
        start_emptying(now);
    }
}

void KeepSchedule::asked(std::chrono::nanoseconds now)
{
    if (current == Phase::Emptying) {
        // Asked 100 ms into the emptying, until drops from 600 ms to 400; asked again at 350, it
        // becomes 600, not 650.
        until = std::min(bound, now + quiet);
    }
}

void KeepSchedule::flooded()
{
    if (current == Phase::Emptying) {
        // Counted from the start, so a flood noticed later than 300 ms in ends the emptying at the
        // next look.
        bound = std::min(bound, started + longest_emptying_flooded);
        until = std::min(until, bound);
    }
}

std::chrono::nanoseconds KeepSchedule::next_change() const
{
    return current == Phase::Offering ? deadline : until;
}

} // namespace tovrelin
