// The circuit's own functions on a sample of their inputs against long double: within
// 1 ulp, the scalar and four-lane forms bit for bit the same, and the exact points the
// circuit relies on. vesk-maths-accuracy runs every input.

#include "schematic/CircuitMaths.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

namespace
{
using schematic::lanes::Float4;

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// The error of a single-precision result in units of the last place at the exact value.
double ulpsOff (float actual, long double exact)
{
    const long double magnitude = std::fabs (exact);
    int exponent = 0;
    std::frexp (magnitude, &exponent);
    const long double ulp = magnitude < FLT_MIN ? std::ldexp (1.0L, -149) : std::ldexp (1.0L, exponent - 24);
    return static_cast<double> (std::fabs (actual - exact) / ulp);
}

struct Case
{
    const char* name;
    float low, high;
    float (*scalar) (float);
    Float4 (*vector) (Float4);
    long double (*exact) (long double);
};

const Case cases[] = {
    { "tanh", -12.0f, 12.0f, [] (float x) { return schematic::maths::tanh (x); },
      [] (Float4 x) { return schematic::maths::tanh (x); }, [] (long double x) { return tanhl (x); } },
    { "exp", -103.0f, 88.0f, [] (float x) { return schematic::maths::exp (x); },
      [] (Float4 x) { return schematic::maths::exp (x); }, [] (long double x) { return expl (x); } },
    { "exp10", -44.0f, 38.0f, [] (float x) { return schematic::maths::exp10 (x); },
      [] (Float4 x) { return schematic::maths::exp10 (x); }, [] (long double x) { return powl (10.0L, x); } },
    { "log10", 1.0e-30f, 1.0e30f, [] (float x) { return schematic::maths::log10 (x); },
      [] (Float4 x) { return schematic::maths::log10 (x); }, [] (long double x) { return log10l (x); } },
    { "ldrPower", 0.0f, 1.0f, [] (float x) { return schematic::maths::ldrPower (x); },
      [] (Float4 x) { return schematic::maths::ldrPower (x); },
      [] (long double x) { return powl (x, static_cast<long double> (2.6f)); } },
};
} // namespace

TEST (CircuitMaths, sampledInputsWithinOneUlpAndTheSameInBothForms)
{
    std::mt19937 random (2026);
    for (const auto& c : cases)
    {
        // Uniform over the range and uniform over the bit patterns, for the small values.
        std::uniform_real_distribution<float> uniform (c.low, c.high);
        std::uniform_int_distribution<std::uint32_t> patterns (0u, 0x7f7fffffu);
        double largest = 0.0;
        for (int i = 0; i < 50000; ++i)
        {
            Float4 x;
            for (int lane = 0; lane < 4; ++lane)
            {
                float candidate = uniform (random);
                if (lane >= 2)
                {
                    const auto bits = patterns (random);
                    std::memcpy (&candidate, &bits, sizeof candidate);
                    candidate = std::fmin (std::fmax (candidate, c.low), c.high);
                }
                x[lane] = candidate;
            }
            const Float4 y = c.vector (x);
            for (int lane = 0; lane < 4; ++lane)
            {
                const float scalar = c.scalar (x[lane]);
                ASSERT_EQ (bitsOf (scalar), bitsOf (y[lane])) << c.name << " of " << x[lane];
                largest = std::max (largest, ulpsOff (scalar, c.exact (x[lane])));
            }
        }
        EXPECT_LT (largest, 1.0) << c.name;
    }
}

TEST (CircuitMaths, exactPointsTheCircuitReliesOn)
{
    using namespace schematic::maths;
    EXPECT_EQ (bitsOf (tanh (0.0f)), bitsOf (0.0f));
    EXPECT_EQ (bitsOf (tanh (-0.0f)), bitsOf (-0.0f));
    EXPECT_EQ (tanh (9.0f), 0.99999994f); // the float just below 1
    EXPECT_EQ (tanh (10.0f), 1.0f);
    EXPECT_EQ (tanh (-1.0e6f), -1.0f);
    EXPECT_EQ (exp (0.0f), 1.0f);
    EXPECT_EQ (exp (-200.0f), 0.0f);
    EXPECT_EQ (exp (100.0f), HUGE_VALF);
    EXPECT_EQ (exp10 (0.0f), 1.0f);
    EXPECT_EQ (exp10 (1.0f), 10.0f);
    EXPECT_EQ (exp10 (2.0f), 100.0f);
    EXPECT_EQ (log10 (1.0f), 0.0f);
    EXPECT_EQ (log10 (10.0f), 1.0f);
    EXPECT_EQ (log10 (0.0f), -HUGE_VALF);
    EXPECT_EQ (log10 (HUGE_VALF), HUGE_VALF);
    EXPECT_TRUE (std::isnan (log10 (-1.0f)));
    EXPECT_TRUE (std::isnan (log10 (Float4 { NAN, -2.0f, 1.0f, 0.0f })[0]));
    EXPECT_TRUE (std::isnan (log10 (Float4 { NAN, -2.0f, 1.0f, 0.0f })[1]));
    EXPECT_EQ (ldrPower (0.0f), 0.0f);
    EXPECT_EQ (ldrPower (1.0f), 1.0f);
    EXPECT_TRUE (std::isnan (tanh (NAN)));
    EXPECT_TRUE (std::isnan (exp (NAN)));
}

// The gain-reduction meter takes the logarithm of the smallest gain only, which gives the
// largest reduction when log10 never falls as its input rises.
TEST (CircuitMaths, log10NeverFallsOverSuccessiveInputs)
{
    for (const float start : { 0.0286f, 0.5f, 0.9999f, 1.0e-20f })
    {
        float x = start;
        float previous = schematic::maths::log10 (x);
        for (int i = 0; i < 200000; ++i)
        {
            x = std::nextafter (x, 2.0f);
            const float value = schematic::maths::log10 (x);
            ASSERT_GE (value, previous) << x;
            previous = value;
        }
    }
}
