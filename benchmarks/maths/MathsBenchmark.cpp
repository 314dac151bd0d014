// The circuit's functions against the C library's over the inputs the circuit gives them:
// 1024 values per iteration, the scalar form one call per value, the vector form four at a
// time. Reported as ns per value.
//
//   vesk-maths-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "schematic/CircuitMaths.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// A multiple of four: overLanes steps by four and reads up to index i + 3 with no tail loop, so
// any other count would read past the inputs.
constexpr size_t numValues = 1024;

// A closed interval of inputs; low must not exceed high, as uniform_real_distribution requires.
struct Inputs
{
    float low, high;
};

// Fixed seed: every benchmark over the same range gets the same values, so the library, scalar and
// lanes forms are timed on identical inputs, and runs repeat exactly. The values are drawn once,
// before any timing.
std::vector<float> makeInputs (Inputs range)
{
    std::vector<float> values (numValues);
    std::mt19937 random (84);
    std::uniform_real_distribution<float> uniform (range.low, range.high);
    for (auto& value : values)
        value = uniform (random);
    return values;
}

// One call per value; storing into outputs and passing them to DoNotOptimize and ClobberMemory
// keeps the results from being dropped as unused.
template <typename Function>
void overValues (benchmark::State& state, Inputs range, Function function)
{
    const auto inputs = makeInputs (range);
    std::vector<float> outputs (numValues);
    for (auto _ : state)
    {
        for (size_t i = 0; i < numValues; ++i)
            outputs[i] = function (inputs[i]);
        benchmark::DoNotOptimize (outputs.data());
        benchmark::ClobberMemory();
    }
    // The counter holds values processed; kIsRate divides it by the elapsed time and kInvert flips
    // it into time per value. For example, 10000 iterations of 1024 values in 0.02 s give 512
    // million values a second, inverted to about 1.95e-9 s, shown as roughly 1.95 ns.
    state.counters["ns_per_value"] = benchmark::Counter (static_cast<double> (state.iterations()) * numValues,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Packs four neighbouring inputs into a Float4 and writes the four lanes back to the same output
// array, so both forms do the same loads and stores around the call. The counter still counts
// values, not calls, so its figures compare directly with overValues.
template <typename Function>
void overLanes (benchmark::State& state, Inputs range, Function function)
{
    using schematic::lanes::Float4;
    const auto inputs = makeInputs (range);
    std::vector<float> outputs (numValues);
    for (auto _ : state)
    {
        for (size_t i = 0; i < numValues; i += 4)
        {
            const Float4 x { inputs[i], inputs[i + 1], inputs[i + 2], inputs[i + 3] };
            const Float4 y = function (x);
            for (size_t lane = 0; lane < 4; ++lane)
                outputs[i + lane] = y[lane];
        }
        benchmark::DoNotOptimize (outputs.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_value"] = benchmark::Counter (static_cast<double> (state.iterations()) * numValues,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The ranges the circuit uses: amplifier arguments, time constants, trims, divider gains, LDR darkness.
constexpr Inputs tanhRange { -3.0f, 3.0f };
constexpr Inputs expRange { -0.01f, 0.0f };
constexpr Inputs exp10Range { -1.5f, 1.5f };
// Starts above zero, so every input has a finite logarithm.
constexpr Inputs log10Range { 0.0287f, 1.0f };
// Includes zero, where pow with a positive exponent returns zero.
constexpr Inputs powerRange { 0.0f, 1.0f };

using schematic::lanes::Float4;
// Each function gets three entries over one range: the C library, the circuit's scalar form and
// its four-lane form.
void tanhLibrary (benchmark::State& s) { overValues (s, tanhRange, [] (float x) { return std::tanh (x); }); }
void tanhScalar (benchmark::State& s) { overValues (s, tanhRange, [] (float x) { return schematic::maths::tanh (x); }); }
void tanhLanes (benchmark::State& s) { overLanes (s, tanhRange, [] (Float4 x) { return schematic::maths::tanh (x); }); }
void expLibrary (benchmark::State& s) { overValues (s, expRange, [] (float x) { return std::exp (x); }); }
void expScalar (benchmark::State& s) { overValues (s, expRange, [] (float x) { return schematic::maths::exp (x); }); }
void expLanes (benchmark::State& s) { overLanes (s, expRange, [] (Float4 x) { return schematic::maths::exp (x); }); }
// Standard C++ has no float exp10, so pow with base ten is the library side.
void exp10Library (benchmark::State& s) { overValues (s, exp10Range, [] (float x) { return std::pow (10.0f, x); }); }
void exp10Scalar (benchmark::State& s) { overValues (s, exp10Range, [] (float x) { return schematic::maths::exp10 (x); }); }
void exp10Lanes (benchmark::State& s) { overLanes (s, exp10Range, [] (Float4 x) { return schematic::maths::exp10 (x); }); }
void log10Library (benchmark::State& s) { overValues (s, log10Range, [] (float x) { return std::log10 (x); }); }
void log10Scalar (benchmark::State& s) { overValues (s, log10Range, [] (float x) { return schematic::maths::log10 (x); }); }
void log10Lanes (benchmark::State& s) { overLanes (s, log10Range, [] (Float4 x) { return schematic::maths::log10 (x); }); }
// The library side raises to the fixed exponent 2.6, timed against ldrPower over the same inputs.
void powerLibrary (benchmark::State& s) { overValues (s, powerRange, [] (float x) { return std::pow (x, 2.6f); }); }
void powerScalar (benchmark::State& s) { overValues (s, powerRange, [] (float x) { return schematic::maths::ldrPower (x); }); }
void powerLanes (benchmark::State& s) { overLanes (s, powerRange, [] (Float4 x) { return schematic::maths::ldrPower (x); }); }
} // namespace

// Reported in registration order, so each function's three forms appear together.
BENCHMARK (tanhLibrary);
BENCHMARK (tanhScalar);
BENCHMARK (tanhLanes);
BENCHMARK (expLibrary);
BENCHMARK (expScalar);
BENCHMARK (expLanes);
BENCHMARK (exp10Library);
BENCHMARK (exp10Scalar);
BENCHMARK (exp10Lanes);
BENCHMARK (log10Library);
BENCHMARK (log10Scalar);
BENCHMARK (log10Lanes);
BENCHMARK (powerLibrary);
BENCHMARK (powerScalar);
BENCHMARK (powerLanes);

BENCHMARK_MAIN();
