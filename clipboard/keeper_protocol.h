#pragma once

#include <cstddef>

// How the program hands a copied password to tovrelin-clipboard-keeper at exit: the keeper is
// started with the number of seconds to keep it, reads the text as UTF-8 from its standard
// input to the end, and writes one byte to its standard output once it owns the clipboard.
namespace tovrelin::keeper_protocol {

inline constexpr char program_name[] = "tovrelin-clipboard-keeper";

// How long a copied password stays pasteable after the window has closed.
inline constexpr int default_seconds = 120;

inline constexpr char ready = '1';

// A million characters of CJK text in UTF-8 are 3 MB; more would be no password of ours.
inline constexpr std::size_t max_text_bytes = std::size_t{16} << 20;

} // namespace tovrelin::keeper_protocol
