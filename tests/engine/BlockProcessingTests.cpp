/*
 * Tests how the processor's block callback treats audio and meters: bypass by the power switch,
 * meter smoothing, mono and mismatched layouts, empty and oversized blocks, and when a control
 * change takes effect. Each test builds a processor through the shared helpers and moves
 * parameters with setPlain between blocks. It then renders noise or tones in fixed-size blocks and
 * compares output samples, or the six atomic meter values read after a block. Meter checks use
 * exact float equality, so they hold only if the processor computes the same expressions in the
 * same order.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
// Snapshot of the six meters as plain floats; the empty-block test compares two snapshots with
// memcmp, so this must stay six floats and nothing else.
struct MeterReadings
{
    float inputLeft, inputRight, outputLeft, outputRight, gainReduction, lamp;
};

MeterReadings readMeters (const VeskSchematicPluginAudioProcessor& processor)
{
    return { processor.inputLevelLeft.load(), processor.inputLevelRight.load(),
             processor.outputLevelLeft.load(), processor.outputLevelRight.load(),
             processor.gainReductionDb.load(), processor.lampLevel.load() };
}

// Largest absolute sample in the half-open range [start, end); an empty range gives 0.
float peakOf (const std::vector<float>& samples, size_t start, size_t end)
{
    float peak = 0.0f;
    for (size_t i = start; i < end; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

// Drives the lamp hard so that the gain-reduction and lamp meters have something to show.
void lightTheLamp (VeskSchematicPluginAudioProcessor& processor)
{
    setPlain (processor, parameterIds::drive, 1.0f);
    setPlain (processor, parameterIds::opto, 1.0f);
    setPlain (processor, parameterIds::speed, 1.0f);
    // 9600 samples is 0.2 s at 48 kHz, twenty cycles of 100 Hz, rendered as 37 full 256-sample
    // blocks and one of 128; the output is discarded because only the meter state matters.
    render (processor, { tone (9600, 100.0, 0.9f), tone (9600, 100.0, 0.9f) });
}

// Accepts a mono input with a stereo output, which the plug-in itself refuses, to show
// what happens to output channels that have no input.
struct WideOutputProcessor : VeskSchematicPluginAudioProcessor
{
    // Accepts every layout, so the mono-in, stereo-out case below gets as far as prepareToPlay.
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};
} // namespace

TEST (BlockProcessing, powerOffPassesTheBlockUntouchedAndLetsTheMetersFall)
{
    auto processor = makePrepared (2);
    lightTheLamp (*processor);
    // Power goes off only after the lamp is lit, so the meters start above zero and their decay
    // can be checked.
    setPlain (*processor, parameterIds::power, 0.0f);

    const std::vector<std::vector<float>> input { noise (blockSize, 0.6f, 1), noise (blockSize, 0.2f, 2) };
    // Three blocks show the decay compounding; the assertions make sure no meter has reached zero
    // yet, where the multiplications below would prove nothing.
    for (int block = 0; block < 3; ++block)
    {
        const auto before = readMeters (*processor);
        ASSERT_GT (before.gainReduction, 0.0f);
        ASSERT_GT (before.lamp, 0.0f);

        const auto output = render (*processor, input);
        EXPECT_EQ (output, input); // bit for bit: no trim, no latency delay, no mix

        const auto after = readMeters (*processor);
        const float left = peakOf (input[0], 0, blockSize), right = peakOf (input[1], 0, blockSize);
        // Each level meter moves 24% of the way to the block peak: from 0.5 with a peak of 0.6 it
        // becomes 0.38 + 0.144 = 0.524. The output meters use the input peaks because the output
        // equals the input here.
        EXPECT_EQ (after.inputLeft, 0.76f * before.inputLeft + 0.24f * left);
        EXPECT_EQ (after.inputRight, 0.76f * before.inputRight + 0.24f * right);
        EXPECT_EQ (after.outputLeft, 0.76f * before.outputLeft + 0.24f * left);
        EXPECT_EQ (after.outputRight, 0.76f * before.outputRight + 0.24f * right);
        // While off, gain reduction and lamp only decay by a fixed factor per block: 10 dB falls
        // to 6, then 3.6, then 2.16.
        EXPECT_EQ (after.gainReduction, 0.6f * before.gainReduction);
        EXPECT_EQ (after.lamp, 0.55f * before.lamp);
    }
}

TEST (BlockProcessing, powerOnMetersSmoothThePeaksOfEachBlock)
{
    auto processor = makePrepared (1);
    // The input meters read the signal before the input trim.
    setPlain (*processor, parameterIds::input, 18.0f);

    // Different amplitudes and seeds per channel, so swapped left and right meters would miss the
    // expected values.
    const std::vector<std::vector<float>> input { noise (blockSize, 0.5f, 5), noise (blockSize, 0.25f, 6) };
    for (int block = 0; block < 3; ++block)
    {
        const auto before = readMeters (*processor);
        const auto output = render (*processor, input);
        const auto after = readMeters (*processor);

        EXPECT_EQ (after.inputLeft, 0.76f * before.inputLeft + 0.24f * peakOf (input[0], 0, blockSize));
        EXPECT_EQ (after.inputRight, 0.76f * before.inputRight + 0.24f * peakOf (input[1], 0, blockSize));
        // The output meters follow the rendered output rather than the input, so the 18 dB trim
        // shows up only here.
        EXPECT_EQ (after.outputLeft, 0.76f * before.outputLeft + 0.24f * peakOf (output[0], 0, blockSize));
        EXPECT_EQ (after.outputRight, 0.76f * before.outputRight + 0.24f * peakOf (output[1], 0, blockSize));
        // No depth: the divider never attenuates.
        EXPECT_EQ (after.gainReduction, 0.0f);
    }
    EXPECT_GT (readMeters (*processor).lamp, 0.0f);
}

TEST (BlockProcessing, gainReductionAndLampMetersStayInTheirRanges)
{
    auto processor = makePrepared (4);
    setPlain (*processor, parameterIds::input, 18.0f);
    lightTheLamp (*processor);
    const auto meters = readMeters (*processor);
    // Bounds that lightTheLamp must reach at choice 4 with the 18 dB input trim.
    EXPECT_GT (meters.gainReduction, 3.0f);
    EXPECT_LE (meters.gainReduction, 60.0f);
    EXPECT_GT (meters.lamp, 0.1f);
    EXPECT_LE (meters.lamp, 1.0f);
}

TEST (BlockProcessing, monoRunsTheFirstChannelAloneAndMirrorsItsMeters)
{
    // Both get the same drive and the stereo one gets silence on the right, so equal left outputs
    // show that mono runs the same chain and that the first channel does not depend on a silent
    // second one.
    auto mono = makePrepared (2, 1);
    auto stereo = makePrepared (2, 2);
    for (auto* processor : { mono.get(), stereo.get() })
        setPlain (*processor, parameterIds::drive, 0.7f);

    const auto input = noise (4096, 0.8f, 9);
    const auto monoOutput = render (*mono, { input });
    const auto stereoOutput = render (*stereo, { input, std::vector<float> (4096, 0.0f) });

    EXPECT_EQ (monoOutput[0], stereoOutput[0]);
    const auto meters = readMeters (*mono);
    EXPECT_EQ (meters.inputRight, meters.inputLeft);
    EXPECT_EQ (meters.outputRight, meters.outputLeft);
    EXPECT_GT (meters.outputLeft, 0.0f);
}

TEST (BlockProcessing, outputChannelsWithoutAnInputAreSilenced)
{
    // Built directly because makePrepared sets a layout only for one channel.
    WideOutputProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (sampleRate, blockSize);

    // The host leaves whatever was in the second channel's memory.
    const auto output = render (processor, { noise (1024, 0.5f, 21), noise (1024, 0.9f, 22) });
    // The second buffer channel holds noise when the block starts, so only an explicit clear
    // leaves it at zero.
    EXPECT_TRUE (allZero (output[1]));
    EXPECT_EQ (processor.inputLevelRight.load(), 0.0f);
    EXPECT_FALSE (allZero (output[0]));
}

TEST (BlockProcessing, anEmptyBlockChangesNothing)
{
    const std::vector<std::vector<float>> input { noise (2048, 0.5f, 31), noise (2048, 0.5f, 32) };

    // The reference renders all 2048 samples in 256-sample blocks; splitting at 1024, a multiple
    // of 256, keeps the same block boundaries, so only the empty block differs between the two
    // runs.
    auto reference = makePrepared (3);
    const auto expected = render (*reference, input);

    auto processor = makePrepared (3);
    const std::vector<std::vector<float>> firstHalf { { input[0].begin(), input[0].begin() + 1024 }, { input[1].begin(), input[1].begin() + 1024 } };
    const std::vector<std::vector<float>> secondHalf { { input[0].begin() + 1024, input[0].end() }, { input[1].begin() + 1024, input[1].end() } };
    auto output = render (*processor, firstHalf);

    const auto meters = readMeters (*processor);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
    const auto metersAfter = readMeters (*processor);
    // memcmp compares bits, which is stricter than ==: a change of sign on a zero would also
    // count.
    EXPECT_EQ (std::memcmp (&meters, &metersAfter, sizeof (meters)), 0);

    const auto rest = render (*processor, secondHalf);
    output[0].insert (output[0].end(), rest[0].begin(), rest[0].end());
    EXPECT_EQ (output[0], expected[0]);
}

TEST (BlockProcessing, aBlockLongerThanPreparedIsProcessedInFull)
{
    // A host that breaks its block-size promise gets the same audio as one that keeps it.
    const std::vector<std::vector<float>> input { noise (3000, 0.5f, 41), noise (3000, 0.5f, 42) };

    auto keeping = makePrepared (4, 2, 256);
    // 3000 samples as twelve 250-sample blocks, within the prepared 256, against three 1000-sample
    // blocks beyond it; equality needs the oversized blocks to give the very same samples.
    const auto expected = render (*keeping, input, 250);
    auto breaking = makePrepared (4, 2, 256);
    const auto actual = render (*breaking, input, 1000);
    EXPECT_EQ (actual, expected);
}

TEST (BlockProcessing, controlsStepAtTheBlockBoundary)
{
    const std::vector<std::vector<float>> input { tone (1024, 440.0, 0.3f), tone (1024, 440.0, 0.3f) };
    // Choice 0 runs at 1x.
    auto steady = makePrepared (0);
    auto stepped = makePrepared (0);
    const auto first = render (*steady, input);
    const auto firstStepped = render (*stepped, input);
    // Two fresh processors agree on the first render, so any later difference comes from the
    // parameter step.
    EXPECT_EQ (first, firstStepped);

    // Set between blocks, the step must already affect the first sample of the next render.
    setPlain (*stepped, parameterIds::output, 0.0f);
    const auto second = render (*steady, input, 1024);
    const auto secondStepped = render (*stepped, input, 1024);
    // At 1x the output trim acts from the first sample of the next block.
    EXPECT_NE (second[0][0], secondStepped[0][0]);
}
