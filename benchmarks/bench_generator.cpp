#include "password_generator.h"
#include "random_source.h"

#include <benchmark/benchmark.h>

#include <string>

using tovrelin::GenerationOptions;
using tovrelin::PasswordGenerator;
using tovrelin::RandomSource;

namespace {

const std::u32string default_special = U"!\"#$%&()*/+,-.:;?<=>?@[\\]^_`{|}~";

void run_requests(benchmark::State& state, const GenerationOptions& options)
{
    RandomSource source;
    PasswordGenerator generator(source);
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator.generate(options));
    }
}

// What the window asks for at start-up: uppercase, lowercase and digits, length 8.
void start_up_request(benchmark::State& state)
{
    run_requests(state, {1, 1, 1, 0, default_special, U"8"});
}

void all_classes_length_1000000(benchmark::State& state)
{
    run_requests(state, {1, 1, 1, 1, default_special, U"1000000"});
}

// Uppercase and 100,000 special characters, no letter among them: about 3,800 attempts.
void rare_letters_in_long_special_text(benchmark::State& state)
{
    run_requests(state, {1, 0, 0, 1, std::u32string(100000, U'#'), U"8"});
}

void pick_positions_half_of_2_21(benchmark::State& state)
{
    RandomSource source;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.pick_positions(std::size_t{1} << 21, std::size_t{1} << 20));
    }
}

} // namespace

BENCHMARK(start_up_request);
BENCHMARK(all_classes_length_1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(rare_letters_in_long_special_text)->Unit(benchmark::kMillisecond);
BENCHMARK(pick_positions_half_of_2_21)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
