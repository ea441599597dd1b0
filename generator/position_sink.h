#pragma once

#include <cstddef>
#include <span>

namespace tovrelin {

// Where RandomSource::pick_positions hands the positions of one draw, in the order drawn.
class PositionSink
{
public:
    virtual ~PositionSink() = default;

    // The draw's first position; false refuses the draw, which then ends here.
    virtual bool take_first(std::size_t position) = 0;
    // The positions after the first, a run at a time.
    virtual void take_rest(std::span<const std::size_t> positions) = 0;

protected:
    PositionSink() = default;
    PositionSink(const PositionSink&) = default;
    PositionSink& operator=(const PositionSink&) = default;
};

} // namespace tovrelin
