#pragma once

#include <cstddef>
#include <optional>
#include <string>

// How the program hands a copied password to tovrelin-clipboard-keeper. The keeper is started
// ahead of the copy with the number of seconds to keep it, and gets ready for the display
// while no text is there. The text comes on its standard input as a frame: its size in decimal
// digits and a line feed, then that many bytes of UTF-8. The keeper writes one byte to its
// standard output once it owns the clipboard. The window keeps standard input open for as long
// as the copy is its own: the keeper's time starts when that ends, whether the window closed or
// died. A standard input that ends before any text leaves the clipboard alone.
namespace tovrelin::keeper_protocol {

inline constexpr char program_name[] = "tovrelin-clipboard-keeper";

// How long a copied password stays pasteable after the window has closed.
inline constexpr int default_seconds = 120;

inline constexpr char ready = '1';

// Instead of the seconds: the keeper owns the primary selection (X11's select to paste) for as
// long as the window keeps its standard input open, and nothing after.
inline constexpr char primary_argument[] = "--primary";

// A million characters of CJK text in UTF-8 are 3 MB; more would be no password of ours.
inline constexpr std::size_t max_text_bytes = std::size_t{16} << 20;

// What goes before a text of `size` bytes.
std::string frame_header(std::size_t size);

// One frame from standard input, read into a string of the announced size, so that no copy of
// it is left behind by a growing buffer. Nothing when the input ends first or is no frame.
std::optional<std::string> read_frame();

} // namespace tovrelin::keeper_protocol
