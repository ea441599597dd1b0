#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tovrelin {

// The longest password a request may ask for; longer lengths give no result.
inline constexpr std::size_t max_length = 1'000'000;

// Reads a length text as a decimal integer: Unicode white space around it, one ASCII sign
// directly before the first digit, decimal digits of any script, single underscores
// between digits. Returns the length when it is a whole number from 1 to max_length.
std::optional<std::size_t> parse_length(std::u32string_view text);

} // namespace tovrelin
