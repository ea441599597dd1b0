/*
 * Lets a test decide what each draw yields and see afterwards what was asked for. Position lists
 * queued with script() are used up one per call, and a call is noted in `calls` before its outcome
 * is known, so failed draws are counted too.
 */
#pragma once

#include "generator/random_source.h"

#include <cstddef>
#include <deque>
#include <numeric>
#include <span>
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

    using RandomSource::pick_positions;

    bool pick_positions(std::size_t pool_size, std::size_t count,
                        tovrelin::PositionSink& sink) override
    {
        calls.push_back({pool_size, count});
        std::vector<std::size_t> next(count);
        if (!draws.empty()) {
            next = std::move(draws.front());
            draws.pop_front();
        } else {
            std::iota(next.begin(), next.end(), std::size_t{0});
        }
        // A declined first position ends the call: the rest is withheld, yet the scripted list is
        // already used up.
        if (next.empty() || !sink.take_first(next.front())) {
            return false;
        }
        sink.take_rest(std::span<const std::size_t>(next).subspan(1));
        return true;
    }

    std::vector<Call> calls;

private:
    std::deque<std::vector<std::size_t>> draws;
};
