#include "random_source.h"

#include <QRandomGenerator>

#if defined(__linux__)
#include <sys/random.h>
#endif

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace tovrelin {

namespace {

// Below this many draws a linear scan of the displaced entries beats hashing.
constexpr std::size_t small_count = 32;

// At or below this pool-to-count ratio, memory in proportion to the pool is memory in
// proportion to the count.
constexpr std::size_t dense_ratio = 4;

// Slot stores for the partial shuffle. A slot never written holds its own index.
// 32-bit slots halve the memory the shuffle walks through; wider pools are never dense.
class DenseSlots
{
public:
    explicit DenseSlots(std::size_t size) : slots(size)
    {
        std::iota(slots.begin(), slots.end(), std::uint32_t{0});
    }
    std::size_t get(std::size_t slot) const { return slots[slot]; }
    void set(std::size_t slot, std::size_t value)
    {
        slots[slot] = static_cast<std::uint32_t>(value);
    }

private:
    std::vector<std::uint32_t> slots;
};

// Sparse: only slots written so far are kept, so memory follows the count, not the pool.
class SmallSlots
{
public:
    std::size_t get(std::size_t slot) const
    {
        for (std::size_t k = 0; k < used; ++k) {
            if (entries[k].first == slot) {
                return entries[k].second;
            }
        }
        return slot;
    }
    void set(std::size_t slot, std::size_t value)
    {
        for (std::size_t k = 0; k < used; ++k) {
            if (entries[k].first == slot) {
                entries[k].second = value;
                return;
            }
        }
        entries[used++] = {slot, value};
    }

private:
    std::array<std::pair<std::size_t, std::size_t>, small_count> entries{};
    std::size_t used = 0;
};

class HashedSlots
{
public:
    explicit HashedSlots(std::size_t count) { slots.reserve(count); }
    std::size_t get(std::size_t slot) const
    {
        const auto found = slots.find(slot);
        return found == slots.end() ? slot : found->second;
    }
    void set(std::size_t slot, std::size_t value) { slots.insert_or_assign(slot, value); }

private:
    std::unordered_map<std::size_t, std::size_t> slots;
};

// Uniform draws, each taken position drawn again: every ordered selection equally likely.
void draw_until_new(RandomSource& random, std::size_t pool_size, std::size_t count,
                    std::vector<std::size_t>& picked)
{
    std::vector<bool> taken(pool_size, false);
    while (picked.size() < count) {
        const std::size_t position = random.uniform_below(pool_size);
        if (!taken[position]) {
            taken[position] = true;
            picked.push_back(position);
        }
    }
}

// Fisher-Yates stopped after count steps: step i takes a uniform slot j in [i, pool_size)
// and moves slot i's value into j. Slot i is never read again, so it is not written.
template <typename Slots>
void partial_shuffle(RandomSource& random, std::size_t pool_size, std::size_t count, Slots& slots,
                     std::vector<std::size_t>& picked)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = i + random.uniform_below(pool_size - i);
        picked.push_back(slots.get(j));
        if (j != i) {
            slots.set(j, slots.get(i));
        }
    }
}

} // namespace

void RandomSource::refill()
{
#if defined(__linux__)
    // The kernel's generator directly: Qt's system generator reads the same source more slowly.
    auto* bytes = reinterpret_cast<char*>(buffer.data());
    std::size_t filled = 0;
    while (filled < sizeof(buffer)) {
        const ssize_t got = getrandom(bytes + filled, sizeof(buffer) - filled, 0);
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled == sizeof(buffer)) {
        return;
    }
#endif
    QRandomGenerator::system()->fillRange(buffer.data(), buffer.size());
}

std::uint32_t RandomSource::next_word32()
{
    if (buffered == 0) {
        refill();
        buffered = buffer.size();
    }
    return buffer[--buffered];
}

std::uint64_t RandomSource::next_word64()
{
    const std::uint64_t high = next_word32();
    return (high << 32) | next_word32();
}

std::size_t RandomSource::uniform_below(std::size_t bound)
{
    if (bound <= 1) {
        return 0;
    }
    if (bound <= UINT32_MAX) {
        // Lemire's multiply-and-reject: exact, and nearly always one word.
        const auto range = static_cast<std::uint32_t>(bound);
        std::uint64_t product = std::uint64_t{next_word32()} * range;
        auto low = static_cast<std::uint32_t>(product);
        if (low < range) {
            const std::uint32_t threshold = static_cast<std::uint32_t>(-range) % range;
            while (low < threshold) {
                product = std::uint64_t{next_word32()} * range;
                low = static_cast<std::uint32_t>(product);
            }
        }
        return static_cast<std::size_t>(product >> 32);
    }
    // Wider bounds: mask to the next power of two and reject the overshoot.
    std::uint64_t mask = bound - 1;
    for (unsigned shift = 1; shift < 64; shift <<= 1) {
        mask |= mask >> shift;
    }
    for (;;) {
        const std::uint64_t value = next_word64() & mask;
        if (value < bound) {
            return static_cast<std::size_t>(value);
        }
    }
}

std::vector<std::size_t> RandomSource::pick_positions(std::size_t pool_size, std::size_t count)
{
    count = std::min(count, pool_size);
    std::vector<std::size_t> picked;
    picked.reserve(count);
    const bool dense = pool_size / dense_ratio <= count;
    if (dense && count <= pool_size / 2) {
        // Up to half the pool, drawing again costs at most ln(4), about 1.39, draws per
        // position, and the bit set stays in cache; past that the shuffle's array is faster
        // despite its scattered accesses (bench_generator).
        draw_until_new(*this, pool_size, count, picked);
    } else if (dense && pool_size <= UINT32_MAX) {
        DenseSlots slots(pool_size);
        partial_shuffle(*this, pool_size, count, slots, picked);
    } else if (count <= small_count) {
        SmallSlots slots;
        partial_shuffle(*this, pool_size, count, slots, picked);
    } else {
        HashedSlots slots(count);
        partial_shuffle(*this, pool_size, count, slots, picked);
    }
    return picked;
}

} // namespace tovrelin
