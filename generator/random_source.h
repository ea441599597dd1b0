#pragma once

#include "chacha20.h"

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

    // count distinct positions below pool_size, in the order drawn; every ordered
    // selection is equally likely. Needs 1 <= count <= pool_size; otherwise returns
    // what it can: nothing for count 0, and at most pool_size positions.
    virtual std::vector<std::size_t> pick_positions(std::size_t pool_size, std::size_t count);

    // Exactly uniform below bound (bound >= 1).
    std::size_t uniform_below(std::size_t bound);

private:
    std::size_t uniform_below_wide(std::size_t bound);
    void refill();
    inline std::uint32_t next_word32();
    std::uint64_t next_word64();

    // A ChaCha20 stream keyed from the kernel, as arc4random does: the kernel's generator is
    // far too slow to feed a million-character password word by word. Each refill takes its
    // next key from its own output and wipes it (fast key erasure), and every
    // refills_per_seed refills the key comes from the kernel afresh.
    static constexpr std::size_t buffer_words = 4096;
    static constexpr std::size_t refills_per_seed = 64;
    std::array<std::uint32_t, ChaCha20::block_words + buffer_words> stream{};
    std::size_t buffered = 0;
    ChaCha20::Key key{};
    std::size_t refills_since_seed = 0;
};

} // namespace tovrelin
