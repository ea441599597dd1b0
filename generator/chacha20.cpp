#include "chacha20.h"

#include "secure_wipe.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace tovrelin {

namespace {

constexpr std::size_t lanes = 8;

#if defined(__GNUC__) || defined(__clang__)
// One word of eight blocks; GCC and Clang turn each operation into vector instructions.
using Lanes = std::uint32_t __attribute__((vector_size(lanes * sizeof(std::uint32_t))));

// In place: a vector returned by value would change the ABI between instruction sets.
inline void rotate_left(Lanes& value, int bits)
{
    value = (value << bits) | (value >> (32 - bits));
}
#else
// Elsewhere the same operations, lane by lane.
struct Lanes
{
    std::uint32_t word[lanes];

    std::uint32_t& operator[](std::size_t l) { return word[l]; }
    std::uint32_t operator[](std::size_t l) const { return word[l]; }
    template <typename Operation> Lanes& apply(const Lanes& b, Operation operation)
    {
        std::transform(word, word + lanes, b.word, word, operation);
        return *this;
    }
    Lanes& operator+=(const Lanes& b) { return apply(b, std::plus<>()); }
    friend Lanes operator^(Lanes a, const Lanes& b) { return a.apply(b, std::bit_xor<>()); }
};

inline void rotate_left(Lanes& value, int bits)
{
    for (std::uint32_t& w : value.word) {
        w = std::rotl(w, bits);
    }
}
#endif

using State = Lanes[ChaCha20::block_words];

// One step of the quarter round: a += b; d ^= a; d <<<= bits.
inline void mix(Lanes& a, const Lanes& b, Lanes& d, int bits)
{
    a += b;
    d = d ^ a;
    rotate_left(d, bits);
}

inline void quarter_round(State& x, int a, int b, int c, int d)
{
    mix(x[a], x[b], x[d], 16);
    mix(x[c], x[d], x[b], 12);
    mix(x[a], x[b], x[d], 8);
    mix(x[c], x[d], x[b], 7);
}

} // namespace

// Where the loader can pick an implementation per processor, AVX2 doubles the vector width.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__linux__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void ChaCha20::key_stream(const Key& key, const Nonce& nonce, std::uint32_t counter,
                          std::uint32_t* out, std::size_t blocks)
{
    // "expand 32-byte k"
    std::uint32_t initial[block_words] = {
        0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, key[0],  key[1],   key[2],   key[3],
        key[4],     key[5],     key[6],     key[7],     counter, nonce[0], nonce[1], nonce[2]};
    State start;
    State x;
    for (std::size_t done = 0; done < blocks; done += lanes) {
        for (std::size_t i = 0; i < block_words; ++i) {
            for (std::size_t l = 0; l < lanes; ++l) {
                start[i][l] = initial[i];
            }
        }
        for (std::size_t l = 0; l < lanes; ++l) {
            start[12][l] = counter + static_cast<std::uint32_t>(done + l);
        }
        for (std::size_t i = 0; i < block_words; ++i) {
            x[i] = start[i];
        }
        for (int round = 0; round < 10; ++round) {
            quarter_round(x, 0, 4, 8, 12);
            quarter_round(x, 1, 5, 9, 13);
            quarter_round(x, 2, 6, 10, 14);
            quarter_round(x, 3, 7, 11, 15);
            quarter_round(x, 0, 5, 10, 15);
            quarter_round(x, 1, 6, 11, 12);
            quarter_round(x, 2, 7, 8, 13);
            quarter_round(x, 3, 4, 9, 14);
        }
        for (std::size_t l = 0; l < lanes && done + l < blocks; ++l) {
            std::uint32_t* block = out + (done + l) * block_words;
            for (std::size_t i = 0; i < block_words; ++i) {
                block[i] = x[i][l] + start[i][l];
            }
        }
    }
    secure_wipe(&x, sizeof x);
    secure_wipe(initial, sizeof initial);
    secure_wipe(&start, sizeof start);
}

} // namespace tovrelin
