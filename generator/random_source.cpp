/*
 * Turns a streamed draw into a vector: the two-argument pick_positions hands the virtual
 * three-argument one a sink that accepts whatever first position comes, so a derived source
 * implements one draw and both forms follow it.
 */
#include "random_source.h"

#include <algorithm>
#include <span>

namespace tovrelin {

namespace {

// Takes every draw whole.
class Collect : public PositionSink
{
public:
    explicit Collect(std::vector<std::size_t>& picked) : picked(picked) {}
    bool take_first(std::size_t position) override
    {
        picked.push_back(position);
        return true;
    }
    void take_rest(std::span<const std::size_t> positions) override
    {
        picked.insert(picked.end(), positions.begin(), positions.end());
    }

private:
    std::vector<std::size_t>& picked;
};

} // namespace

std::vector<std::size_t> RandomSource::pick_positions(std::size_t pool_size, std::size_t count)
{
    std::vector<std::size_t> picked;
    // The smaller of the two, so that a count above pool_size reserves no room that distinct
    // positions could not fill.
    picked.reserve(std::min(count, pool_size));
    Collect collect(picked);
    pick_positions(pool_size, count, collect);
    return picked;
}

} // namespace tovrelin
