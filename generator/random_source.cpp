#include "random_source.h"

#include "secure_wipe.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#else
#include <random>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
// draws, 1.53 a position at 60 % of the pool, against a bit set that stays in cache; the
// shuffle's array takes a cache miss a step once the pool is large. On the project's machine,
// 1,000,000 of 1,703,936 positions (a million characters from all four classes): 3.8 ms
// against 4.2 ms with memory in use before, 3.9 against 6.0 in a fresh process. At 70 % the
// shuffle is ahead again once its memory is warm.
bool redraw_is_cheaper(std::size_t pool_size, std::size_t count)
{
    return count <= pool_size / 5 * 3;
}

// Fills bytes from the operating system's secure generator; false if it cannot be had.
bool fill_from_system(void* data, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(data);
#if defined(__linux__)
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (errno != EINTR) {
            break;
        }
    }
    if (filled == size) {
        return true;
    }
    // A kernel without getrandom, or a sandbox that forbids it.
    const int device = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (device < 0) {
        return false;
    }
    filled = 0;
    while (filled < size) {
        const ssize_t got = read(device, bytes + filled, size - filled);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(device);
    return filled == size;
#elif defined(__unix__) || defined(__APPLE__)
    return getentropy(bytes, size) == 0;
#else
    std::random_device device;
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(device());
    }
    return true;
#endif
}

// The words of the key. Without the system's generator there is nothing to make a password
// from, and nothing weaker may stand in for it.
void fill_key_from_system(ChaCha20::Key& key)
{
    if (!fill_from_system(key.data(), sizeof(key))) {
        std::fputs("tovrelin: the system's secure random generator cannot be read\n", stderr);
        std::abort();
    }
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

// Hands the positions after the first to the sink a run at a time, so that a long draw is
// never held here as a whole.
class Runs
{
public:
    explicit Runs(PositionSink& sink) : sink(sink) {}
    ~Runs() { secure_wipe(run); }
    Runs(const Runs&) = delete;
    Runs& operator=(const Runs&) = delete;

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

// Uniform draws, each taken position drawn again: every ordered selection equally likely.
void draw_until_new(RandomSource& random, std::size_t pool_size, std::size_t count,
                    std::size_t first, PositionSink& sink)
{
    std::vector<std::uint64_t> taken((pool_size + 63) / 64, 0);
    taken[first / 64] |= std::uint64_t{1} << (first % 64);
    std::array<std::size_t, 512> run{};
    std::size_t used = 0;
    std::size_t wanted = count - 1;
    // The run is handed over when full or when it completes the draw, so that each draw has a
    // single test of the count.
    std::size_t hand_over_at = std::min(run.size(), wanted);
    random.draw_below(pool_size, [&](std::size_t position) {
        std::uint64_t& word = taken[position / 64];
        const std::uint64_t bit = std::uint64_t{1} << (position % 64);
        // Written either way and kept only if new: no branch on what is a coin toss.
        run[used] = position;
        used += (word & bit) == 0 ? 1 : 0;
        word |= bit;
        if (used == hand_over_at) [[unlikely]] {
            sink.take_rest({run.data(), used});
            wanted -= used;
            used = 0;
            hand_over_at = std::min(run.size(), wanted);
            return wanted > 0;
        }
        return true;
    });
    secure_wipe(run);
    secure_wipe(taken);
}

// Fisher-Yates stopped after count steps: step i takes a uniform slot j in [i, pool_size)
// and moves slot i's value into j. Slot i is never read again, so it is not written. Step 0
// took first, before the slots existed.
template <typename Slots>
void partial_shuffle(RandomSource& random, std::size_t pool_size, std::size_t count,
                     std::size_t first, Slots& slots, Runs& rest)
{
    if (first != 0) {
        slots.set(first, 0);
    }
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t j = i + random.uniform_below(pool_size - i);
        rest.push(slots.get(j));
        if (j != i) {
            slots.set(j, slots.get(i));
        }
    }
}

// The same shuffle over the dense array. Step i's slot depends on its random word alone, not
// on the array, so drawing it look_ahead steps early takes the same words in the same order
// and leaves time to fetch the slot from memory.
void partial_shuffle(RandomSource& random, std::size_t pool_size, std::size_t count,
                     std::size_t first, DenseSlots& slots, Runs& rest)
{
    if (first != 0) {
        slots.set(first, 0);
    }
    constexpr std::size_t ahead = DenseSlots::look_ahead;
    std::array<std::size_t, ahead> upcoming{};
    std::size_t drawn = 1;
    const auto draw_next = [&] {
        const std::size_t j = drawn + random.uniform_below(pool_size - drawn);
        slots.prefetch(j);
        upcoming[drawn % ahead] = j;
        ++drawn;
    };
    while (drawn < count && drawn <= ahead) {
        draw_next();
    }
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t j = upcoming[i % ahead];
        if (drawn < count) {
            draw_next();
        }
        rest.push(slots.get(j));
        if (j != i) {
            slots.set(j, slots.get(i));
        }
    }
    secure_wipe(upcoming);
}

// The positions after first, by the cheapest way for the pool's size and the count.
void draw_rest(RandomSource& random, std::size_t pool_size, std::size_t count, std::size_t first,
               PositionSink& sink)
{
    // Past 32 bits a pool is never dense: its array or bit set would not fit in memory.
    const bool dense = pool_size / dense_ratio <= count && pool_size <= UINT32_MAX;
    if (dense && redraw_is_cheaper(pool_size, count)) {
        draw_until_new(random, pool_size, count, first, sink);
        return;
    }
    Runs rest(sink);
    if (dense) {
        DenseSlots slots(pool_size);
        partial_shuffle(random, pool_size, count, first, slots, rest);
    } else if (count <= small_count) {
        SmallSlots slots;
        partial_shuffle(random, pool_size, count, first, slots, rest);
    } else {
        HashedSlots slots(count);
        partial_shuffle(random, pool_size, count, first, slots, rest);
    }
    rest.flush();
}

// Takes every draw whole, for the caller that wants all positions at once.
class Collect : public PositionSink
{
public:
    Collect(std::vector<std::size_t>& picked, std::size_t count) : picked(picked)
    {
        picked.reserve(count);
    }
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

RandomSource::~RandomSource()
{
    secure_wipe(stream);
    secure_wipe(key);
}

void RandomSource::refill()
{
    if (refills_since_seed == 0) {
        fill_key_from_system(key);
    }
    refills_since_seed = (refills_since_seed + 1) % refills_per_seed;
    ChaCha20::key_stream(key, {}, 0, stream.data(), stream.size() / ChaCha20::block_words);
    // The first block keys the next refill and is gone from here: what was drawn before
    // cannot be recomputed from what stays in memory.
    std::copy_n(stream.begin(), key.size(), key.begin());
    secure_wipe(stream.data(), ChaCha20::block_words * sizeof(stream[0]));
    buffered = buffer_words;
}

std::uint64_t RandomSource::next_word64()
{
    const std::uint64_t high = next_word32();
    return (high << 32) | next_word32();
}

// The rare case of Lemire's method: the first product may fall in the biased part.
std::size_t RandomSource::redraw_below(std::uint32_t range, std::uint64_t product)
{
    const std::uint32_t threshold = static_cast<std::uint32_t>(-range) % range;
    while (static_cast<std::uint32_t>(product) < threshold) {
        product = std::uint64_t{next_word32()} * range;
    }
    return static_cast<std::size_t>(product >> 32);
}

void RandomSource::wipe_words(std::uint32_t* words, std::size_t count)
{
    secure_wipe(words, count * sizeof(words[0]));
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

bool RandomSource::pick_positions(std::size_t pool_size, std::size_t count, PositionSink& sink)
{
    count = std::min(count, pool_size);
    if (count == 0) {
        return false;
    }
    // Each way of drawing the rest begins with a uniform position, so that one is drawn here:
    // a refused draw then costs one word.
    const std::size_t first = uniform_below(pool_size);
    if (!sink.take_first(first)) {
        return false;
    }
    if (count > 1) {
        draw_rest(*this, pool_size, count, first, sink);
    }
    return true;
}

std::vector<std::size_t> RandomSource::pick_positions(std::size_t pool_size, std::size_t count)
{
    std::vector<std::size_t> picked;
    Collect collect(picked, std::min(count, pool_size));
    pick_positions(pool_size, count, collect);
    return picked;
}

} // namespace tovrelin
