/*
 * Checks the engine's input bounding. boundedSample keeps finite values within ±65536, clips
 * larger ones to that bound, and turns NaN, infinities and denormals into zero. At every
 * oversampling choice and the hottest settings, a sine holding a bad value must render exactly
 * like the sine holding its replacement, with every meter finite. With power off, bad input must
 * come out byte for byte.
 */
#include "EngineTestSupport.h"
#include "engine/InputBounds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace enginetest;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
// Below the smallest normal float, so it is stored as a denormal.
constexpr float denormal = 1.0e-40f;

struct BadSample
{
    const char* name;
    float value;
    float countsAs; // the documented replacement: silence, or the +-65536 bound
};

// Infinities count as silence, not as the bound. Only finite values too large for the bound, such
// as ±3e38, are clipped, and they keep their sign.
const BadSample badSamples[] = {
    { "NaN", notANumber, 0.0f },           { "plus infinity", infinity, 0.0f },  { "minus infinity", -infinity, 0.0f },
    { "3e38", 3.0e38f, 65536.0f }, { "minus 3e38", -3.0e38f, -65536.0f }, { "denormal", denormal, 0.0f },
};

// The hottest settings there are: every gain at its top, the lamp fully driven.
void setHottest (VeskSchematicPluginAudioProcessor& processor, int choice)
{
    for (const auto* id : { parameterIds::input, parameterIds::drive, parameterIds::low, parameterIds::presence,
                            parameterIds::air, parameterIds::opto, parameterIds::speed, parameterIds::output })
    {
        auto* parameter = processor.apvts.getParameter (id);
        // A normalised 1.0 puts each parameter at the top of its range.
        parameter->setValueNotifyingHost (1.0f);
    }
    // Mix and oversampling are set in plain units after the loop, so the loop's values never reach
    // them.
    setPlain (processor, parameterIds::mix, 0.62f);
    setPlain (processor, parameterIds::oversampling, static_cast<float> (choice));
}

// A sine in both channels with `value` at sample 1000 on the left and over 300 samples
// across two block boundaries on the right.
std::vector<std::vector<float>> sineWith (float value)
{
    auto left = tone (12000, 440.0, 0.5f);
    auto right = tone (12000, 330.0, 0.25f);
    left[1000] = value;
    // The right channel holds the value for 300 samples in a row (5000 to 5299), not just one.
    std::fill (right.begin() + 5000, right.begin() + 5300, value);
    return { left, right };
}

bool allFinite (const std::vector<std::vector<float>>& channels)
{
    for (const auto& channel : channels)
        for (const float x : channel)
            if (! std::isfinite (x))
                return false;
    return true;
}

class EveryFactorWithBadInput : public testing::TestWithParam<int>
{
};
} // namespace

TEST (InputBounds, realSignalsPassAndTheRestIsSilencedOrLimited)
{
    const struct
    {
        float in, out;
    } cases[] = {
        { 0.5f, 0.5f },
        { -1000.0f, -1000.0f },
        { 65536.0f, 65536.0f },
        { -65536.0f, -65536.0f },
        { 65540.0f, 65536.0f },
        { -1.0e30f, -65536.0f },
        { std::numeric_limits<float>::max(), 65536.0f },
        { std::numeric_limits<float>::min(), std::numeric_limits<float>::min() },
        { -std::numeric_limits<float>::denorm_min(), 0.0f },
        { notANumber, 0.0f },
        { -notANumber, 0.0f },
        { infinity, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (inputBounds::boundedSample (c.in), c.out) << "input " << c.in;
}

TEST_P (EveryFactorWithBadInput, theOutputIsThatOfTheInputWithTheSampleReplaced)
{
    for (const auto& bad : badSamples)
    {
        SCOPED_TRACE (bad.name);
        // Fresh processors for each bad value, so no filter or meter state carries over from the
        // previous one.
        auto withBadSamples = makePrepared (GetParam());
        setHottest (*withBadSamples, GetParam());
        auto reference = makePrepared (GetParam());
        setHottest (*reference, GetParam());

        const auto output = render (*withBadSamples, sineWith (bad.value));
        const auto expected = render (*reference, sineWith (bad.countsAs));

        // Finiteness is checked first, so a NaN in the output fails here instead of as a puzzling
        // inequality.
        ASSERT_TRUE (allFinite (output));
        EXPECT_EQ (output, expected);

        for (const auto* meter : { &withBadSamples->inputLevelLeft, &withBadSamples->inputLevelRight,
                                   &withBadSamples->outputLevelLeft, &withBadSamples->outputLevelRight,
                                   &withBadSamples->gainReductionDb, &withBadSamples->lampLevel })
            EXPECT_TRUE (std::isfinite (meter->load()));
        // Only gain reduction must equal the reference. The other meters need only be finite.
        EXPECT_EQ (withBadSamples->gainReductionDb.load(), reference->gainReductionDb.load());
    }
}

INSTANTIATE_TEST_SUITE_P (InputBounds, EveryFactorWithBadInput, testing::Range (0, 5),
                          [] (const testing::TestParamInfo<int>& factor) { return oversamplingChoiceNames[factor.param].toStdString(); });

TEST (InputBounds, withPowerOffBadSamplesPassBitForBitAndTheMetersStayFinite)
{
    // One processor is reused for every bad value. The comparison uses memcmp, because == would
    // fail on NaN even when the bits pass through untouched.
    auto processor = makePrepared (2);
    setPlain (*processor, parameterIds::power, 0.0f);

    for (const auto& bad : badSamples)
    {
        SCOPED_TRACE (bad.name);
        const auto input = sineWith (bad.value);
        const auto output = render (*processor, input);

        for (size_t ch = 0; ch < input.size(); ++ch)
            EXPECT_EQ (std::memcmp (output[ch].data(), input[ch].data(), input[ch].size() * sizeof (float)), 0);
        EXPECT_TRUE (std::isfinite (processor->inputLevelLeft.load()));
        EXPECT_TRUE (std::isfinite (processor->outputLevelRight.load()));
    }
}
