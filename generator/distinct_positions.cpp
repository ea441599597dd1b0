#include "distinct_positions.h"

#include "process/secure_wipe.h"
#include "slot_stores.h"

#include <algorithm>
#include <array>

namespace tovrelin {

namespace {

using slot_stores::DenseSlots;
using slot_stores::HashedSlots;

// Hands the positions after the first to the sink a run at a time, so that a long draw is
// never held here as a whole.
class PositionBatches
{
public:
    explicit PositionBatches(PositionSink& sink) : sink(sink) {}
    ~PositionBatches() { secure_wipe(run); }
    PositionBatches(const PositionBatches&) = delete;
    PositionBatches& operator=(const PositionBatches&) = delete;

    void push(std::size_t position)
    {
        run[used++] = position;
        if (used == run.size()) [[unlikely]] {
            flush();
        }
    }
    void flush()
    {
        if (used > 0) {
            sink.take_rest({run.data(), used});
            used = 0;
        }
    }

private:
    PositionSink& sink;
    std::array<std::size_t, 512> run{};
    std::size_t used = 0;
};

// Fisher-Yates stopped after count steps: step i takes a uniform slot j in [i, pool_size)
// and moves slot i's value into j. Slot i is never read again, so it is not written. Step 0
// took first, before the slots existed.
template <typename Slots>
void partial_shuffle(UniformDraws& random, std::size_t pool_size, std::size_t count,
                     std::size_t first, Slots& slots, PositionBatches& rest)
{
    if (first != 0) {
        slots.set(first, 0);
    }
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t j = i + random.below(pool_size - i);
        rest.push(slots.get(j));
        if (j != i) {
            slots.set(j, slots.get(i));
        }
    }
}

// The positions after first, by the cheapest way for the pool's size and the count.
void draw_rest(UniformDraws& random, std::size_t pool_size, std::size_t count, std::size_t first,
               PositionSink& sink)
{
    PositionBatches rest(sink);
    if (draws_densely(pool_size, count)) {
        DenseSlots slots(pool_size);
        partial_shuffle(random, pool_size, count, first, slots, rest);
    } else {
        HashedSlots slots(count);
        partial_shuffle(random, pool_size, count, first, slots, rest);
    }
    rest.flush();
}

} // namespace

bool draws_densely(std::size_t pool_size, std::size_t count)
{
    // At or below this pool-to-count ratio, memory in proportion to the pool is memory in
    // proportion to the count; past 32 bits the array would not fit in memory.
    constexpr std::size_t dense_ratio = 4;
    return pool_size / dense_ratio <= count && pool_size <= UINT32_MAX;
}

bool draw_distinct_positions(UniformDraws& random, std::size_t pool_size, std::size_t count,
                             PositionSink& sink)
{
    count = std::min(count, pool_size);
    if (count == 0) {
        return false;
    }
    // Each way of drawing the rest begins with a uniform position, so that one is drawn here:
    // a refused draw then costs one word.
    const std::size_t first = random.below(pool_size);
    if (!sink.take_first(first)) {
        return false;
    }
    if (count > 1) {
        draw_rest(random, pool_size, count, first, sink);
    }
    return true;
}

} // namespace tovrelin
