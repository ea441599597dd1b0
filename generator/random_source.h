#pragma once

#include "position_sink.h"

#include <cstddef>
#include <vector>

namespace tovrelin {

// Where the generator's randomness comes from: uniform draws without replacement. The real
// source is SystemRandomSource; tests script their own.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    RandomSource(const RandomSource&) = delete;
    RandomSource& operator=(const RandomSource&) = delete;

    // count distinct positions below pool_size, handed to sink in the order drawn; every
    // ordered selection is equally likely. When the sink refuses the first position nothing
    // more is drawn: a refused draw's other positions would be seen by nobody. Returns whether
    // the sink took the draw. Needs 1 <= count <= pool_size; otherwise draws what it can:
    // nothing for count 0, and at most pool_size positions.
    virtual bool pick_positions(std::size_t pool_size, std::size_t count, PositionSink& sink) = 0;

    // The same draw, all of it at once.
    std::vector<std::size_t> pick_positions(std::size_t pool_size, std::size_t count);

protected:
    RandomSource() = default;
};

} // namespace tovrelin
