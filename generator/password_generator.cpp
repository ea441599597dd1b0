#include "password_generator.h"

#include "length_text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tovrelin {

namespace {

constexpr std::u32string_view uppercase_letter = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::u32string_view lower_case_letter = U"abcdefghijklmnopqrstuvwxyz";
// Each digit twice, so that digits weigh as much as they always have against letters.
constexpr std::u32string_view number = U"0123456789"
                                       U"0123456789";

enum class FirstRule
{
    None,
    LetterFirst,
    NotSpecialFirst
};

// The chance of cutting off a request that would have succeeded stays below 2^-40.
constexpr double cut_off_bits = 40;

// A request whose worst case would draw more positions than this gives no result at once,
// instead of keeping the window busy for minutes.
constexpr std::size_t work_budget = std::size_t{1} << 31;

bool is_ascii_letter(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

bool is_ascii_digit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// Attempts needed so that (1 - acceptable/entries)^attempts < 2^-cut_off_bits.
std::size_t attempt_bound(std::size_t acceptable, std::size_t entries)
{
    if (acceptable >= entries) {
        return 1;
    }
    const double chance = static_cast<double>(acceptable) / static_cast<double>(entries);
    const double attempts = cut_off_bits * std::numbers::ln2 / -std::log1p(-chance);
    // One more than the real-valued bound absorbs rounding in the logarithm.
    return static_cast<std::size_t>(std::ceil(attempts)) + 1;
}

} // namespace

PasswordGenerator::PasswordGenerator(RandomSource& random) : random(random) {}

GenerationResult PasswordGenerator::generate(const GenerationOptions& options)
{
    const bool up = options.chVarUp != 0;
    const bool lo = options.chVarLo != 0;
    const bool un = options.chVarUn != 0;
    const bool sp = options.chVarSp != 0;

    if (!up && !lo && !un) {
        if (sp) {
            return {ResultKind::Refusal, std::u32string(refusal_text)};
        }
        return {ResultKind::NoResult, {}};
    }
    const std::optional<std::size_t> length = parse_length(options.length_text);
    if (!length) {
        return {ResultKind::NoResult, {}};
    }

    // The pools do not change between attempts, so they are joined once per request.
    std::u32string pool;
    pool.reserve(72 + (sp ? options.special_text.size() : 0));
    if (up) {
        pool += uppercase_letter;
    }
    if (lo) {
        pool += lower_case_letter;
    }
    if (un) {
        pool += number;
    }
    if (sp) {
        pool += options.special_text;
    }

    const int classes = int{up} + int{lo} + int{un} + int{sp};
    FirstRule rule = FirstRule::LetterFirst;
    if (classes == 1) {
        rule = FirstRule::None;
    } else if (!up && !lo) {
        rule = FirstRule::NotSpecialFirst;
    }

    // Entries the rule accepts as first character; the first position is uniform over the
    // pool, so acceptable / pool.size() is the chance of one attempt.
    std::size_t acceptable = pool.size();
    std::array<bool, 10> digit_in_special{};
    if (rule == FirstRule::LetterFirst) {
        acceptable = 26 * (std::size_t{up} + std::size_t{lo});
        if (sp) {
            for (const char32_t c : options.special_text) {
                acceptable += is_ascii_letter(c) ? 1 : 0;
            }
        }
    } else if (rule == FirstRule::NotSpecialFirst) {
        for (const char32_t c : options.special_text) {
            if (is_ascii_digit(c)) {
                digit_in_special[c - U'0'] = true;
            }
        }
        acceptable = 0;
        for (const bool present : digit_in_special) {
            acceptable += present ? 0 : 2;
        }
    }
    if (acceptable == 0) {
        return {ResultKind::NoResult, {}};
    }
    const std::size_t attempts = attempt_bound(acceptable, pool.size());
    if (attempts > work_budget / *length) {
        return {ResultKind::NoResult, {}};
    }

    for (std::size_t attempt = 0; attempt < attempts; ++attempt) {
        if (rule == FirstRule::None) {
            return {ResultKind::Password, draw_from_pool(pool, *length)};
        }
        if (rule == FirstRule::LetterFirst) {
            if (std::optional<std::u32string> pas = judging_first_letter(pool, *length)) {
                return {ResultKind::Password, std::move(*pas)};
            }
            continue;
        }
        // Whatever came from the special pool is in the special text; so is a digit of it.
        std::u32string pas = draw_from_pool(pool, *length);
        if (!pas.empty() && is_ascii_digit(pas.front()) && !digit_in_special[pas.front() - U'0']) {
            return {ResultKind::Password, std::move(pas)};
        }
    }
    return {ResultKind::NoResult, {}};
}

std::u32string PasswordGenerator::draw_from_pool(std::u32string_view pool, std::size_t length)
{
    const std::size_t entries = pool.size();
    if (entries == 0 || length == 0) {
        return {};
    }
    // Position p of the doubled pool is entry p mod entries, so the copies are never built.
    std::size_t doubled = entries;
    while (doubled < length && doubled <= SIZE_MAX / 2) {
        doubled *= 2;
    }
    const std::vector<std::size_t> positions = random.pick_positions(doubled, length);
    std::u32string pas(positions.size(), U'\0');
    if (doubled <= UINT32_MAX) {
        // 32-bit division is several times faster, and a long password divides once per entry.
        const auto divisor = static_cast<std::uint32_t>(entries);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            pas[i] = pool[static_cast<std::uint32_t>(positions[i]) % divisor];
        }
    } else {
        for (std::size_t i = 0; i < positions.size(); ++i) {
            pas[i] = pool[positions[i] % entries];
        }
    }
    return pas;
}

std::optional<std::u32string> PasswordGenerator::judging_first_letter(std::u32string_view pool,
                                                                      std::size_t length)
{
    std::u32string pas = draw_from_pool(pool, length);
    if (pas.empty() || !is_ascii_letter(pas.front())) {
        return std::nullopt;
    }
    return pas;
}

} // namespace tovrelin
