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

namespace {

// Dispatches this thread's messages one at a time until `done` says so (looked at before each
// one) or WM_QUIT, waiting on `handle`, where there is one, together with them for at most
// `wait_ms()` at a time. True if `done` ended it.
template <typename Done, typename WaitMs>
bool dispatch(const Done& done, HANDLE handle, const WaitMs& wait_ms)
{
    for (;;) {
        if (done()) {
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
        MsgWaitForMultipleObjectsEx(handle != nullptr ? 1 : 0,
                                    handle != nullptr ? &handle : nullptr, wait_ms(), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

} // namespace

bool dispatch_until(const MessageDeadline& deadline)
{
    return dispatch([&deadline] { return deadline.passed(); }, deadline.timer(),
                    [&deadline] { return deadline.left_ms(); });
}

bool dispatch_until_set(HANDLE event)
{
    return dispatch([event] { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }, event,
                    [] { return INFINITE; });
}

} // namespace tovrelin
