#pragma once

#include <optional>
#include <string_view>

namespace tovrelin {

// The longest time the keeper may be asked to keep a text: a day.
inline constexpr int longest_keep_seconds = 24 * 60 * 60;

// SECONDS as given on the keeper's command line: a whole number from 1 to longest_keep_seconds,
// in decimal digits alone; nothing for anything else.
std::optional<int> parse_keep_seconds(std::string_view argument);

// How long the program has its copied password kept after the window closes, given the value
// of TOVRELIN_CLIPBOARD_SECONDS (or null): that value when it is read as SECONDS and shortens
// the time, the default otherwise. Only ever shorter, so that nothing in the environment can
// make a password live longer than the manual promises.
int keep_seconds_for(const char* variable);

inline constexpr char keep_seconds_variable[] = "TOVRELIN_CLIPBOARD_SECONDS";

} // namespace tovrelin
