// The path of one request:
//   generate()         the classes (special alone is refused), the length text, the rule for the
//                      first character, and whether the request is admitted (attempt_budget)
//   join_pool()        the selected pools in the window's order, one string
//   draw()             one attempt: pick_positions on the RandomSource, over the pool doubled
//                      until it is at least as long as the password (doubled_pool.h)
//   PasswordFromPositions  turns each position into its character as it arrives; refuses
//                      the attempt at its first character if the rule does not take it
// The system's RandomSource draws the positions by a partial shuffle (distinct_positions.cpp)
// of exact uniform integers (uniform_draws.h) from the operating system's words
// (system_words.cpp).
#include "password_generator.h"

#include "attempt_budget.h"
#include "doubled_pool.h"
#include "length_text.h"
#include "position_sink.h"
#include "process/secure_wipe.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace tovrelin {

namespace {

// The system's own pools; the special pool is the special-character text as it stands.
constexpr std::u32string_view uppercase_pool = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::u32string_view lowercase_pool = U"abcdefghijklmnopqrstuvwxyz";
// Each digit twice: the digits pool has 20 entries, so a digit weighs twice a letter.
constexpr std::u32string_view digits_pool = U"0123456789"
                                            U"0123456789";

constexpr std::size_t entries_per_digit = digits_pool.size() / 10;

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
SelectedPools selected_pools(const CharacterClasses& classes, std::u32string_view special_text)
{
    return {classes.uppercase ? uppercase_pool : std::u32string_view(),
            classes.lowercase ? lowercase_pool : std::u32string_view(),
            classes.digits ? digits_pool : std::u32string_view(),
            classes.special ? special_text : std::u32string_view()};
}

std::size_t joined_size(const CharacterClasses& classes, std::u32string_view special_text)
{
    std::size_t size = 0;
    for (const std::u32string_view pool : selected_pools(classes, special_text)) {
        size += pool.size();
    }
    return size;
}

// The joined pool. Its memory is exactly its entries, so that wiping them leaves nothing of
// earlier use in the block either.
std::u32string join_pool(const CharacterClasses& classes, std::u32string_view special_text)
{
    std::u32string joined;
    joined.reserve(joined_size(classes, special_text));
    for (const std::u32string_view pool : selected_pools(classes, special_text)) {
        joined += pool;
    }
    return joined;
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

// What the first character must be: anything with one class; a letter where letters are
// selected among others; otherwise (digits and special characters) a digit that the special
// text does not hold (whatever came from the special pool is in the special text).
class FirstCharacterRule
{
public:
    FirstCharacterRule(const CharacterClasses& classes, std::u32string_view special_text)
        : classes(classes), special_text(special_text),
          kind(classes.count() == 1                     ? Kind::Any
               : classes.uppercase || classes.lowercase ? Kind::Letter
                                                        : Kind::NotSpecialDigit)
    {
        // Only that rule looks at the special text's digits: a long text is read once less.
        if (kind == Kind::NotSpecialDigit) {
            digits_in_special = digits_in(special_text);
        }
    }

    bool accepts(char32_t c) const
    {
        switch (kind) {
        case Kind::Any:
            return true;
        case Kind::Letter:
            return is_ascii_letter(c);
        case Kind::NotSpecialDigit:
            break;
        }
        return is_ascii_digit(c) && !digits_in_special[c - U'0'];
    }

    // Entries of the joined pool of pool_size the rule accepts; the first position is uniform
    // over the pool, so acceptable / pool size is the chance of one attempt.
    std::size_t acceptable_entries(std::size_t pool_size) const
    {
        std::size_t acceptable = 0;
        switch (kind) {
        case Kind::Any:
            return pool_size;
        case Kind::Letter:
            acceptable = uppercase_pool.size() * std::size_t{classes.uppercase} +
                         lowercase_pool.size() * std::size_t{classes.lowercase};
            if (classes.special) {
                for (const char32_t c : special_text) {
                    acceptable += is_ascii_letter(c) ? 1 : 0;
                }
            }
            return acceptable;
        case Kind::NotSpecialDigit:
            break;
        }
        for (const bool present : digits_in_special) {
            acceptable += present ? 0 : entries_per_digit;
        }
        return acceptable;
    }

private:
    enum class Kind
    {
        Any,
        Letter,
        NotSpecialDigit
    };

    CharacterClasses classes;
    std::u32string_view special_text;
    Kind kind;
    DigitSet digits_in_special{};
};

// Looks up the characters of a draw as its positions arrive, and keeps the draw only if the
// rule takes its first character. Position p of the doubled pool is entry p mod entries, so
// the copies are never built.
class PasswordFromPositions : public PositionSink
{
public:
    PasswordFromPositions(std::u32string_view pool, std::size_t length,
                          const FirstCharacterRule& rule)
        : pool(pool), length(length), rule(rule)
    {
    }

    bool take_first(std::size_t position) override
    {
        const char32_t first = pool[position % pool.size()];
        if (!rule.accepts(first)) {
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
        for (const std::size_t position : positions) {
            *out++ = pool[position % pool.size()];
        }
    }

    std::u32string text;

private:
    std::u32string_view pool;
    std::size_t length;
    const FirstCharacterRule& rule;
};

// One attempt, one call of pick_positions: length characters without replacement from the
// doubled pool, or nothing when the rule refuses the first.
std::optional<std::u32string> draw(RandomSource& random, std::u32string_view pool,
                                   std::size_t length, const FirstCharacterRule& rule)
{
    PasswordFromPositions password(pool, length, rule);
    if (!random.pick_positions(doubled_size(pool.size(), length), length, password)) {
        return std::nullopt;
    }
    return std::move(password.text);
}

} // namespace

PasswordGenerator::PasswordGenerator(RandomSource& random) : random(random) {}

GenerationResult PasswordGenerator::generate(const GenerationOptions& options)
{
    const CharacterClasses& classes = options.classes;
    if (!classes.uppercase && !classes.lowercase && !classes.digits) {
        if (classes.special) {
            return {ResultKind::Refusal, std::u32string(refusal_text)};
        }
        return {};
    }
    const std::optional<std::size_t> length = parse_length(options.length_text);
    if (!length) {
        return {};
    }

    // Whether the request is admitted is known from the pools' sizes: a refused one never
    // copies a long special text.
    const FirstCharacterRule rule(classes, options.special_text);
    const std::size_t pool_size = joined_size(classes, options.special_text);
    const std::size_t acceptable = rule.acceptable_entries(pool_size);
    if (!attempt_budget::admits(acceptable, pool_size, *length)) {
        return {};
    }
    // The pools do not change between attempts, so they are joined once per request.
    const JoinedPool joined{join_pool(classes, options.special_text)};
    const std::size_t attempts = attempt_budget::attempts(acceptable, pool_size);
    for (std::size_t attempt = 0; attempt < attempts; ++attempt) {
        if (std::optional<std::u32string> password = draw(random, joined.entries, *length, rule)) {
            return {ResultKind::Password, std::move(*password)};
        }
    }
    return {};
}

} // namespace tovrelin
