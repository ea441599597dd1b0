#pragma once

#include <string_view>

// Every mark that tells clipboard histories and cloud clipboards that a text is a password, by
// the platform that reads it: the window and the keeper offer the same ones, and the window
// knows its own copy on the clipboard by the first mark of its platform.
namespace tovrelin::secret_marks {

// X11 and Wayland: the mark KDE's password tools put beside a password; Klipper and CopyQ
// leave text that carries it out of their histories.
inline constexpr std::string_view kde_type = "x-kde-passwordManagerHint";
inline constexpr std::string_view kde_value = "secret";

// macOS: the pasteboard type that password managers set; its data is the text itself.
inline constexpr std::string_view macos_concealed_type =
    "application/x-nspasteboard-concealed-type";

// Windows: clipboard formats registered by name, with their data. A DWORD 0 keeps the text
// out of the clipboard history and the cloud clipboard; clipboard monitors and older clipboard
// managers (Ditto, and KeePass's convention) skip data that carries the other two at all,
// whatever their value.
struct WindowsMark
{
    std::wstring_view format;
    std::string_view data;
};
inline constexpr char dword_zero[4] = {};
inline constexpr WindowsMark windows_marks[] = {
    // First: Qt carries it with the window's copy, and Windows sees it under this name.
    {L"ExcludeClipboardContentFromMonitorProcessing", "1"},
    {L"CanIncludeInClipboardHistory", {dword_zero, sizeof dword_zero}},
    {L"CanUploadToCloudClipboard", {dword_zero, sizeof dword_zero}},
    {L"Clipboard Viewer Ignore", "1"},
};

} // namespace tovrelin::secret_marks
