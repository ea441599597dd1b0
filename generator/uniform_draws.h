#pragma once

#include "system_words.h"

#include <cstddef>
#include <cstdint>

namespace tovrelin {

// Exactly uniform integers below a bound, from the system's words: Lemire's multiply-and-reject
// ("Fast random integer generation in an interval", 2019), one at a time.
class UniformDraws
{
public:
    explicit UniformDraws(SystemWords& words) : words(words) {}

    // Uniform in [0, bound), bound >= 1. Inline: a long draw calls it once a position.
    std::size_t below(std::size_t bound)
    {
        if (bound <= 1) {
            return 0;
        }
        if (bound > UINT32_MAX) [[unlikely]] {
            return below_wide(bound);
        }
        const auto range = static_cast<std::uint32_t>(bound);
        const std::uint64_t product = std::uint64_t{words.next()} * range;
        if (static_cast<std::uint32_t>(product) < range) [[unlikely]] {
            return redraw_below(range, product);
        }
        return static_cast<std::size_t>(product >> 32);
    }

private:
    std::size_t redraw_below(std::uint32_t range, std::uint64_t product);
    std::size_t below_wide(std::size_t bound);

    SystemWords& words;
};

} // namespace tovrelin
