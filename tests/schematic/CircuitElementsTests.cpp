#include "schematic/ChannelControls.h"
#include "schematic/CircuitElements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace schematic;

namespace
{
struct AmplifierCase
{
    const char* name;
    float railVolts;
    float knee;
    float slewVoltsPerSecond;
    double smallSignalGain; // knee/tanh(knee), to four places
};

const AmplifierCase amplifierCases[] = {
    { "input", 24.0f, 1.6f, 1.0e7f, 1.7360 },
    { "output", 14.0f, 1.85f, 1.3e7f, 1.9438 },
    { "cell", 14.0f, 1.7f, 1.3e7f, 1.8174 },
};

class AmplifierStage : public testing::TestWithParam<AmplifierCase>
{
};
} // namespace

TEST_P (AmplifierStage, smallSignalGainIsKneeOverTanhKnee)
{
    const auto& c = GetParam();
    OpAmpStage stage;
    stage.prepare (48000.0, c.railVolts, c.knee, c.slewVoltsPerSecond);

    const float input = 1.0e-4f;
    const double gain = stage.process (input) / input;
    EXPECT_NEAR (gain, c.knee / std::tanh (static_cast<double> (c.knee)), 1.0e-5);
    EXPECT_NEAR (gain, c.smallSignalGain, 5.0e-5);
}

TEST_P (AmplifierStage, theRailComesOutAsTheRailAndNothingExceedsRailOverTanhKnee)
{
    const auto& c = GetParam();
    OpAmpStage stage;
    // At 1 Hz the slew limit is far beyond any target.
    stage.prepare (1.0, c.railVolts, c.knee, c.slewVoltsPerSecond);

    EXPECT_NEAR (stage.process (c.railVolts), c.railVolts, c.railVolts * 1.0e-6f);

    const double bound = c.railVolts / std::tanh (static_cast<double> (c.knee));
    for (const float target : { 1.0e3f, -1.0e3f, 1.0e6f, -1.0e6f })
    {
        stage.reset();
        EXPECT_LE (std::abs (stage.process (target)), bound * (1.0 + 1.0e-6));
    }
}

INSTANTIATE_TEST_SUITE_P (Amplifiers, AmplifierStage, testing::ValuesIn (amplifierCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (AmplifierSlew, slewPerSampleIsTheSlewRateOverTheSampleRateWithAFloor)
{
    struct
    {
        double sampleRate;
        float expected;
    } const cases[] = { { 44100.0, 226.757f }, { 705600.0, 14.1723f }, { 1.0e12, 0.001f } };

    for (const auto& c : cases)
    {
        OpAmpStage stage;
        stage.prepare (c.sampleRate, 24.0f, 1.6f, 1.0e7f);
        EXPECT_NEAR (stage.slewPerSample, c.expected, c.expected * 1.0e-5f) << c.sampleRate;

        // A step from rest moves the output by one slew step, and the next sample by
        // another, up to the rail.
        const auto transfer = [&] (float z) { return stage.normaliser * (24.0f * std::tanh (1.6f * (z / 24.0f))); };
        const float rail = transfer (1.0e6f);
        EXPECT_FLOAT_EQ (stage.process (1.0e6f), std::min (rail, stage.slewPerSample)) << c.sampleRate;
        EXPECT_FLOAT_EQ (stage.process (1.0e6f), std::min (rail, 2.0f * stage.slewPerSample)) << c.sampleRate;
    }
}

TEST (AmplifierSlew, slewLimitMovesTheOutputTowardsTheShapedTarget)
{
    OpAmpStage stage;
    stage.prepare (1.0e6, 24.0f, 1.6f, 1.0e7f); // 10 V per sample
    const auto transfer = [&] (float z) { return stage.normaliser * (24.0f * std::tanh (1.6f * (z / 24.0f))); };

    EXPECT_FLOAT_EQ (stage.process (100.0f), 10.0f);
    // A falling target far below: one step down from the output, whatever the shaper's gain.
    EXPECT_FLOAT_EQ (stage.process (-100.0f), 0.0f);
    EXPECT_FLOAT_EQ (stage.process (-100.0f), -10.0f);
    // A target whose shaped value is within a step of the output is reached at once.
    EXPECT_FLOAT_EQ (stage.process (-3.0f), transfer (-3.0f));
}

// Measured from the output, the unshaped target once made a limited step carry the output
// away from the target wherever the step was smaller than the shaper's largest excess over
// its input, max(f(z) - z): 5.30 V for the input amplifier, 3.73 V for the output
// amplifier and 3.35 V for the cells. Above 1.89, 3.48 and 3.88 MHz they stayed at the
// rail with the target at 0.
TEST_P (AmplifierStage, returnsFromTheRailAtTheSlewRateAtEveryRate)
{
    const auto& c = GetParam();
    for (const double rate : { 48000.0, 768000.0, 2822400.0, 3072000.0, 6144000.0, 1.0e9 })
    {
        OpAmpStage stage;
        stage.prepare (rate, c.railVolts, c.knee, c.slewVoltsPerSecond);
        const double stepVolts = std::max (static_cast<double> (c.slewVoltsPerSecond) / rate, 0.001);

        // Far past the rail, long enough to get there at any rate: one step more than the
        // distance over the step, with a margin for the rounding of the steps.
        const double overdrive = 4.0 * c.railVolts;
        const auto samplesToTravel = [&] (double volts) { return static_cast<int> (std::ceil (1.01 * volts / stepVolts)) + 1; };
        for (int i = 0; i < samplesToTravel (overdrive); ++i)
            stage.process (static_cast<float> (overdrive));
        ASSERT_GT (stage.state, c.railVolts) << rate; // the shaper's bound is rail/tanh(knee)

        // Back by at most a step a sample, never away from the target, then exactly at rest.
        float previous = stage.state;
        for (int i = 0; i < samplesToTravel (overdrive); ++i)
        {
            const float y = stage.process (0.0f);
            ASSERT_LE (y, previous) << rate << " Hz, sample " << i;
            // The step is rounded where the output is, a few 1e-6 V near the rail.
            ASSERT_LE (previous - y, stepVolts + 1.0e-5) << rate << " Hz, sample " << i;
            previous = y;
        }
        EXPECT_EQ (stage.state, 0.0f) << rate;
    }
}

// At the slowest speed the LDR falls with 860 ms. In single precision its coefficient lies
// a few units from 1 at the highest rates, and a step below half a unit in the last place
// is lost: stepping every sample, the LDR took 20 % too long at 5.6448 MHz and 13 % too
// little at 2.8224 MHz, and stopped at 0.5 over a lamp's light of 0.35.
TEST (OpticalCell, ldrFallsWithItsTimeConstantAndSettlesOnTheLampAtEveryRate)
{
    constexpr double fallSeconds = 0.86;
    constexpr float light = 0.35f;
    for (const double rate : { 48000.0, 768000.0, 1536000.0, 2822400.0, 3072000.0, 5644800.0, 6144000.0 })
    {
        OpticalCell cell;
        cell.prepare (rate);
        cell.setThermalSpeed (0.0f);
        cell.lamp = light; // held by a lamp heat equal to it
        cell.ldr = 1.0f;

        const auto samples = static_cast<size_t> (5.0 * fallSeconds * rate);
        double halfwaySeconds = 0.0;
        for (size_t i = 0; i < samples; ++i)
        {
            cell.follow (light);
            if (halfwaySeconds == 0.0 && cell.ldr <= (1.0f + light) / 2.0f)
                halfwaySeconds = static_cast<double> (i + 1) / rate;
        }

        // Rounding makes the steps of 96 kHz at 16x 6.2 % slow; no rate may do worse.
        const double halfway = fallSeconds * std::log (2.0);
        EXPECT_NEAR (halfwaySeconds, halfway, 0.075 * halfway) << rate;
        // Five time constants leave 0.65 e^-5 = 0.0044; stepping at 1.4 to 1.536 MHz, the
        // lost steps stop the LDR within about 0.025 of the light.
        EXPECT_NEAR (cell.ldr, light, 0.03) << rate;
    }
}

TEST (RcFilters, oneSampleResponsesFollowTheirDefinitions)
{
    HighPassRC highPass;
    highPass.coefficient = highPassCoefficient (0.01, 1000.0); // 0.01 / 0.011
    EXPECT_FLOAT_EQ (highPass.coefficient, static_cast<float> (10.0 / 11.0));
    EXPECT_FLOAT_EQ (highPass.process (1.0f), 10.0f / 11.0f);
    EXPECT_FLOAT_EQ (highPass.process (1.0f), (10.0f / 11.0f) * (10.0f / 11.0f));

    LowPassRC lowPass;
    lowPass.coefficient = lowPassCoefficient (0.001, 1000.0); // exp(-1)
    const float k = static_cast<float> (std::exp (-1.0));
    EXPECT_FLOAT_EQ (lowPass.coefficient, k);
    EXPECT_FLOAT_EQ (lowPass.process (1.0f), 1.0f - k);
    EXPECT_FLOAT_EQ (lowPass.process (1.0f), (1.0f - k) + k * (1.0f - k));
}

TEST (ChannelControls, bandWeightsAreGainMinusOne)
{
    struct
    {
        float decibels;
        float weight;
    } const cases[] = { { -12.0f, -0.748811f }, { 0.0f, 0.0f }, { 12.0f, 2.981072f } };

    for (const auto& c : cases)
    {
        ControlValues values;
        values.lowDb = values.presenceDb = values.airDb = c.decibels;
        const auto controls = makeChannelControls (values);
        EXPECT_NEAR (controls.lowWeight, c.weight, 1.0e-5f) << c.decibels;
        EXPECT_EQ (controls.midWeight, controls.lowWeight);
        EXPECT_EQ (controls.highWeight, controls.lowWeight);
    }

    // 0 dB leaves the band out of the sum entirely.
    EXPECT_EQ (makeChannelControls ({}).lowWeight, 0.0f);
}

TEST (ChannelControls, trimsAreDecibelsAndDriveAndDepthAreLimited)
{
    struct
    {
        float drive, opto;
        float preDrive, cellDrive, lampDrive, depth;
    } const cases[] = {
        { 0.0f, 0.0f, 1.0f, 1.0f, 0.7f, 0.0f },
        { 0.5f, 0.5f, 1.95f, 1.35f, 2.8f, 0.5f },
        { 1.0f, 1.0f, 2.9f, 1.7f, 4.9f, 1.0f },
        { 3.0f, 2.0f, 2.9f, 1.7f, 4.9f, 1.0f },
        { -1.0f, -1.0f, 1.0f, 1.0f, 0.7f, 0.0f },
    };

    for (const auto& c : cases)
    {
        ControlValues values;
        values.drive = c.drive;
        values.opto = c.opto;
        const auto controls = makeChannelControls (values);
        EXPECT_FLOAT_EQ (controls.preDriveGain, c.preDrive) << c.drive;
        EXPECT_FLOAT_EQ (controls.cellDrive, c.cellDrive) << c.drive;
        EXPECT_FLOAT_EQ (controls.lampDrive, c.lampDrive) << c.drive;
        EXPECT_FLOAT_EQ (controls.opticalDepth, c.depth) << c.opto;
    }

    ControlValues values;
    values.inputDb = 6.0f;
    values.outputDb = -9.98f;
    const auto controls = makeChannelControls (values);
    EXPECT_NEAR (controls.inputGain, std::pow (10.0, 6.0 / 20.0), 1.0e-6);
    EXPECT_NEAR (controls.outputGain, std::pow (10.0, -9.98 / 20.0), 1.0e-6);
}
