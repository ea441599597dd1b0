#pragma once

#include "system_words.h"

#include <cstddef>
#include <cstdint>

namespace tovrelin {

// Exactly uniform integers below a bound, from the system's words: Lemire's multiply-and-reject
// ("Fast random integer generation in an interval", 2019), one at a time or in runs.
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

    // Independent draws, each uniform in [0, bound) with 1 <= bound <= UINT32_MAX, handed one by
    // one to take until it returns false: what below() gives, at a fraction of the cost a draw.
    template <typename Take> void run_below(std::size_t bound, Take take);

private:
    std::size_t redraw_below(std::uint32_t range, std::uint64_t product);
    std::size_t below_wide(std::size_t bound);

    SystemWords& words;
};

template <typename Take> void UniformDraws::run_below(std::size_t bound, Take take)
{
    // The threshold worked out once for all the draws.
    const auto range = static_cast<std::uint32_t>(bound);
    const std::uint32_t threshold = static_cast<std::uint32_t>(-range) % range;
    bool more = true;
    while (more) {
        words.consume_run([&](const std::uint32_t* run, std::size_t size) {
            std::size_t left = size;
            while (more && left > 0) {
                const std::uint64_t product = std::uint64_t{run[--left]} * range;
                if (static_cast<std::uint32_t>(product) >= threshold) [[likely]] {
                    more = take(static_cast<std::size_t>(product >> 32));
                }
            }
            return size - left;
        });
    }
}

} // namespace tovrelin
