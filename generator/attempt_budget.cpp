#include "attempt_budget.h"

#include "distinct_positions.h"
#include "doubled_pool.h"

#include <cmath>
#include <numbers>

namespace tovrelin::attempt_budget {

namespace {

constexpr double cut_off_bits = 40;

// Work is counted as if every attempt drew all its positions: one unit a position of a dense
// draw, two of a sparse one (its slots hashed), and a fixed amount
// an attempt. A refused attempt in fact ends at its first position, so the count is an upper
// bound and the admitted requests stay the same whatever the draw costs. docs/performance.md gives
// the time bound; bench_generator's at_the_time_bound measures the worst requests.
constexpr double time_bound_bits = 16;
constexpr std::size_t work_budget = 30'000'000;
constexpr std::size_t sparse_position_cost = 2;
constexpr std::size_t attempt_overhead = 64;

// Attempts needed so that (1 - acceptable/entries)^attempts < 2^-bits.
std::size_t attempts_for(std::size_t acceptable, std::size_t entries, double bits)
{
    if (acceptable >= entries) {
        return 1;
    }
    const double chance = static_cast<double>(acceptable) / static_cast<double>(entries);
    const double attempts = bits * std::numbers::ln2 / -std::log1p(-chance);
    // One more than the real-valued bound absorbs rounding in the logarithm.
    return static_cast<std::size_t>(std::ceil(attempts)) + 1;
}

// Work of one attempt drawn in full, in the units of work_budget.
std::size_t attempt_work(std::size_t entries, std::size_t length)
{
    const bool dense = draws_densely(doubled_size(entries, length), length);
    return length * (dense ? 1 : sparse_position_cost) + attempt_overhead;
}

} // namespace

bool admits(std::size_t acceptable, std::size_t entries, std::size_t length)
{
    return acceptable > 0 && attempts_for(acceptable, entries, time_bound_bits) <=
                                 work_budget / attempt_work(entries, length);
}

std::size_t attempts(std::size_t acceptable, std::size_t entries)
{
    return attempts_for(acceptable, entries, cut_off_bits);
}

} // namespace tovrelin::attempt_budget
