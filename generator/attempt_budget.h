#pragma once

#include <cstddef>

// How long a request with a first-character rule may try. Each attempt draws a whole password
// and is kept only if its first character passes the rule, so the attempts a request needs
// follow from the share of the pool the rule accepts.
namespace tovrelin::attempt_budget {

// Whether a request is admitted at all: its work stays within the budget in all but one case
// in 2^16, so that no request keeps the window busy for long. acceptable of the pool's entries
// pass the rule.
bool admits(std::size_t acceptable, std::size_t entries, std::size_t length);

// Attempts before a request gives up: a request that would have succeeded is cut off with a
// chance below 2^-40.
std::size_t attempts(std::size_t acceptable, std::size_t entries);

} // namespace tovrelin::attempt_budget
