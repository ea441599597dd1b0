#pragma once

#include "generator/system_random_source.h"

#include <cstddef>

// Draws from the real source and counts the calls, so that a test can count requests.
class CountingRandomSource : public tovrelin::RandomSource
{
public:
    using RandomSource::pick_positions;

    bool pick_positions(std::size_t pool_size, std::size_t count,
                        tovrelin::PositionSink& sink) override
    {
        ++calls;
        return real.pick_positions(pool_size, count, sink);
    }
    int calls = 0;

private:
    tovrelin::SystemRandomSource real;
};
