#pragma once

#include <chrono>

namespace tovrelin {

// When the keeper offers its text, when it empties the clipboard and when it is done, on a
// clock that goes on counting while the system sleeps: a laptop closed within the two minutes
// finds them long past when it wakes, and the text gone at once. The clock is a parameter, so
// that tests can move it as a suspend does.
class KeepSchedule
{
public:
    using Clock = std::chrono::nanoseconds (*)();

    enum class Phase
    {
        Offering,
        Emptying, // the text is no longer offered; managers are given a moment to see that
        Done
    };

    // Long enough for a busy desktop's clipboard managers to ask for the emptied clipboard's
    // targets; one that asks later finds the clipboard empty anyway.
    static constexpr std::chrono::milliseconds longest_emptying{600};
    // After the last question, all have asked.
    static constexpr std::chrono::milliseconds quiet{300};
    // Under a flood the managers' questions wait behind it anyway, while every request that
    // came before the clipboard is let go must still be answered: it is let go sooner.
    static constexpr std::chrono::milliseconds longest_emptying_flooded{300};
    // Once the clipboard is let go, the requests that came before are still answered, until
    // this long after the emptying began: then the keeper ends, whatever is still arriving.
    static constexpr std::chrono::milliseconds longest_ending{1550};

    // CLOCK_BOOTTIME: the time since boot, sleep included.
    static std::chrono::nanoseconds boot_time();
    // Sets a CLOCK_BOOTTIME timerfd to fire at `at` on that clock, a suspend included.
    static void arm_boot_timer(int timer, std::chrono::nanoseconds at);

    // Held: the time does not run until release(), as while the window that copied is open.
    enum class Start
    {
        Now,
        Held
    };
    explicit KeepSchedule(std::chrono::nanoseconds keep, Clock clock = &boot_time,
                          Start start = Start::Now);

    // The time runs from `now` on; once only, and only for a held schedule.
    void release(std::chrono::nanoseconds now);
    bool held() const { return is_held; }

    // The schedule's clock, read once for all that happens at one moment.
    std::chrono::nanoseconds now() const { return clock(); }
    // The phase at `now`; the first look past the deadline starts the emptying.
    Phase phase(std::chrono::nanoseconds now);
    // Ends the offering at `now` (the keeper was told to end).
    void end_now(std::chrono::nanoseconds now);
    // Someone asked at `now` while the clipboard is being emptied: wait for the quiet after it.
    void asked(std::chrono::nanoseconds now);
    // A request went unanswered, its client past its budget.
    void flooded();
    // When the phase next changes, on the clock.
    std::chrono::nanoseconds next_change() const;
    // When the last answer may be given, once the emptying has begun.
    std::chrono::nanoseconds last_answer() const { return ending; }

private:
    Clock clock;
    std::chrono::nanoseconds keep;
    bool is_held;
    std::chrono::nanoseconds deadline;
    Phase current = Phase::Offering;
    std::chrono::nanoseconds started{};
    std::chrono::nanoseconds bound{};
    std::chrono::nanoseconds until{};
    std::chrono::nanoseconds ending{};

    void start_emptying(std::chrono::nanoseconds now);
};

} // namespace tovrelin
