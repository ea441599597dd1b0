#include "length_text.h"

#include <QChar>

#include <algorithm>

namespace tovrelin {

namespace {

// The Unicode White_Space property, the ideographic and no-break spaces among it.
bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The value of a decimal digit (category Nd) of any script, or -1.
int digit_value(char32_t c)
{
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    if (c > QChar::LastValidCodePoint || QChar::category(c) != QChar::Number_DecimalDigit) {
        return -1;
    }
    return QChar::digitValue(c);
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
