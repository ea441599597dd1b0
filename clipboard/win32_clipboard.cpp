/*
 * Wraps the Win32 clipboard calls: open waits out another program's hold, set_data copies bytes
 * into a global memory block and hands it over, and set_secret_marks walks the marks table through
 * set_data. The last two need the clipboard already open, and the caller closes it.
 */
#include "win32_clipboard.h"

#include "secret_marks.h"

#include <cstring>
#include <iterator>
#include <string>

namespace tovrelin::win32_clipboard {

bool open(HWND owner, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (OpenClipboard(owner) != FALSE) {
            return true;
        }
        Sleep(10); // another program has it open for a moment
    }
    return false;
}

bool set_data(UINT format, const void* data, std::size_t size)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    // A format of 0 is how a failed RegisterClipboardFormatW in set_secret_marks arrives here.
    if (format == 0 || memory == nullptr) {
        if (memory != nullptr) {
            GlobalFree(memory);
        }
        return false;
    }
    std::memcpy(GlobalLock(memory), data, size);
    GlobalUnlock(memory);
    // On success the system owns the block, so it is freed here only on failure.
    if (SetClipboardData(format, memory) == nullptr) {
        GlobalFree(memory);
        return false;
    }
    return true;
}

bool set_secret_marks(std::size_t first)
{
    bool placed = true;
    for (std::size_t i = first; i < std::size(secret_marks::windows_marks); ++i) {
        const secret_marks::WindowsMark& mark = secret_marks::windows_marks[i];
        const std::wstring format(mark.format);
        // The call stands before && so that one failed mark does not stop the later ones from
        // being tried.
        placed = set_data(RegisterClipboardFormatW(format.c_str()), mark.data.data(),
                          mark.data.size()) &&
                 placed;
    }
    return placed;
}

} // namespace tovrelin::win32_clipboard
