#include "uniform_draws.h"

namespace tovrelin {

// The rare case of Lemire's method: the first product may fall in the biased part.
std::size_t UniformDraws::redraw_below(std::uint32_t range, std::uint64_t product)
{
    const std::uint32_t threshold = static_cast<std::uint32_t>(-range) % range;
    while (static_cast<std::uint32_t>(product) < threshold) {
        product = std::uint64_t{words.next()} * range;
    }
    return static_cast<std::size_t>(product >> 32);
}

// Past 32 bits: mask to the next power of two and reject the overshoot.
std::size_t UniformDraws::below_wide(std::size_t bound)
{
    std::uint64_t mask = bound - 1;
    for (unsigned shift = 1; shift < 64; shift <<= 1) {
        mask |= mask >> shift;
    }
    for (;;) {
        const std::uint64_t high = words.next();
        const std::uint64_t value = ((high << 32) | words.next()) & mask;
        if (value < bound) {
            return static_cast<std::size_t>(value);
        }
    }
}

} // namespace tovrelin
