// The tone burst's rise and fall, read from the light on the cell, against the lamp and
// LDR time constants; and the burst chart's scale against the trace it draws.

#include "Measurements.h"
#include "ProcessorWithSettings.h"
#include "SheetDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct LightTimes
{
    double riseMs = 0.0, decayMs = 0.0;
};

// The lamp and the LDR as two lags in a row, solved in fine time steps: the lamp heats
// towards the rectified 1 kHz tone with its attack time constant and cools with its
// release, the LDR follows the lamp with its rise and fall. Below full light the whole
// chain scales with the tone's level, so the times do not depend on it.
LightTimes lightTimesFor (double lampAttackMs, double lampReleaseMs, double ldrRiseMs, double ldrFallMs)
{
    constexpr double step = 1.0 / 2.0e6;
    constexpr double burst = 1.0, after = 3.0;
    const auto factor = [] (double ms) { return std::exp (-step / (ms * 0.001)); };
    const double attack = factor (lampAttackMs), release = factor (lampReleaseMs);
    const double rise = factor (ldrRiseMs), fall = factor (ldrFallMs);

    std::vector<double> light;
    double lamp = 0.0, ldr = 0.0;
    const auto total = static_cast<int> ((burst + after) / step);
    const auto burstSteps = static_cast<int> (burst / step);
    for (int i = 0; i < total; ++i)
    {
        const double heat = i < burstSteps ? std::abs (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i * step)) : 0.0;
        const double k = heat > lamp ? attack : release;
        lamp = k * lamp + (1.0 - k) * heat;
        const double j = lamp > ldr ? rise : fall;
        ldr = j * ldr + (1.0 - j) * lamp;
        light.push_back (ldr);
    }

    const double top = light[(size_t) burstSteps - 1];
    const auto firstAt = [&] (int from, double level, bool rising)
    {
        for (size_t i = (size_t) from; i < light.size(); ++i)
            if (rising ? light[i] >= level : light[i] <= level)
                return (double) i * step;
        return std::nan ("");
    };
    LightTimes times;
    times.riseMs = 1000.0 * firstAt (0, top * (1.0 - std::exp (-1.0)), true);
    times.decayMs = 1000.0 * (firstAt (burstSteps, top * 0.5 * std::exp (-1.0), false) - firstAt (burstSteps, top * 0.5, false));
    return times;
}
} // namespace

TEST (ToneBurst, riseAndFallAreTheLightsOwnAtEveryBlockSize)
{
    // The lamp's attack and release and the LDR's rise and fall, slowest and fastest.
    struct Case
    {
        float speed;
        double lampAttackMs, lampReleaseMs, ldrRiseMs, ldrFallMs;
    };
    const Case cases[] = { { 0.0f, 36.0, 540.0, 120.0, 860.0 }, { 1.0f, 2.8, 62.0, 12.0, 140.0 } };

    auto processor = processorWith ({});
    for (const auto& c : cases)
    {
        const auto expected = lightTimesFor (c.lampAttackMs, c.lampReleaseMs, c.ldrRiseMs, c.ldrFallMs);
        analyze::BurstTrace small, large;
        ASSERT_TRUE (analyze::measureBurst (*processor, c.speed, small, 64).wasOk());
        ASSERT_TRUE (analyze::measureBurst (*processor, c.speed, large, 2048).wasOk());

        EXPECT_NEAR (small.riseMs, expected.riseMs, 0.03 * expected.riseMs) << "thermal " << c.speed;
        EXPECT_NEAR (small.decayMs, expected.decayMs, 0.03 * expected.decayMs) << "thermal " << c.speed;
        EXPECT_EQ (small.riseMs, large.riseMs) << "thermal " << c.speed;
        EXPECT_EQ (small.decayMs, large.decayMs) << "thermal " << c.speed;
        EXPECT_NE (small.meters.size(), large.meters.size());
    }
}

TEST (ToneBurst, theLampMeterIsTheTracedLightAsTheProcessorSmoothsIt)
{
    // The meter takes the largest light of each block and keeps 0.55 of its last reading:
    // from the traced light the same readings follow, so the trace is the processor's own.
    for (const auto* oversampling : { "1x", "4x", "16x" })
    {
        auto processor = processorWith ({ { "oversampling", oversampling }, { "drive", "40%" }, { "opto", "60%" } });
        analyze::BurstTrace trace;
        ASSERT_TRUE (analyze::measureBurst (*processor, 1.0f, trace, 512).wasOk());
        ASSERT_FALSE (trace.meters.empty());

        // The meters come after latency removal; the light does not, so blocks are matched
        // by their position from the end of the burst's silence onwards.
        float meter = 0.0f, largestDifference = 0.0f, largestLight = 0.0f;
        size_t blockEnd = 0;
        for (const auto& reading : trace.meters)
        {
            const size_t start = blockEnd;
            blockEnd = std::min (trace.light.size(), start + 512);
            float largest = 0.0f;
            for (size_t i = start; i < blockEnd; ++i)
                largest = std::max (largest, trace.light[i]);
            meter = 0.55f * meter + 0.45f * largest;
            largestDifference = std::max (largestDifference, std::abs (meter - reading.lampLevel));
            largestLight = std::max (largestLight, largest);
            if (blockEnd == trace.light.size())
                break;
        }
        EXPECT_GT (largestLight, 0.05f) << oversampling;
        EXPECT_LT (largestDifference, 0.01f * largestLight) << oversampling;
    }
}

TEST (ToneBurst, theOutputScaleHoldsEveryTraceWithRoomAbove)
{
    // A scale fixed at -60..+6 dBFS put louder settings' traces on or past its top edge.
    auto processor = processorWith ({});
    analyze::Measurements measured;
    measured.bursts.resize (1);
    ASSERT_TRUE (analyze::measureBurst (*processor, 0.0f, measured.bursts[0]).wasOk());

    const auto loudestOf = [] (const analyze::Measurements& m)
    {
        float loudest = -1000.0f;
        for (const auto& trace : m.bursts)
            for (const auto level : trace.envelopeDb)
                loudest = std::max (loudest, level);
        return (double) loudest;
    };
    // Measured (about -6 dBFS at the defaults), then the same trace 30 dB quieter and 9 and
    // 15 dB louder.
    for (const float shiftDb : { 0.0f, -30.0f, 9.0f, 15.0f })
    {
        auto m = measured;
        for (auto& level : m.bursts[0].envelopeDb)
            level += shiftDb;
        const auto [low, high] = analyze::burstLevelRange (m);
        const double loudest = loudestOf (m);
        EXPECT_GE (high, loudest + 12.0) << shiftDb;
        EXPECT_LE (low, loudest - 48.0) << shiftDb;
    }
}
