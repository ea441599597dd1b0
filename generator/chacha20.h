#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tovrelin {

// The ChaCha20 block function of RFC 8439, run on several blocks side by side so that the
// compiler can keep them in vector registers.
class ChaCha20
{
public:
    static constexpr std::size_t block_words = 16;
    using Key = std::array<std::uint32_t, 8>;
    using Nonce = std::array<std::uint32_t, 3>;

    // Writes blocks x 16 words of key stream, the block counter starting at counter. Each
    // word is the little-endian reading of four bytes of the RFC's serialised output.
    static void key_stream(const Key& key, const Nonce& nonce, std::uint32_t counter,
                           std::uint32_t* out, std::size_t blocks);
};

} // namespace tovrelin
