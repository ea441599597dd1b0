#include "chacha20.h"

#include "secure_wipe.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <iterator>

namespace tovrelin {

namespace {

#if defined(__GNUC__) || defined(__clang__)
// One word of several blocks; GCC and Clang turn each operation into vector instructions.
using Lanes8 = std::uint32_t __attribute__((vector_size(8 * sizeof(std::uint32_t))));
using Lanes16 = std::uint32_t __attribute__((vector_size(16 * sizeof(std::uint32_t))));

// In place: a vector returned by value would change the ABI between instruction sets.
template <typename Lanes> [[gnu::always_inline]] inline void rotate_left(Lanes& value, int bits)
{
    value = (value << bits) | (value >> (32 - bits));
}
#else
// Elsewhere the same operations, lane by lane.
struct Lanes8
{
    std::uint32_t word[8];

    std::uint32_t& operator[](std::size_t l) { return word[l]; }
    std::uint32_t operator[](std::size_t l) const { return word[l]; }
    template <typename Operation> Lanes8& apply(const Lanes8& b, Operation operation)
    {
        std::transform(std::begin(word), std::end(word), b.word, word, operation);
        return *this;
    }
    Lanes8& operator+=(const Lanes8& b) { return apply(b, std::plus<>()); }
    friend Lanes8 operator^(Lanes8 a, const Lanes8& b) { return a.apply(b, std::bit_xor<>()); }
};

template <typename Lanes> inline void rotate_left(Lanes& value, int bits)
{
    for (std::uint32_t& w : value.word) {
        w = std::rotl(w, bits);
    }
}
#endif

template <typename Lanes> constexpr std::size_t lane_count = sizeof(Lanes) / sizeof(std::uint32_t);

// One step of the quarter round: a += b; d ^= a; d <<<= bits.
template <typename Lanes>
[[gnu::always_inline]] inline void mix(Lanes& a, const Lanes& b, Lanes& d, int bits)
{
    a += b;
    d = d ^ a;
    rotate_left(d, bits);
}

template <typename Lanes>
[[gnu::always_inline]] inline void quarter_round(Lanes* x, int a, int b, int c, int d)
{
    mix(x[a], x[b], x[d], 16);
    mix(x[c], x[d], x[b], 12);
    mix(x[a], x[b], x[d], 8);
    mix(x[c], x[d], x[b], 7);
}

// Block l of the group is lane l of every word.
template <typename Lanes>
[[gnu::always_inline]] inline void store_blocks(const Lanes* x, std::size_t count,
                                                std::uint32_t* out)
{
    for (std::size_t l = 0; l < count; ++l) {
        for (std::size_t i = 0; i < ChaCha20::block_words; ++i) {
            out[l * ChaCha20::block_words + i] = x[i][l];
        }
    }
}

// Inlined into each instruction-set variant below, so that its vectors use that set.
template <typename Lanes>
[[gnu::always_inline]] inline void
blocks_side_by_side(const ChaCha20::Key& key, const ChaCha20::Nonce& nonce, std::uint32_t counter,
                    std::uint32_t* out, std::size_t blocks)
{
    constexpr std::size_t lanes = lane_count<Lanes>;
    constexpr std::size_t block_words = ChaCha20::block_words;
    // "expand 32-byte k"
    std::uint32_t initial[block_words] = {
        0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, key[0],  key[1],   key[2],   key[3],
        key[4],     key[5],     key[6],     key[7],     counter, nonce[0], nonce[1], nonce[2]};
    Lanes start[block_words];
    Lanes x[block_words];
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
        for (std::size_t i = 0; i < block_words; ++i) {
            x[i] += start[i];
        }
        // A whole group with a constant count, which the compiler unrolls into shuffles: this
        // transposition costs as much as the rounds when done word by word.
        if (blocks - done >= lanes) {
            store_blocks(x, lanes, out + done * block_words);
        } else {
            store_blocks(x, blocks - done, out + done * block_words);
        }
    }
    secure_wipe(&x, sizeof x);
    secure_wipe(initial, sizeof initial);
    secure_wipe(&start, sizeof start);
}

#if defined(__x86_64__) && defined(__GNUC__) && defined(__linux__) && !defined(__clang__)
#define TOVRELIN_CHACHA20_X86_VARIANTS 1

// AVX-512 holds sixteen blocks and rotates in one instruction: 2.7 times the AVX2 rate on the
// project's machine. AVX2 doubles the baseline's vector width.
[[gnu::target("avx512f")]] void key_stream_avx512(const ChaCha20::Key& key,
                                                  const ChaCha20::Nonce& nonce,
                                                  std::uint32_t counter, std::uint32_t* out,
                                                  std::size_t blocks)
{
    blocks_side_by_side<Lanes16>(key, nonce, counter, out, blocks);
}

[[gnu::target_clones("avx2", "default")]] void
key_stream_narrow(const ChaCha20::Key& key, const ChaCha20::Nonce& nonce, std::uint32_t counter,
                  std::uint32_t* out, std::size_t blocks)
{
    blocks_side_by_side<Lanes8>(key, nonce, counter, out, blocks);
}
#endif

} // namespace

void ChaCha20::key_stream(const Key& key, const Nonce& nonce, std::uint32_t counter,
                          std::uint32_t* out, std::size_t blocks)
{
#if defined(TOVRELIN_CHACHA20_X86_VARIANTS)
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    if (avx512) {
        key_stream_avx512(key, nonce, counter, out, blocks);
    } else {
        key_stream_narrow(key, nonce, counter, out, blocks);
    }
#else
    blocks_side_by_side<Lanes8>(key, nonce, counter, out, blocks);
#endif
}

} // namespace tovrelin
