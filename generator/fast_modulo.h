#pragma once

#include <cstdint>

namespace tovrelin {

// n mod divisor by multiplications instead of a division (Lemire, Kaser and Kurz, "Faster
// remainder by direct computation", 2019): exact for every 32-bit n and divisor >= 1.
class FastModulo
{
public:
    constexpr explicit FastModulo(std::uint32_t divisor)
        : divisor(divisor), inverse(UINT64_MAX / divisor + 1)
    {
    }

    constexpr std::uint32_t of(std::uint32_t n) const
    {
        // The high half of fraction * divisor, a 64 x 32-bit product, without 128-bit types.
        const std::uint64_t fraction = inverse * n;
        const std::uint64_t high = (fraction >> 32) * divisor;
        const std::uint64_t low = (fraction & UINT32_MAX) * divisor;
        return static_cast<std::uint32_t>((high + (low >> 32)) >> 32);
    }

private:
    std::uint64_t divisor;
    std::uint64_t inverse;
};

} // namespace tovrelin
