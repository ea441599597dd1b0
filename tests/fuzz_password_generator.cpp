// libFuzzer target: arbitrary bytes become a request, and every result must fit it.
// Bytes 0-3 are the four flags (any value, nonzero selects); byte 4 chooses how the rest is
// read: even as UTF-8, odd as three-byte code points (so surrogates and values past U+10FFFF
// come too). The rest is the special text, a zero, then the length text.
#include "generator/length_text.h"
#include "generator/password_generator.h"
#include "generator/system_random_source.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tovrelin;

namespace {

// In raw mode three bytes make one code point, lowest byte first, so 31 00 00 becomes U+0031; one
// or two bytes left over at the end are dropped.
std::u32string decode(const std::uint8_t* data, std::size_t size, bool raw)
{
    if (!raw) {
        return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .toStdU32String();
    }
    std::u32string text;
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        text += static_cast<char32_t>(data[i] | (data[i + 1] << 8) | (data[i + 2] << 16));
    }
    return text;
}

// Aborts by itself instead of using assert, so the checks also hold in builds with NDEBUG;
// libFuzzer takes the abort as a crash and keeps the input.
void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

bool is_letter(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

bool is_digit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

} // namespace

// Settles the cases that need no draw first, then an unusable length, then a missing result; each
// returns early, so the last checks deal with passwords alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) {
        return 0;
    }
    GenerationOptions options;
    options.classes.uppercase = data[0] != 0;
    options.classes.lowercase = data[1] != 0;
    options.classes.digits = data[2] != 0;
    options.classes.special = data[3] != 0;
    const bool raw = (data[4] & 1) != 0;
    const std::uint8_t* rest = data + 5;
    const std::size_t rest_size = size - 5;
    std::size_t split = 0;
    // The search goes byte by byte in raw mode too: the first zero ends the special text, and
    // later zeros belong to the length text.
    while (split < rest_size && rest[split] != 0) {
        ++split;
    }
    options.special_text = decode(rest, split, raw);
    if (split < rest_size) {
        options.length_text = decode(rest + split + 1, rest_size - split - 1, raw);
    }

    static tovrelin::SystemRandomSource source;
    PasswordGenerator generator(source);
    const GenerationResult result = generator.generate(options);

    const bool up = options.classes.uppercase, lo = options.classes.lowercase,
               un = options.classes.digits, sp = options.classes.special;
    // Tested before the length is parsed: special alone must be refused, and no class at all must
    // give nothing, even when the length is unusable.
    if (!up && !lo && !un) {
        require(result.kind == (sp ? ResultKind::Refusal : ResultKind::NoResult), "kind, no draw");
        require(result.kind != ResultKind::Refusal || result.text == refusal_text, "refusal text");
        return 0;
    }
    const auto length = parse_length(options.length_text);
    if (!length) {
        require(result.kind == ResultKind::NoResult && result.text.empty(), "unusable length");
        return 0;
    }
    const int classes = int{up} + int{lo} + int{un} + int{sp};
    const std::u32string& special = options.special_text;
    if (result.kind == ResultKind::NoResult) {
        // Only a request that is too large, or whose first character can never be accepted.
        std::size_t acceptable = 0;
        if (up || lo) {
            acceptable = 26 * (std::size_t{up} + std::size_t{lo});
            for (const char32_t c : special) {
                acceptable += sp && is_letter(c) ? 1 : 0;
            }
        } else {
            for (char32_t d = U'0'; d <= U'9'; ++d) {
                acceptable += special.find(d) == std::u32string::npos ? 2 : 0;
            }
        }
        require(classes > 1, "one class always gives a password");
        require(acceptable == 0 || special.size() > 1000 || *length > 1000,
                "a small request gave no result");
        return 0;
    }
    require(result.kind == ResultKind::Password, "kind");
    require(result.text.size() == *length, "password length");
    for (const char32_t c : result.text) {
        // A character passes if one selected class holds it, so a letter typed into the special
        // text is allowed without its letter class.
        const bool allowed = (up && c >= U'A' && c <= U'Z') || (lo && c >= U'a' && c <= U'z') ||
                             (un && is_digit(c)) || (sp && special.find(c) != std::u32string::npos);
        require(allowed, "character from a pool not selected");
    }
    const char32_t first = result.text.front();
    // Either case will do, whichever pool it came from: uppercase with special "b" may start with
    // b. A single class has no rule for its first character.
    if (classes > 1 && (up || lo)) {
        require(is_letter(first), "letter first");
    } else if (classes > 1) {
        // Digits and special are the classes left here; with special "5", a 5 may not lead even if
        // the digit pool supplied it.
        require(is_digit(first) && special.find(first) == std::u32string::npos,
                "not special first");
    }
    return 0;
}
