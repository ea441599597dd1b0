#pragma once

#include "generator/random_source.h"

#include <cstddef>
#include <vector>

// Draws from the real source and counts the calls, so that a test can count requests.
class CountingRandomSource : public tovrelin::RandomSource
{
public:
    std::vector<std::size_t> pick_positions(std::size_t pool_size, std::size_t count) override
    {
        ++calls;
        return RandomSource::pick_positions(pool_size, count);
    }
    int calls = 0;
};
