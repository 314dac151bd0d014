// The host-rate passes in vector lanes against their scalar definitions: every value class
// the bound treats apart, at every position of a run (the four-lane body and the tail).

#include "engine/InputBounds.h"
#include "engine/SamplePasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Compares bit patterns rather than values: == would treat 0.0 and -0.0 as equal and never match a
// NaN, while this demands the same sign and NaN bits.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

// Each class the bound tells apart, and its edges.
const float specialValues[] = {
    0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
    -1.0e-40f, std::numeric_limits<float>::min(), -std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(), 65536.0f, -65536.0f, 65536.01f, -70000.0f, 0.5f, -0.25f, 1.0e-30f,
};

// Runs of every length up to 11 with the special values spread over them, then random programme.
std::vector<std::vector<float>> everyRun()
{
    // Lengths 0 to 11, six runs each, 72 in all; next carries on across runs, so successive runs
    // start at different places in the 19 special values.
    std::vector<std::vector<float>> runs;
    size_t next = 0;
    for (size_t length = 0; length <= 11; ++length)
        for (int shift = 0; shift < 6; ++shift)
        {
            std::vector<float> run (length);
            for (auto& x : run)
                x = specialValues[next++ % std::size (specialValues)];
            runs.push_back (run);
        }
    // The fixed seed keeps the long run the same on every pass; 1001 values are 250 four-lane
    // groups plus a tail of one.
    std::minstd_rand random (5);
    std::uniform_real_distribution<float> unit (-2.0f, 2.0f);
    std::vector<float> programme (1001);
    for (auto& x : programme)
        x = unit (random);
    runs.push_back (programme);
    return runs;
}
} // namespace

TEST (SamplePasses, boundAndPeaksGiveTheScalarDefinitionsBits)
{
    for (const auto& run : everyRun())
    {
        auto bounded = run;
        // boundInPlace bounds the copy and returns a peak; each bounded sample must carry the same
        // bits as the scalar boundedSample of the original.
        const float peak = samplePasses::boundInPlace (bounded.data(), bounded.size());
        for (size_t i = 0; i < run.size(); ++i)
            ASSERT_TRUE (sameBits (bounded[i], inputBounds::boundedSample (run[i]))) << run[i] << " at " << i << " of " << run.size();

        // The expected peak comes from the unbounded run, and both the peak returned by
        // boundInPlace and samplePasses::boundedPeak must match it bit for bit.
        const float expectedPeak = inputBounds::boundedPeak (run.data(), static_cast<int> (run.size()));
        EXPECT_TRUE (sameBits (peak, expectedPeak)) << run.size();
        EXPECT_TRUE (sameBits (samplePasses::boundedPeak (run.data(), run.size()), expectedPeak)) << run.size();
    }
}

TEST (SamplePasses, blendsGiveTheMixersBitsAndTheOutputPeak)
{
    std::minstd_rand random (9);
    std::uniform_real_distribution<float> unit (-1.5f, 1.5f), gain (0.0f, 1.0f);
    // 0 is empty, 1 and 3 are tails only, 4 is one exact group, 7 is a group and a tail of 3, and
    // 64 and 513 are long runs with tails of 0 and 1.
    for (size_t length : { 0, 1, 3, 4, 7, 64, 513 })
    {
        std::vector<float> wet (length), dry (length), wetGains (length), dryGains (length);
        for (size_t i = 0; i < length; ++i)
        {
            wet[i] = unit (random);
            dry[i] = unit (random);
            wetGains[i] = gain (random);
            dryGains[i] = 1.0f - wetGains[i];
        }

        // As the mixer does it: wet times its gain, dry times its own, then the sum.
        std::vector<float> ramped (length), held (length);
        for (size_t i = 0; i < length; ++i)
        {
            // The reference keeps the mixer's order of two products and then the sum, since
            // another order or a fused multiply-add could round differently.
            ramped[i] = wet[i] * wetGains[i] + dry[i] * dryGains[i];
            held[i] = wet[i] * 0.3f + dry[i] * 0.7f;
        }

        // Both passes write their result into the first buffer, so each gets its own copy of wet.
        auto actualRamped = wet, actualHeld = wet;
        const float rampedPeak = samplePasses::mixWithRamps (actualRamped.data(), dry.data(), wetGains.data(), dryGains.data(), length);
        const float heldPeak = samplePasses::mixAtGains (actualHeld.data(), dry.data(), 0.3f, 0.7f, length);
        for (size_t i = 0; i < length; ++i)
        {
            ASSERT_TRUE (sameBits (actualRamped[i], ramped[i])) << i << " of " << length;
            ASSERT_TRUE (sameBits (actualHeld[i], held[i])) << i << " of " << length;
        }
        // The peak each pass returns must equal boundedPeak of the reference mix.
        EXPECT_TRUE (sameBits (rampedPeak, inputBounds::boundedPeak (ramped.data(), static_cast<int> (length))));
        EXPECT_TRUE (sameBits (heldPeak, inputBounds::boundedPeak (held.data(), static_cast<int> (length))));
    }
}
