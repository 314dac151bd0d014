// Match level: after the mix, the inverse of the processor's gain for 1 kHz at -18 dBFS at the
// present settings, ramped to; off, the output is untouched.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace enginetest;

namespace
{
std::vector<std::vector<float>> programme (size_t length = 12000)
{
    return { noise (length, 0.5f, 11), tone (length, 440.0, 0.3f) };
}

void setDriven (VeskSchematicPluginAudioProcessor& processor, float drive)
{
    setPlain (processor, parameterIds::drive, drive);
    setPlain (processor, parameterIds::opto, 0.6f);
    setPlain (processor, parameterIds::input, 6.0f);
}

std::vector<std::vector<float>> tail (const std::vector<std::vector<float>>& channels, size_t from)
{
    std::vector<std::vector<float>> result;
    for (const auto& channel : channels)
        result.emplace_back (channel.begin() + (std::ptrdiff_t) from, channel.end());
    return result;
}

bool near (float a, float b)
{
    return std::abs (a - b) <= 1.0e-4f * std::abs (b);
}

// The correction the worker publishes for the present settings, or the last one after 20 s.
float waitForCorrection (VeskSchematicPluginAudioProcessor& processor, float expected)
{
    for (int i = 0; i < 2000 && ! near (processor.getMatchCorrection(), expected); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return processor.getMatchCorrection();
}

levelMatch::Settings settingsOf (float drive)
{
    levelMatch::Settings settings;
    settings.values.drive = drive;
    settings.values.opto = 0.6f;
    settings.values.inputDb = 6.0f;
    settings.values.outputDb = -outputTrimDisplayOffsetDb; // the trim's default
    settings.speed = 0.0f;
    settings.sampleRate = sampleRate;
    return settings;
}
} // namespace

// With the circuit bypassed by the mix the processor's gain is 1, and the correction too.
TEST (MatchLevel, aDryMixNeedsNoCorrection)
{
    auto settings = settingsOf (0.9f);
    settings.mix = 0.0f;
    EXPECT_EQ (levelMatch::gainAtTone (settings), 1.0);
    EXPECT_EQ (levelMatch::correctionFor (settings), 1.0f);
}

// On from the prepare: every sample is the unmatched processor's times the correction, the
// one worked out for the settings, from the first sample on.
TEST (MatchLevel, onScalesTheOutputByTheCorrectionFromTheFirstSample)
{
    VeskSchematicPluginAudioProcessor plain, matched;
    for (auto* p : { &plain, &matched })
    {
        setPlain (*p, parameterIds::oversampling, 2.0f);
        setDriven (*p, 0.7f);
    }
    matched.setMatchLevel (true);
    plain.prepareToPlay (sampleRate, blockSize);
    matched.prepareToPlay (sampleRate, blockSize);

    const float correction = matched.getMatchCorrection();
    EXPECT_TRUE (near (correction, levelMatch::correctionFor (settingsOf (0.7f)))) << correction;
    EXPECT_GT (std::abs (std::log10 (correction)), 0.05f) << "a setting whose level the circuit changes";

    const auto input = programme();
    auto expected = render (plain, input);
    for (auto& channel : expected)
        for (auto& sample : channel)
            sample *= correction;
    EXPECT_TRUE (render (matched, input) == expected);
}

// Switched off while playing, the gain ramps back to 1 over 50 ms; after that the output has
// the very bits of a processor that never matched.
TEST (MatchLevel, offAgainIsBitIdenticalAfterTheRamp)
{
    VeskSchematicPluginAudioProcessor plain, matched;
    for (auto* p : { &plain, &matched })
        setDriven (*p, 0.8f);
    matched.setMatchLevel (true);
    plain.prepareToPlay (sampleRate, blockSize);
    matched.prepareToPlay (sampleRate, blockSize);

    const auto before = programme (4096);
    render (plain, before);
    const auto matchedBefore = render (matched, before);

    matched.setMatchLevel (false);
    const auto after = programme (12000);
    const auto plainAfter = render (plain, after);
    const auto matchedAfter = render (matched, after);

    // No step where it is switched off: the first sample after is still about the matched level.
    const float correction = matched.getMatchCorrection();
    EXPECT_NEAR (matchedAfter[0][0], plainAfter[0][0] * correction, 1.0e-3f * std::abs (plainAfter[0][0]) + 1.0e-7f);
    EXPECT_FALSE (matchedAfter == plainAfter);

    const auto ramp = static_cast<size_t> (levelMatch::rampSeconds * sampleRate);
    EXPECT_TRUE (tail (matchedAfter, ramp) == tail (plainAfter, ramp));
}

// A change of the settings while on: the worker publishes the new correction, and the block
// ramps to it without a step.
TEST (MatchLevel, aSettingChangeBringsTheNewCorrection)
{
    VeskSchematicPluginAudioProcessor matched;
    setDriven (matched, 0.2f);
    matched.setMatchLevel (true);
    matched.prepareToPlay (sampleRate, blockSize);
    const float first = matched.getMatchCorrection();
    EXPECT_TRUE (near (first, levelMatch::correctionFor (settingsOf (0.2f)))) << first;

    setDriven (matched, 0.9f);
    const float second = levelMatch::correctionFor (settingsOf (0.9f));
    EXPECT_FALSE (near (first, second));
    EXPECT_TRUE (near (waitForCorrection (matched, second), second));

    // The largest step between neighbouring samples of a quiet sine stays that of the sine.
    const auto input = std::vector<std::vector<float>> { tone (9600, 100.0, 0.05f), tone (9600, 100.0, 0.05f) };
    const auto output = render (matched, input);
    float largestStep = 0.0f, largest = 0.0f;
    for (size_t i = 1; i < output[0].size(); ++i)
    {
        largestStep = std::max (largestStep, std::abs (output[0][i] - output[0][i - 1]));
        largest = std::max (largest, std::abs (output[0][i]));
    }
    // A 100 Hz sine moves by at most 2 pi 100 / 48000 of its peak per sample.
    EXPECT_LT (largestStep, largest * 0.0131f * 1.5f);
}

// A restore or the menu turns it on and off; the flag and the correction are the instance's,
// untouched by a program recall.
TEST (MatchLevel, aProgramRecallKeepsTheSwitch)
{
    VeskSchematicPluginAudioProcessor processor;
    processor.setMatchLevel (true);
    processor.setCurrentProgram (5);
    EXPECT_TRUE (processor.getMatchLevel());
    processor.setMatchLevel (false);
    processor.setCurrentProgram (6);
    EXPECT_FALSE (processor.getMatchLevel());
}
