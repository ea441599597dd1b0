#pragma once

#include <windows.h>

namespace tovrelin {

// The moment a kept copy must go, as Windows keeps time across a sleep: a waitable timer at an
// absolute UTC time, which a wake past it finds signalled (a relative one stops counting while
// the machine sleeps), together with the tick count, which a clock set back cannot stretch.
class MessageDeadline
{
public:
    explicit MessageDeadline(DWORD milliseconds);
    ~MessageDeadline();
    MessageDeadline(const MessageDeadline&) = delete;
    MessageDeadline& operator=(const MessageDeadline&) = delete;

    bool passed() const;
    HANDLE timer() const { return handle; }
    // How long a wait may last before the tick count must be looked at again.
    DWORD left_ms() const;

private:
    HANDLE handle;
    ULONGLONG due_ticks;
};

// Dispatches this thread's messages one at a time until WM_QUIT or the deadline, which is
// looked at before each message and waited on together with them: no flood of posted or sent
// messages can hold the thread past it, as a WM_TIMER (made only when no other message waits)
// could be held. True if the deadline ended it.
bool dispatch_until(const MessageDeadline& deadline);

// The same until `event` is set, with no deadline: true if the event ended it, false at
// WM_QUIT.
bool dispatch_until_set(HANDLE event);

} // namespace tovrelin
