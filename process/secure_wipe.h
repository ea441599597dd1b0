#pragma once

#include <cstddef>

namespace tovrelin {

// Zeroes memory in a way the optimiser may not remove, even right before it is freed.
void secure_wipe(void* data, std::size_t bytes);

// The elements of a contiguous container (vector, string, array); its size is kept.
template <typename Container> void secure_wipe(Container& container)
{
    secure_wipe(container.data(), container.size() * sizeof(*container.data()));
}

} // namespace tovrelin
