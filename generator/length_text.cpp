#include "length_text.h"

#include <algorithm>
#include <iterator>

namespace tovrelin {

namespace {

// The Unicode White_Space property, the ideographic and no-break spaces among it.
bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The zero of every run of ten decimal digits (category Nd) of Unicode 15.1, the version of
// Qt 6.8; tools/decimal_digit_zeros.py makes the list. A table of its own keeps the generator,
// and a process that only generates, free of Qt.
constexpr char32_t decimal_digit_zeros[] = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,
    0xC66,   0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,
    0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,
    0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066,
    0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0,
    0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8,
    0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0,
};

// The value of a decimal digit of any script, or -1.
int digit_value(char32_t c)
{
    const auto* after =
        std::upper_bound(std::begin(decimal_digit_zeros), std::end(decimal_digit_zeros), c);
    if (after == std::begin(decimal_digit_zeros) || c - after[-1] > 9) {
        return -1;
    }
    return static_cast<int>(c - after[-1]);
}

} // namespace

std::optional<std::size_t> parse_length(std::u32string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_white_space(text[begin])) {
        ++begin;
    }
    while (end > begin && is_white_space(text[end - 1])) {
        --end;
    }

    bool negative = false;
    if (begin < end && (text[begin] == U'+' || text[begin] == U'-')) {
        negative = text[begin] == U'-';
        ++begin;
    }
    if (begin == end) {
        return std::nullopt;
    }

    // Saturates just above the bound, so any number of digits is read without overflow.
    std::size_t value = 0;
    bool after_digit = false;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] == U'_') {
            if (!after_digit || i + 1 == end) {
                return std::nullopt;
            }
            after_digit = false;
            continue;
        }
        const int digit = digit_value(text[i]);
        if (digit < 0) {
            return std::nullopt;
        }
        value = std::min(value * 10 + static_cast<std::size_t>(digit), max_length + 1);
        after_digit = true;
    }

    if (negative || value < 1 || value > max_length) {
        return std::nullopt;
    }
    return value;
}

} // namespace tovrelin
