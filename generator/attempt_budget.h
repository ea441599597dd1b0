#pragma once

#include <cstddef>
#include <cstdint>

// How long a request with a first-character rule may try. Each attempt draws a whole password
// and is kept only if its first character passes the rule, so the attempts a request needs
// follow from the share of the pool the rule accepts.
namespace tovrelin::attempt_budget {

// The pool doubled while it is shorter than the length: the positions a draw is made from.
// Inline: every attempt of a draw asks, and a refused attempt costs little else.
inline std::size_t doubled_size(std::size_t entries, std::size_t length)
{
    std::size_t doubled = entries;
    while (doubled < length && doubled <= SIZE_MAX / 2) {
        doubled *= 2;
    }
    return doubled;
}

// Whether a request is taken on at all: its work stays within the budget in all but one case
// in 2^16, so that no request keeps the window busy for long. acceptable of the pool's entries
// pass the rule.
bool takes_on(std::size_t acceptable, std::size_t entries, std::size_t length);

// Attempts before a request gives up: a request that would have succeeded is cut off with a
// chance below 2^-40.
std::size_t attempts(std::size_t acceptable, std::size_t entries);

} // namespace tovrelin::attempt_budget
