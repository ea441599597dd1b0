/*
 * Turns a command-line argument or an environment value into a number of seconds, refusing bad
 * text in one function and capping the result in the other.
 */
#include "keep_seconds.h"

#include "keeper_protocol.h"

#include <algorithm>
#include <charconv>

namespace tovrelin {

std::optional<int> parse_keep_seconds(std::string_view argument)
{
    // from_chars would take a leading minus sign.
    if (argument.empty() || argument.front() < '0' || argument.front() > '9') {
        return std::nullopt;
    }
    int seconds = 0;
    const char* end = argument.data() + argument.size();
    const auto [stop, error] = std::from_chars(argument.data(), end, seconds);
    // stop != end refuses trailing characters, so "90s" gives nothing.
    if (error != std::errc() || stop != end || seconds < 1 || seconds > longest_keep_seconds) {
        return std::nullopt;
    }
    return seconds;
}

int keep_seconds_for(const char* variable)
{
    const std::optional<int> asked =
        variable == nullptr ? std::nullopt : parse_keep_seconds(variable);
    // A value of 300 parses but comes out as 120, while 45 stays 45.
    return std::min(asked.value_or(keeper_protocol::default_seconds),
                    keeper_protocol::default_seconds);
}

} // namespace tovrelin
