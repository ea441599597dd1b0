#include "random_source.h"

#include "secure_wipe.h"

#include <QRandomGenerator>

#if defined(__linux__)
#include <sys/random.h>
#endif

#include <algorithm>
#include <bit>
#include <numeric>
#include <utility>

namespace tovrelin {

namespace {

// Below this many draws a linear scan of the displaced entries beats hashing.
constexpr std::size_t small_count = 32;

// At or below this pool-to-count ratio, memory in proportion to the pool is memory in
// proportion to the count.
constexpr std::size_t dense_ratio = 4;

// Drawing again while a taken position comes up costs pool * ln(pool / (pool - count))
// draws: up to half the pool that is under 1.39 draws a position, against a bit set that
// stays in cache. Past that the shuffle's array wins (bench_generator).
bool redraw_is_cheaper(std::size_t pool_size, std::size_t count)
{
    return count <= pool_size / 2;
}

// The words of the key: the kernel's generator, or Qt's system generator where that fails.
void fill_from_system(ChaCha20::Key& key)
{
#if defined(__linux__)
    auto* bytes = reinterpret_cast<char*>(key.data());
    std::size_t filled = 0;
    while (filled < sizeof(key)) {
        const ssize_t got = getrandom(bytes + filled, sizeof(key) - filled, 0);
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled == sizeof(key)) {
        return;
    }
#endif
    QRandomGenerator::system()->fillRange(key.data(), key.size());
}

// Slot stores for the partial shuffle. A slot never written holds its own index. Every store
// holds drawn positions, so each wipes itself before its memory goes back.

// 32-bit slots halve the memory the shuffle walks through; wider pools are never dense.
class DenseSlots
{
public:
    // Slots are touched at random, so each step asks for its slot a few steps ahead.
    static constexpr std::size_t look_ahead = 16;

    explicit DenseSlots(std::size_t size) : slots(size)
    {
        std::iota(slots.begin(), slots.end(), std::uint32_t{0});
    }
    ~DenseSlots() { secure_wipe(slots); }
    DenseSlots(const DenseSlots&) = delete;
    DenseSlots& operator=(const DenseSlots&) = delete;

    std::size_t get(std::size_t slot) const { return slots[slot]; }
    void set(std::size_t slot, std::size_t value)
    {
        slots[slot] = static_cast<std::uint32_t>(value);
    }
    void prefetch(std::size_t slot) const
    {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(&slots[slot], 1);
#else
        (void)slot;
#endif
    }

private:
    std::vector<std::uint32_t> slots;
};

// Sparse: only slots written so far are kept, so memory follows the count, not the pool.
class SmallSlots
{
public:
    SmallSlots() = default;
    ~SmallSlots() { secure_wipe(entries); }
    SmallSlots(const SmallSlots&) = delete;
    SmallSlots& operator=(const SmallSlots&) = delete;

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

// Open addressing with linear probing, at most half full; slot + 1 is stored so that 0
// marks an empty cell.
class HashedSlots
{
public:
    explicit HashedSlots(std::size_t count) : cells(std::bit_ceil(2 * count + 2))
    {
        mask = cells.size() - 1;
    }
    ~HashedSlots() { secure_wipe(cells); }
    HashedSlots(const HashedSlots&) = delete;
    HashedSlots& operator=(const HashedSlots&) = delete;

    std::size_t get(std::size_t slot) const
    {
        for (std::size_t i = home(slot);; i = (i + 1) & mask) {
            if (cells[i].first == slot + 1) {
                return cells[i].second;
            }
            if (cells[i].first == 0) {
                return slot;
            }
        }
    }
    void set(std::size_t slot, std::size_t value)
    {
        std::size_t i = home(slot);
        while (cells[i].first != 0 && cells[i].first != slot + 1) {
            i = (i + 1) & mask;
        }
        cells[i] = {slot + 1, value};
    }

private:
    std::size_t home(std::size_t slot) const
    {
        return static_cast<std::size_t>((std::uint64_t{slot} * 0x9E3779B97F4A7C15u) >> 32) & mask;
    }
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    std::size_t mask = 0;
};

// Uniform draws, each taken position drawn again: every ordered selection equally likely.
void draw_until_new(RandomSource& random, std::size_t pool_size, std::size_t count,
                    std::vector<std::size_t>& picked)
{
    std::vector<std::uint64_t> taken((pool_size + 63) / 64, 0);
    while (picked.size() < count) {
        const std::size_t position = random.uniform_below(pool_size);
        std::uint64_t& word = taken[position / 64];
        const std::uint64_t bit = std::uint64_t{1} << (position % 64);
        if ((word & bit) == 0) {
            word |= bit;
            picked.push_back(position);
        }
    }
    secure_wipe(taken);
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

// The same shuffle over the dense array. Step i's slot depends on its random word alone, not
// on the array, so drawing it look_ahead steps early takes the same words in the same order
// and leaves time to fetch the slot from memory.
void partial_shuffle(RandomSource& random, std::size_t pool_size, std::size_t count,
                     DenseSlots& slots, std::vector<std::size_t>& picked)
{
    constexpr std::size_t ahead = DenseSlots::look_ahead;
    std::array<std::size_t, ahead> upcoming{};
    std::size_t drawn = 0;
    const auto draw_next = [&] {
        const std::size_t j = drawn + random.uniform_below(pool_size - drawn);
        slots.prefetch(j);
        upcoming[drawn % ahead] = j;
        ++drawn;
    };
    while (drawn < count && drawn < ahead) {
        draw_next();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = upcoming[i % ahead];
        if (drawn < count) {
            draw_next();
        }
        picked.push_back(slots.get(j));
        if (j != i) {
            slots.set(j, slots.get(i));
        }
    }
    secure_wipe(upcoming);
}

} // namespace

RandomSource::~RandomSource()
{
    secure_wipe(stream);
    secure_wipe(key);
}

void RandomSource::refill()
{
    if (refills_since_seed == 0) {
        fill_from_system(key);
    }
    refills_since_seed = (refills_since_seed + 1) % refills_per_seed;
    ChaCha20::key_stream(key, {}, 0, stream.data(), stream.size() / ChaCha20::block_words);
    // The first block keys the next refill and is gone from here: what was drawn before
    // cannot be recomputed from what stays in memory.
    std::copy_n(stream.begin(), key.size(), key.begin());
    secure_wipe(stream.data(), ChaCha20::block_words * sizeof(stream[0]));
    buffered = buffer_words;
}

inline std::uint32_t RandomSource::next_word32()
{
    if (buffered == 0) [[unlikely]] {
        refill();
    }
    // Used words are wiped at once, so the buffer holds only what is still to come.
    std::uint32_t& word = stream[ChaCha20::block_words + --buffered];
    const std::uint32_t value = word;
    word = 0;
    return value;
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
    if (bound > UINT32_MAX) {
        return uniform_below_wide(bound);
    }
    // Lemire's multiply-and-reject: exact, and nearly always one word.
    const auto range = static_cast<std::uint32_t>(bound);
    std::uint64_t product = std::uint64_t{next_word32()} * range;
    auto low = static_cast<std::uint32_t>(product);
    if (low < range) [[unlikely]] {
        const std::uint32_t threshold = static_cast<std::uint32_t>(-range) % range;
        while (low < threshold) {
            product = std::uint64_t{next_word32()} * range;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::size_t>(product >> 32);
}

std::size_t RandomSource::uniform_below_wide(std::size_t bound)
{
    // Mask to the next power of two and reject the overshoot.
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
    if (dense && redraw_is_cheaper(pool_size, count)) {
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
