#include "password_generator.h"

#include "fast_modulo.h"
#include "length_text.h"
#include "position_sink.h"
#include "process/secure_wipe.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <utility>

namespace tovrelin {

namespace {

constexpr std::u32string_view uppercase_letter = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::u32string_view lower_case_letter = U"abcdefghijklmnopqrstuvwxyz";
// Each digit twice: the digits pool has 20 entries, so a digit weighs twice a letter.
constexpr std::u32string_view number = U"0123456789"
                                       U"0123456789";

constexpr std::size_t entries_per_digit = number.size() / 10;

// The chance of cutting off a request that would have succeeded stays below 2^-40.
constexpr double cut_off_bits = 40;

// A request is taken on only if its work stays within the budget in all but one case in 2^16;
// anything larger gives no result at once, so no request keeps the window busy for long (the
// README gives the time bound; bench_generator's at_the_time_bound measures the worst
// requests). Work is counted as if every attempt drew all its positions: one unit a position
// of a dense draw, two of a sparse one (from a pool more than four times the length), and a
// fixed amount an attempt. A refused attempt in fact ends at its first position, so the count
// is an upper bound and the admitted requests stay the same whatever the draw costs.
constexpr double time_bound_bits = 16;
constexpr std::size_t work_budget = 30'000'000;
constexpr std::size_t sparse_position_cost = 2;
constexpr std::size_t attempt_overhead = 64;

struct Classes
{
    bool up;
    bool lo;
    bool un;
    bool sp;

    int count() const { return int{up} + int{lo} + int{un} + int{sp}; }
};

enum class FirstRule
{
    None,
    LetterFirst,
    NotSpecialFirst
};

using DigitSet = std::array<bool, 10>;

bool is_ascii_letter(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

bool is_ascii_digit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// A request's joined pool, wiped however the request ends.
struct JoinedPool
{
    std::u32string entries;

    explicit JoinedPool(std::u32string joined) : entries(std::move(joined)) {}
    JoinedPool(const JoinedPool&) = delete;
    JoinedPool& operator=(const JoinedPool&) = delete;
    ~JoinedPool() { secure_wipe(entries); }
};

using SelectedPools = std::array<std::u32string_view, 4>;

// The selected pools in their fixed order, an empty view for each class not selected.
SelectedPools selected_pools(const Classes& classes, std::u32string_view special_text)
{
    return {classes.up ? uppercase_letter : std::u32string_view(),
            classes.lo ? lower_case_letter : std::u32string_view(),
            classes.un ? number : std::u32string_view(),
            classes.sp ? special_text : std::u32string_view()};
}

std::size_t joined_size(const Classes& classes, std::u32string_view special_text)
{
    std::size_t size = 0;
    for (const std::u32string_view pool : selected_pools(classes, special_text)) {
        size += pool.size();
    }
    return size;
}

// The joined pool. Its memory is exactly its entries, so that wiping them leaves nothing of
// earlier use in the block either.
std::u32string join_pool(const Classes& classes, std::u32string_view special_text)
{
    std::u32string joined;
    joined.reserve(joined_size(classes, special_text));
    for (const std::u32string_view pool : selected_pools(classes, special_text)) {
        joined += pool;
    }
    return joined;
}

FirstRule rule_for(const Classes& classes)
{
    if (classes.count() == 1) {
        return FirstRule::None;
    }
    return classes.up || classes.lo ? FirstRule::LetterFirst : FirstRule::NotSpecialFirst;
}

DigitSet digits_in(std::u32string_view special_text)
{
    DigitSet present{};
    for (const char32_t c : special_text) {
        if (is_ascii_digit(c)) {
            present[c - U'0'] = true;
        }
    }
    return present;
}

// Entries the rule accepts as first character; the first position is uniform over the pool,
// so acceptable / pool size is the chance of one attempt.
std::size_t acceptable_first_entries(FirstRule rule, const Classes& classes,
                                     std::u32string_view special_text,
                                     const DigitSet& digits_in_special)
{
    std::size_t acceptable = 0;
    if (rule == FirstRule::LetterFirst) {
        acceptable = uppercase_letter.size() * std::size_t{classes.up} +
                     lower_case_letter.size() * std::size_t{classes.lo};
        if (classes.sp) {
            for (const char32_t c : special_text) {
                acceptable += is_ascii_letter(c) ? 1 : 0;
            }
        }
    } else {
        for (const bool present : digits_in_special) {
            acceptable += present ? 0 : entries_per_digit;
        }
    }
    return acceptable;
}

// Attempts needed so that (1 - acceptable/entries)^attempts < 2^-bits.
std::size_t attempts_for(std::size_t acceptable, std::size_t entries, double bits)
{
    if (acceptable >= entries) {
        return 1;
    }
    const double chance = static_cast<double>(acceptable) / static_cast<double>(entries);
    const double attempts = bits * std::numbers::ln2 / -std::log1p(-chance);
    // One more than the real-valued bound absorbs rounding in the logarithm.
    return static_cast<std::size_t>(std::ceil(attempts)) + 1;
}

// The pool doubled while it is shorter than the length.
std::size_t doubled_size(std::size_t entries, std::size_t length)
{
    std::size_t doubled = entries;
    while (doubled < length && doubled <= SIZE_MAX / 2) {
        doubled *= 2;
    }
    return doubled;
}

// Work of one attempt drawn in full, in the units of work_budget.
std::size_t attempt_work(std::size_t entries, std::size_t length)
{
    const bool sparse = doubled_size(entries, length) / 4 > length;
    return length * (sparse ? sparse_position_cost : 1) + attempt_overhead;
}

// Looks up the characters of a draw as its positions arrive, and keeps the draw only if
// accept_first takes its first character. Position p of the doubled pool is entry
// p mod entries, so the copies are never built.
template <typename AcceptFirst> class CharactersAt : public PositionSink
{
public:
    CharactersAt(std::u32string_view pool, std::size_t doubled, std::size_t length,
                 AcceptFirst accept_first)
        : pool(pool), doubled(doubled), length(length), accept_first(accept_first),
          modulo(doubled <= UINT32_MAX ? static_cast<std::uint32_t>(pool.size()) : 1)
    {
    }

    bool take_first(std::size_t position) override
    {
        const char32_t first = pool[position % pool.size()];
        if (!accept_first(first)) {
            return false;
        }
        text.reserve(length);
        text.push_back(first);
        return true;
    }

    void take_rest(std::span<const std::size_t> positions) override
    {
        const std::size_t done = text.size();
        // A run is short, so zeroing it first costs little: it is still in cache.
        text.resize(done + positions.size());
        char32_t* out = text.data() + done;
        if (doubled <= UINT32_MAX) {
            // A division per character would be most of the work of a long password.
            for (const std::size_t position : positions) {
                *out++ = pool[modulo.of(static_cast<std::uint32_t>(position))];
            }
        } else {
            for (const std::size_t position : positions) {
                *out++ = pool[position % pool.size()];
            }
        }
    }

    std::u32string text;

private:
    std::u32string_view pool;
    std::size_t doubled;
    std::size_t length;
    AcceptFirst accept_first;
    FastModulo modulo;
};

} // namespace

PasswordGenerator::PasswordGenerator(RandomSource& random) : random(random) {}

GenerationResult PasswordGenerator::generate(const GenerationOptions& options)
{
    const Classes classes{options.uppercase, options.lowercase, options.digits, options.special};
    if (!classes.up && !classes.lo && !classes.un) {
        if (classes.sp) {
            return {ResultKind::Refusal, std::u32string(refusal_text)};
        }
        return {};
    }
    const std::optional<std::size_t> length = parse_length(options.length_text);
    if (!length) {
        return {};
    }

    const FirstRule rule = rule_for(classes);
    if (rule == FirstRule::None) {
        const JoinedPool joined{join_pool(classes, options.special_text)};
        return {ResultKind::Password, draw_from_pool(joined.entries, *length)};
    }

    // Whether the request is taken on is known from the pools' sizes: a refused one never
    // copies a long special text.
    const DigitSet digits_in_special = digits_in(options.special_text);
    const std::size_t acceptable =
        acceptable_first_entries(rule, classes, options.special_text, digits_in_special);
    const std::size_t pool_size = joined_size(classes, options.special_text);
    if (acceptable == 0 || attempts_for(acceptable, pool_size, time_bound_bits) >
                               work_budget / attempt_work(pool_size, *length)) {
        return {};
    }
    // The pools do not change between attempts, so they are joined once per request.
    const JoinedPool joined{join_pool(classes, options.special_text)};
    const std::u32string& pool = joined.entries;
    // Whatever came from the special pool is in the special text; so is a digit of it.
    const auto not_special = [&digits_in_special](char32_t c) {
        return is_ascii_digit(c) && !digits_in_special[c - U'0'];
    };
    const std::size_t attempts = attempts_for(acceptable, pool.size(), cut_off_bits);
    for (std::size_t attempt = 0; attempt < attempts; ++attempt) {
        std::optional<std::u32string> pas = rule == FirstRule::LetterFirst
                                                ? draw_letter_first(pool, *length)
                                                : draw(pool, *length, not_special);
        if (pas) {
            return {ResultKind::Password, std::move(*pas)};
        }
    }
    return {};
}

std::u32string PasswordGenerator::draw_from_pool(std::u32string_view pool, std::size_t length)
{
    std::optional<std::u32string> pas = draw(pool, length, [](char32_t) { return true; });
    return pas ? std::move(*pas) : std::u32string();
}

std::optional<std::u32string> PasswordGenerator::draw_letter_first(std::u32string_view pool,
                                                                   std::size_t length)
{
    return draw(pool, length, is_ascii_letter);
}

template <typename AcceptFirst>
std::optional<std::u32string> PasswordGenerator::draw(std::u32string_view pool, std::size_t length,
                                                      AcceptFirst accept_first)
{
    if (pool.empty() || length == 0) {
        return std::nullopt;
    }
    const std::size_t doubled = doubled_size(pool.size(), length);
    CharactersAt<AcceptFirst> characters(pool, doubled, length, accept_first);
    if (!random.pick_positions(doubled, length, characters)) {
        return std::nullopt;
    }
    return std::move(characters.text);
}

} // namespace tovrelin
