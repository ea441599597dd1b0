#pragma once

#include "generator/random_source.h"

#include <cstddef>
#include <deque>
#include <numeric>
#include <utility>
#include <vector>

// Hands out scripted draws in order, then the identity draw 0, 1, 2, ...; records every call.
class ScriptedRandomSource : public tovrelin::RandomSource
{
public:
    struct Call
    {
        std::size_t pool_size;
        std::size_t count;
    };

    void script(std::vector<std::size_t> positions) { draws.push_back(std::move(positions)); }

    std::vector<std::size_t> pick_positions(std::size_t pool_size, std::size_t count) override
    {
        calls.push_back({pool_size, count});
        if (!draws.empty()) {
            std::vector<std::size_t> next = std::move(draws.front());
            draws.pop_front();
            return next;
        }
        std::vector<std::size_t> identity(count);
        std::iota(identity.begin(), identity.end(), std::size_t{0});
        return identity;
    }

    std::vector<Call> calls;

private:
    std::deque<std::vector<std::size_t>> draws;
};
