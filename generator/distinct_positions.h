#pragma once

#include "position_sink.h"
#include "uniform_draws.h"

#include <cstddef>

namespace tovrelin {

// Whether a draw of count from pool_size shuffles an array of the whole pool; otherwise only the
// slots it moves are kept, hashed, so that memory follows the count, not the pool.
bool draws_densely(std::size_t pool_size, std::size_t count);

// count distinct positions below pool_size, handed to sink in the order drawn, every ordered
// selection equally likely: a partial Fisher-Yates shuffle. When the sink refuses the first
// position nothing more is drawn.
// Returns whether the sink took the draw; count is cut to pool_size, and 0 draws nothing.
bool draw_distinct_positions(UniformDraws& random, std::size_t pool_size, std::size_t count,
                             PositionSink& sink);

} // namespace tovrelin
