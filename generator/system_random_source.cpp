/*
 * Draws positions by running draw_distinct_positions on the source's own UniformDraws and passing
 * back its result.
 */
#include "system_random_source.h"

#include "distinct_positions.h"

namespace tovrelin {

bool SystemRandomSource::pick_positions(std::size_t pool_size, std::size_t count,
                                        PositionSink& sink)
{
    return draw_distinct_positions(draws, pool_size, count, sink);
}

} // namespace tovrelin
