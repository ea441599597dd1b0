#pragma once

#include <windows.h>

#include <cstddef>

// The Win32 clipboard calls that the window and the keeper share.
namespace tovrelin::win32_clipboard {

// Opens the clipboard for owner (null: for nobody in particular), trying again for a moment
// while another program has it open.
bool open(HWND owner, int attempts);

// Puts size bytes of data on the open clipboard in the given format; false if it is not there.
bool set_data(UINT format, const void* data, std::size_t size);

// Puts the secret marks on the open clipboard from the table's entry `first` on; false if one
// is missing.
bool set_secret_marks(std::size_t first = 0);

} // namespace tovrelin::win32_clipboard
