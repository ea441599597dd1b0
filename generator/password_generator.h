#pragma once

#include "random_source.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tovrelin {

// The selected character classes, in the window's order.
struct CharacterClasses
{
    bool uppercase = false;
    bool lowercase = false;
    bool digits = false;
    bool special = false;

    int count() const { return int{uppercase} + int{lowercase} + int{digits} + int{special}; }
};

// One request, as the window holds it at that moment; nothing trimmed or converted.
struct GenerationOptions
{
    CharacterClasses classes;
    std::u32string special_text;
    std::u32string length_text;
};

enum class ResultKind
{
    Password,
    Refusal,
    NoResult
};

struct GenerationResult
{
    ResultKind kind = ResultKind::NoResult;
    std::u32string text;
};

// The special-character text that the window starts with: 32 characters, '?' twice.
inline constexpr std::u32string_view initial_special_text = U"!\"#$%&()*/+,-.:;?<=>?@[\\]^_`{|}~";

// Shown instead of a password when special characters alone are selected.
inline constexpr std::u32string_view refusal_text = U"别逗，哪有只用特殊符号做密码的...";

class PasswordGenerator
{
public:
    explicit PasswordGenerator(RandomSource& random);

    // Never throws: every outcome, an unusable length included, is a result.
    GenerationResult generate(const GenerationOptions& options);

private:
    RandomSource& random;
};

} // namespace tovrelin
