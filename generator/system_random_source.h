#pragma once

#include "random_source.h"
#include "system_words.h"
#include "uniform_draws.h"

namespace tovrelin {

// The run's real source: distinct positions drawn from the operating system's generator.
class SystemRandomSource final : public RandomSource
{
public:
    SystemRandomSource() = default;

    using RandomSource::pick_positions;
    bool pick_positions(std::size_t pool_size, std::size_t count, PositionSink& sink) override;

private:
    SystemWords words;
    UniformDraws draws{words};
};

} // namespace tovrelin
