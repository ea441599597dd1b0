#pragma once

#include <optional>
#include <string_view>

namespace tovrelin {

// The longest time the keeper may be asked to keep a text: a day.
inline constexpr int longest_keep_seconds = 24 * 60 * 60;

// SECONDS as given on the command line: a whole number from 1 to longest_keep_seconds, in
// decimal digits alone; nothing for anything else.
std::optional<int> parse_keep_seconds(std::string_view argument);

} // namespace tovrelin
