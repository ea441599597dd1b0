#pragma once

#include "chacha20.h"
#include "position_sink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovrelin {

// Uniform draws without replacement, fed by the operating system's secure generator.
// Virtual so that tests can script the draws.
class RandomSource
{
public:
    RandomSource() = default;
    virtual ~RandomSource();
    RandomSource(const RandomSource&) = delete;
    RandomSource& operator=(const RandomSource&) = delete;

    // count distinct positions below pool_size, handed to sink in the order drawn; every
    // ordered selection is equally likely. When the sink refuses the first position nothing
    // more is drawn: a refused draw's other positions would be seen by nobody. Returns whether
    // the sink took the draw. Needs 1 <= count <= pool_size; otherwise draws what it can:
    // nothing for count 0, and at most pool_size positions.
    virtual bool pick_positions(std::size_t pool_size, std::size_t count, PositionSink& sink);

    // The same draw, all of it at once.
    std::vector<std::size_t> pick_positions(std::size_t pool_size, std::size_t count);

    // Exactly uniform below bound (bound >= 1). Inline: a long draw calls it per position.
    std::size_t uniform_below(std::size_t bound)
    {
        if (bound <= 1) {
            return 0;
        }
        if (bound > UINT32_MAX) [[unlikely]] {
            return uniform_below_wide(bound);
        }
        // Lemire's multiply-and-reject: exact, and nearly always one word.
        const auto range = static_cast<std::uint32_t>(bound);
        const std::uint64_t product = std::uint64_t{next_word32()} * range;
        if (static_cast<std::uint32_t>(product) < range) [[unlikely]] {
            return redraw_below(range, product);
        }
        return static_cast<std::size_t>(product >> 32);
    }

    // Independent draws, each exactly uniform below bound (1 <= bound <= UINT32_MAX), handed one
    // by one to take until it returns false: what uniform_below gives one at a time, at a
    // fraction of the cost per draw.
    template <typename Take> void draw_below(std::size_t bound, Take take);

private:
    std::size_t redraw_below(std::uint32_t range, std::uint64_t product);
    static void wipe_words(std::uint32_t* words, std::size_t count);
    std::size_t uniform_below_wide(std::size_t bound);
    void refill();
    std::uint64_t next_word64();

    std::uint32_t next_word32()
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

    // A ChaCha20 stream keyed from the kernel, as arc4random does: the kernel's generator is
    // far too slow to feed a million-character password word by word. Each refill takes its
    // next key from its own output and wipes it (fast key erasure), and every
    // refills_per_seed refills the key comes from the kernel afresh.
    // 256 blocks, a multiple of every vector width of ChaCha20; the first keys the next refill.
    static constexpr std::size_t buffer_words = 255 * ChaCha20::block_words;
    static constexpr std::size_t refills_per_seed = 64;
    std::array<std::uint32_t, ChaCha20::block_words + buffer_words> stream{};
    std::size_t buffered = 0;
    ChaCha20::Key key{};
    std::size_t refills_since_seed = 0;
};

template <typename Take> void RandomSource::draw_below(std::size_t bound, Take take)
{
    // Lemire's method with its threshold worked out once for all the draws.
    const auto range = static_cast<std::uint32_t>(bound);
    const std::uint32_t threshold = static_cast<std::uint32_t>(-range) % range;
    for (bool more = true; more;) {
        if (buffered == 0) {
            refill();
        }
        std::uint32_t* words = stream.data() + ChaCha20::block_words;
        std::size_t left = buffered;
        while (more && left > 0) {
            const std::uint64_t product = std::uint64_t{words[--left]} * range;
            if (static_cast<std::uint32_t>(product) >= threshold) [[likely]] {
                more = take(static_cast<std::size_t>(product >> 32));
            }
        }
        // Used words are wiped, as next_word32 does one by one.
        wipe_words(words + left, buffered - left);
        buffered = left;
    }
}

} // namespace tovrelin
