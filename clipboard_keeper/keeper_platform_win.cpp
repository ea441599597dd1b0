#include "keeper_platform.h"

#include "message_wait_win.h"

#include "clipboard/keeper_protocol.h"
#include "clipboard/win32_clipboard.h"
#include "process/secure_wipe.h"
#include "process/standard_streams.h"

#include <windows.h>

#include <optional>
#include <string>

namespace tovrelin {

namespace {

// The installer and uninstaller find the keeper by this class and ask it to end (WM_CLOSE).
constexpr wchar_t window_class[] = L"TovrelinClipboardKeeper";

// The clipboard's sequence number once the text was on it: while it has not changed, nobody
// else has copied anything since.
DWORD kept_sequence = 0;

// The text with every mark that the window's copy carries.
bool put(HWND window, const std::wstring& text)
{
    if (!win32_clipboard::open(window, 50)) {
        return false;
    }
    EmptyClipboard();
    bool placed = win32_clipboard::set_data(CF_UNICODETEXT, text.c_str(),
                                            (text.size() + 1) * sizeof(wchar_t));
    placed = win32_clipboard::set_secret_marks() && placed;
    CloseClipboard();
    kept_sequence = GetClipboardSequenceNumber();
    return placed;
}

// Only our own copy goes: one that another program made meanwhile stays.
void let_go(HWND window)
{
    if (GetClipboardSequenceNumber() == kept_sequence && GetClipboardOwner() == window &&
        win32_clipboard::open(window, 50)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_CLOSE:
        let_go(window);
        DestroyWindow(window);
        return 0;
    case WM_ENDSESSION:
        if (w != FALSE) {
            let_go(window);
        }
        return 0;
    case WM_CLIPBOARDUPDATE:
        // Another copy, a new one of the window's among them, has replaced ours: not ours to
        // empty, and nothing left to keep.
        if (GetClipboardSequenceNumber() != kept_sequence) {
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        RemoveClipboardFormatListener(window);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, w, l);
    }
}

std::wstring wide_from_utf8(const std::string& text)
{
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            size);
    }
    return wide;
}

// Sets the event when the window's end of standard input has gone; anything after the text is
// read and wiped.
DWORD WINAPI watch_input(void* event)
{
    char dropped[256];
    while (read_standard_input(dropped, sizeof dropped) > 0) {
    }
    secure_wipe(dropped, sizeof dropped);
    SetEvent(static_cast<HANDLE>(event));
    return 0;
}

} // namespace

int keep_on_clipboard(int seconds, bool primary)
{
    if (primary) {
        return 1; // Windows has no primary selection
    }
    std::optional<std::string> text = keeper_protocol::read_frame();
    if (!text) {
        return 0;
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW description{};
    description.lpfnWndProc = procedure;
    description.hInstance = instance;
    description.lpszClassName = window_class;
    RegisterClassW(&description);
    // Never shown: a top-level window, so that FindWindow finds it, and the session's end
    // reaches it.
    HWND window = CreateWindowExW(0, window_class, L"Tovrelin clipboard keeper", WS_OVERLAPPED, 0,
                                  0, 0, 0, nullptr, nullptr, instance, nullptr);
    std::wstring wide = wide_from_utf8(*text);
    secure_wipe(*text);
    const bool placed = window != nullptr && put(window, wide);
    secure_wipe(wide);
    if (!placed) {
        if (window != nullptr) {
            let_go(window);
            DestroyWindow(window);
        }
        return 1;
    }
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    WriteFile(output, &keeper_protocol::ready, 1, &written, nullptr);
    CloseHandle(output);
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    AddClipboardFormatListener(window);
    // The time runs once the window's end of standard input has gone.
    HANDLE input_end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE watcher = input_end != nullptr
                         ? CreateThread(nullptr, 0, &watch_input, input_end, 0, nullptr)
                         : nullptr;
    const bool released = watcher == nullptr || dispatch_until_set(input_end);
    if (released) {
        const MessageDeadline deadline(static_cast<DWORD>(seconds) * 1000U);
        if (dispatch_until(deadline)) {
            let_go(window);
            DestroyWindow(window);
        }
    }
    // The watcher may still wait on a window that lives: the process ends it.
    if (watcher != nullptr) {
        CloseHandle(watcher);
    }
    if (input_end != nullptr) {
        CloseHandle(input_end);
    }
    return 0;
}

} // namespace tovrelin
