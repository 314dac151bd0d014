// The oversampling filters in vector lanes against the framework's own class, built as the
// plug-in built it before: every factor, channel count and block size, with a reset on the
// way, must give the same bits up and down.

#include "engine/DryWetBlend.h"
#include "engine/OversamplerDesign.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace
{
std::unique_ptr<juce::dsp::Oversampling<float>> frameworkOversampler (int numStages, size_t numChannels)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    if (numStages == 0)
    {
        auto oversampler = std::make_unique<Oversampling> (numChannels);
        oversampler->clearOversamplingStages();
        oversampler->addDummyOversamplingStage();
        oversampler->setUsingIntegerLatency (true);
        return oversampler;
    }
    return std::make_unique<Oversampling> (numChannels, static_cast<size_t> (numStages), Oversampling::filterHalfBandPolyphaseIIR, true, true);
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

// Some nonlinear work on the up-sampled samples, the same for both, so that the way down
// sees something other than the way up gave.
float bend (float x) { return x - 0.25f * x * x * x; }

enum class Signal
{
    noise,        // full-scale white noise
    burstsOfTiny, // noise, then stretches of silence and of values near 1e-8, where memories are flushed
    loud          // beyond full scale
};

struct Case
{
    int numStages;
    size_t numChannels;
    Signal signal;
    bool denormalsFlushed;
};

std::string caseName (const testing::TestParamInfo<Case>& info)
{
    const char* signals[] = { "noise", "tiny", "loud" };
    return std::to_string (1 << info.param.numStages) + "x_" + std::to_string (info.param.numChannels) + "ch_"
         + signals[static_cast<int> (info.param.signal)] + (info.param.denormalsFlushed ? "_ftz" : "");
}

float sampleOf (Signal signal, std::minstd_rand& random, size_t i)
{
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    switch (signal)
    {
        case Signal::noise: return unit (random);
        case Signal::burstsOfTiny:
        {
            const auto phase = (i / 700) % 3;
            return phase == 0 ? unit (random) : phase == 1 ? 0.0f : 3.0e-8f * unit (random);
        }
        case Signal::loud: return 40.0f * unit (random);
    }
    return 0.0f;
}

class FrameworkFilters : public testing::TestWithParam<Case>
{
};
} // namespace

TEST (OversamplerDesign, reportsTheFrameworksLatencyAndFactor)
{
    for (int numStages = 0; numStages <= 4; ++numStages)
    {
        auto framework = frameworkOversampler (numStages, 2);
        framework->initProcessing (64);
        schematic::HalfBandOversampler lanes;
        ASSERT_TRUE (lanes.prepare (oversamplerDesign::halfBandAtMaximumQuality (numStages), 2, 64));
        EXPECT_EQ (lanes.getFactor(), framework->getOversamplingFactor());
        EXPECT_TRUE (sameBits (lanes.getLatencyInSamples(), framework->getLatencyInSamples())) << numStages;
    }
}

// The block path's use of an oversampler: the dry signal waits the oversampler's latency, the
// wet one runs through it, and a mix blends the two. An oversampler whose design the lanes
// cannot run passes the signal through undelayed, so its latency must say 0: at mix 50 % an
// impulse comes out as one impulse, not as two halves apart.
TEST (OversamplerDesign, aDesignThatCannotBePreparedKeepsTheDryPathInStep)
{
    auto design = oversamplerDesign::halfBandAtMaximumQuality (2);
    design.stages[0].upDirect.assign (6, 0.2f); // a branch of five sections at most
    schematic::HalfBandOversampler lanes;
    ASSERT_FALSE (lanes.prepare (design, 2, 64));

    DryWetBlend blend;
    blend.prepare (48000.0, 2, 64);
    blend.setWetLatency (juce::roundToInt (lanes.getLatencyInSamples()));
    blend.setWetMixProportion (0.5f);
    blend.reset();

    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    left[3] = right[3] = 1.0f;
    const auto expected = left;
    float* channels[] = { left.data(), right.data() };
    blend.pushDrySamples (channels, 2, 64);
    lanes.processUp (channels, 2, 64); // and no circuit between
    lanes.processDown (channels, 2, 64);
    float peaks[2] = {};
    blend.mixWetSamples (channels, 2, 64, peaks);

    EXPECT_EQ (left, expected);
    EXPECT_EQ (right, expected);
}

TEST_P (FrameworkFilters, giveTheSameBitsUpAndDown)
{
    const auto [numStages, numChannels, signal, denormalsFlushed] = GetParam();
    std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
    if (denormalsFlushed)
        noDenormals = std::make_unique<juce::ScopedNoDenormals>();

    constexpr size_t preparedBlock = 64;
    auto framework = frameworkOversampler (numStages, numChannels);
    framework->initProcessing (preparedBlock);
    schematic::HalfBandOversampler lanes;
    ASSERT_TRUE (lanes.prepare (oversamplerDesign::halfBandAtMaximumQuality (numStages), numChannels, preparedBlock));
    const auto factor = lanes.getFactor();

    std::minstd_rand random (static_cast<unsigned> (numStages * 10 + static_cast<int> (numChannels)));
    std::uniform_int_distribution<size_t> blockLength (1, preparedBlock);
    juce::AudioBuffer<float> expected ((int) numChannels, (int) preparedBlock), actual ((int) numChannels, (int) preparedBlock);
    size_t position = 0;

    for (int block = 0; block < 300; ++block)
    {
        // Single samples, whole prepared blocks and everything between.
        const size_t n = block % 7 == 0 ? 1 : block % 7 == 1 ? preparedBlock : blockLength (random);
        for (size_t ch = 0; ch < numChannels; ++ch)
            for (size_t i = 0; i < n; ++i)
            {
                const float x = sampleOf (signal, random, position + i);
                expected.setSample ((int) ch, (int) i, x);
                actual.setSample ((int) ch, (int) i, x);
            }
        position += n;

        if (block == 150)
        {
            framework->reset();
            lanes.reset();
        }

        auto expectedBlock = juce::dsp::AudioBlock<float> (expected).getSubBlock (0, n);
        auto up = framework->processSamplesUp (expectedBlock);
        float* const* upLanes = lanes.processUp (actual.getArrayOfWritePointers(), numChannels, n);

        for (size_t ch = 0; ch < numChannels; ++ch)
            for (size_t i = 0; i < n * factor; ++i)
            {
                ASSERT_TRUE (sameBits (upLanes[ch][i], up.getSample ((int) ch, (int) i)))
                    << "up, block " << block << ", channel " << ch << ", sample " << i << ": " << upLanes[ch][i] << " vs " << up.getSample ((int) ch, (int) i);
                up.setSample ((int) ch, (int) i, bend (up.getSample ((int) ch, (int) i)));
                upLanes[ch][i] = bend (upLanes[ch][i]);
            }

        framework->processSamplesDown (expectedBlock);
        lanes.processDown (actual.getArrayOfWritePointers(), numChannels, n);

        for (size_t ch = 0; ch < numChannels; ++ch)
            for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE (sameBits (actual.getSample ((int) ch, (int) i), expected.getSample ((int) ch, (int) i)))
                    << "down, block " << block << ", channel " << ch << ", sample " << i << ": " << actual.getSample ((int) ch, (int) i)
                    << " vs " << expected.getSample ((int) ch, (int) i);
    }
}

namespace
{
std::vector<Case> everyCase()
{
    std::vector<Case> cases;
    for (int numStages = 0; numStages <= 4; ++numStages)
        for (size_t numChannels : { 1, 2, 3 })
            cases.push_back ({ numStages, numChannels, Signal::noise, true });
    for (int numStages = 1; numStages <= 4; ++numStages)
    {
        cases.push_back ({ numStages, 2, Signal::burstsOfTiny, true });
        cases.push_back ({ numStages, 2, Signal::burstsOfTiny, false });
        cases.push_back ({ numStages, 2, Signal::loud, true });
    }
    return cases;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Oversampling, FrameworkFilters, testing::ValuesIn (everyCase()), caseName);
