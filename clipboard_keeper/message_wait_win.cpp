#include "message_wait_win.h"

namespace tovrelin {

MessageDeadline::MessageDeadline(DWORD milliseconds)
    : handle(CreateWaitableTimerW(nullptr, TRUE, nullptr)),
      due_ticks(GetTickCount64() + milliseconds)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER due;
    due.LowPart = now.dwLowDateTime;
    due.HighPart = now.dwHighDateTime;
    due.QuadPart += ULONGLONG{milliseconds} * 10'000; // in 100 ns
    LARGE_INTEGER absolute;
    absolute.QuadPart = static_cast<LONGLONG>(due.QuadPart); // positive: an absolute time
    if (handle != nullptr && SetWaitableTimer(handle, &absolute, 0, nullptr, nullptr, FALSE) == 0) {
        CloseHandle(handle);
        handle = nullptr;
    }
}

MessageDeadline::~MessageDeadline()
{
    if (handle != nullptr) {
        CloseHandle(handle);
    }
}

bool MessageDeadline::passed() const
{
    return GetTickCount64() >= due_ticks ||
           (handle != nullptr && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0);
}

DWORD MessageDeadline::left_ms() const
{
    const ULONGLONG now = GetTickCount64();
    return now >= due_ticks ? 0 : static_cast<DWORD>(due_ticks - now);
}

bool dispatch_until(const MessageDeadline& deadline)
{
    for (;;) {
        if (deadline.passed()) {
            return true;
        }
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            if (message.message == WM_QUIT) {
                return false;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
            continue;
        }
        const HANDLE timer = deadline.timer();
        MsgWaitForMultipleObjectsEx(timer != nullptr ? 1 : 0, timer != nullptr ? &timer : nullptr,
                                    deadline.left_ms(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

bool dispatch_until_set(HANDLE event)
{
    for (;;) {
        if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
            return true;
        }
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            if (message.message == WM_QUIT) {
                return false;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
            continue;
        }
        MsgWaitForMultipleObjectsEx(1, &event, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

} // namespace tovrelin
