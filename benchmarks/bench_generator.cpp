#include "generator/password_generator.h"
#include "generator/system_random_source.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <span>
#include <string>

using tovrelin::GenerationOptions;
using tovrelin::PasswordGenerator;
using tovrelin::PositionSink;
using tovrelin::RandomSource;
using tovrelin::ResultKind;
using tovrelin::SystemRandomSource;

namespace {

const std::u32string default_special(tovrelin::initial_special_text);

void run_requests(benchmark::State& state, const GenerationOptions& options)
{
    SystemRandomSource source;
    PasswordGenerator generator(source);
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator.generate(options));
    }
}

// What the window asks for at start-up: uppercase, lowercase and digits, length 8.
void start_up_request(benchmark::State& state)
{
    run_requests(state, {{true, true, true, false}, default_special, U"8"});
}

void all_classes_length_1000000(benchmark::State& state)
{
    run_requests(state, {{true, true, true, true}, default_special, U"1000000"});
}

// Uppercase and 100,000 special characters, no letter among them: about 3,800 attempts.
void rare_letters_in_long_special_text(benchmark::State& state)
{
    run_requests(state, {{true, false, false, true}, std::u32string(100000, U'#'), U"8"});
}

void pick_positions_half_of_2_21(benchmark::State& state)
{
    SystemRandomSource source;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.pick_positions(std::size_t{1} << 21, std::size_t{1} << 20));
    }
}

// Draws as the real source does, then makes every request take exactly `attempts` attempts:
// all but the last start on pool entry 26, which none of the requests below accepts first,
// and the last on entry 0, which all of them accept.
class UnluckySource : public RandomSource
{
public:
    explicit UnluckySource(std::size_t attempts) : attempts(attempts) {}

    bool pick_positions(std::size_t pool_size, std::size_t count, PositionSink& sink) override
    {
        Unlucky unlucky(sink, ++calls % attempts == 0 ? 0 : 26);
        return real.pick_positions(pool_size, count, unlucky);
    }

private:
    // Passes the draw on with its first position replaced.
    class Unlucky : public PositionSink
    {
    public:
        Unlucky(PositionSink& sink, std::size_t first) : sink(sink), first(first) {}
        bool take_first(std::size_t) override { return sink.take_first(first); }
        void take_rest(std::span<const std::size_t> positions) override
        {
            sink.take_rest(positions);
        }

    private:
        PositionSink& sink;
        std::size_t first;
    };

    SystemRandomSource real;
    std::size_t attempts;
    std::size_t calls = 0;
};

// A request's time when it needs as many attempts as the generator's time bound allows for:
// a request runs this long or longer once in 2^16. acceptable / entries is its chance of one
// attempt.
void at_the_time_bound(benchmark::State& state, const GenerationOptions& options, double acceptable,
                       double entries)
{
    const double attempts =
        std::ceil(16 * std::numbers::ln2 / -std::log1p(-acceptable / entries)) + 1;
    UnluckySource source(static_cast<std::size_t>(attempts));
    PasswordGenerator generator(source);
    for (auto _ : state) {
        const auto result = generator.generate(options);
        if (result.kind != ResultKind::Password) {
            state.SkipWithError(result.kind == ResultKind::NoResult ? "no result" : "refusal");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["attempts"] = attempts;
}

const std::u32string cjk_100000(100000, U'汉');
const std::u32string nine_digits_in_10000 = U"123456789" + std::u32string(9991, U'#');
const std::u32string hash_1000000(1000000, U'#');

} // namespace

BENCHMARK(start_up_request);
BENCHMARK(all_classes_length_1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(rare_letters_in_long_special_text)->Unit(benchmark::kMillisecond);
BENCHMARK(pick_positions_half_of_2_21)->Unit(benchmark::kMillisecond);

// The worst requests the generator takes on, each at the longest length it honours, with its
// acceptable and total pool entries.
struct WorstRequest
{
    const char* name;
    GenerationOptions options;
    double acceptable;
    double entries;
};

int main(int argc, char** argv)
{
    const WorstRequest worst[] = {
        // Dense draws: the usual special text, a million long.
        {"upper_digits_special_1000000",
         {{true, false, true, true}, default_special, U"1000000"},
         26,
         78},
        {"digits_special_1000000",
         {{false, false, true, true}, default_special, U"1000000"},
         20,
         52},
        // Sparse draws from 100,000 CJK characters and from a million '#'.
        {"upper_cjk_100000_length_319",
         {{true, false, false, true}, cjk_100000, U"319"},
         26,
         100026},
        {"upper_hash_1000000_length_3",
         {{true, false, false, true}, hash_1000000, U"3"},
         26,
         1000026},
        // Few acceptable entries: one digit of ten is missing from a special text of 10,000.
        {"digits_nine_in_10000_length_237",
         {{false, false, true, true}, nine_digits_in_10000, U"237"},
         2,
         10020},
    };
    for (const WorstRequest& request : worst) {
        benchmark::RegisterBenchmark((std::string("at_the_time_bound/") + request.name).c_str(),
                                     [request](benchmark::State& state) {
                                         at_the_time_bound(state, request.options,
                                                           request.acceptable, request.entries);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
