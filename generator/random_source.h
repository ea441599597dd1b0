#pragma once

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
    virtual ~RandomSource() = default;
    RandomSource(const RandomSource&) = delete;
    RandomSource& operator=(const RandomSource&) = delete;

    // count distinct positions below pool_size, in the order drawn; every ordered
    // selection is equally likely. Needs 1 <= count <= pool_size; otherwise returns
    // what it can: nothing for count 0, and at most pool_size positions.
    virtual std::vector<std::size_t> pick_positions(std::size_t pool_size, std::size_t count);

    // Exactly uniform below bound (bound >= 1).
    std::size_t uniform_below(std::size_t bound);

private:
    void refill();
    std::uint32_t next_word32();
    std::uint64_t next_word64();

    // Read the system generator in blocks: one system call per block, not per number.
    std::array<std::uint32_t, 4096> buffer{};
    std::size_t buffered = 0;
};

} // namespace tovrelin
