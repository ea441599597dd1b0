#pragma once

#include "position_sink.h"
#include "uniform_draws.h"

#include <cstddef>

namespace tovrelin {

// count distinct positions below pool_size, handed to sink in the order drawn, every ordered
// selection equally likely; by drawing again or by a partial shuffle, whichever is cheaper for
// the pool and the count. When the sink refuses the first position nothing more is drawn.
// Returns whether the sink took the draw; count is cut to pool_size, and 0 draws nothing.
bool draw_distinct_positions(UniformDraws& random, std::size_t pool_size, std::size_t count,
                             PositionSink& sink);

} // namespace tovrelin
