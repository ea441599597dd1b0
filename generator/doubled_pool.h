#pragma once

#include <cstddef>
#include <cstdint>

namespace tovrelin {

// A pool shorter than the length is doubled until it is not, so that a password may use each
// character more than once and still be drawn without replacement: the positions a draw is made
// from. Inline: every attempt of a draw asks, and a refused attempt costs little else.
inline std::size_t doubled_size(std::size_t entries, std::size_t length)
{
    std::size_t doubled = entries;
    while (doubled < length && doubled <= SIZE_MAX / 2) {
        doubled *= 2;
    }
    return doubled;
}

} // namespace tovrelin
