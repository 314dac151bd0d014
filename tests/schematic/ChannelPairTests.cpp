// The channels run side by side in vector lanes must give, bit for bit, what each channel
// model gives sample by sample: every setting, rate, run length and channel layout, on
// programme, silence, full-scale squares and the extreme settings.

#include "SignalMeasurement.h"
#include "schematic/ChannelPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace schematic;

namespace
{
// Compares through the raw bits, so a result of -0 against +0, or two NaNs, counts as a mismatch
// where == would not.
std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

enum class Signal
{
    programme,
    silence,
    fullScaleSquare,
    overload
};

// A different signal on each channel, so that a swapped or shared lane shows.
std::vector<float> makeSignal (Signal signal, double rate, size_t length, int channel)
{
    std::vector<float> x (length, 0.0f);
    // The seed 17 + channel gives each channel its own repeatable noise, and a fresh generator per
    // call means every call with the same arguments returns the same vector.
    std::minstd_rand random (static_cast<unsigned> (17 + channel));
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        switch (signal)
        {
            case Signal::programme:
                // Channel 0 gets a 70 Hz tone and channel 1 a 110 Hz tone, both with a 5100 Hz
                // tone and a burst of noise in the first 5 ms of every 20 ms.
                x[i] = static_cast<float> (0.6 * std::sin (2.0 * testsignals::pi * (70.0 + 40.0 * channel) * t)
                                           + 0.2 * std::sin (2.0 * testsignals::pi * 5100.0 * t))
                     + (std::fmod (t, 0.02) < 0.005 ? 0.5f * noise (random) : 0.0f);
                break;
            case Signal::silence:
                break;
            case Signal::fullScaleSquare:
                // The squares run at 200 Hz on channel 0 and 250 Hz on channel 1 and only ever
                // take the values +1 and -1.
                x[i] = std::fmod (t * (200.0 + 50.0 * channel), 1.0) < 0.5 ? 1.0f : -1.0f;
                break;
            case Signal::overload:
                // Peaks reach 40, far past full scale, to drive every stage into its limits.
                x[i] = 40.0f * noise (random);
                break;
        }
    }
    return x;
}

struct Setting
{
    // The speed is not among the controls and is applied run by run through setThermalSpeed.
    float inputDb, drive, lowDb, presenceDb, airDb, opto, speed, outputDb;
};

const Setting settings[] = {
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, -9.98f },          // the defaults
    { 6.0f, 0.45f, 3.0f, -2.0f, 4.0f, 0.6f, 0.5f, -9.98f },        // busy
    { 24.0f, 1.0f, 12.0f, 12.0f, 12.0f, 1.0f, 1.0f, 10.02f },      // everything up
    { -24.0f, 0.0f, -12.0f, -12.0f, -12.0f, 1.0f, 0.0f, -30.0f },  // everything down
    { 12.0f, 1.0f, -12.0f, 12.0f, -12.0f, 0.0f, 0.0f, 0.0f },      // alternating bands, no depth
};

// Sets every control except speed; any ControlValues field not set here keeps its default.
ChannelControls controlsFor (const Setting& s)
{
    ControlValues values;
    values.inputDb = s.inputDb;
    values.drive = s.drive;
    values.lowDb = s.lowDb;
    values.presenceDb = s.presenceDb;
    values.airDb = s.airDb;
    values.opto = s.opto;
    values.outputDb = s.outputDb;
    return makeChannelControls (values);
}
} // namespace

class ChannelPair : public ::testing::TestWithParam<LaneWidth>
{
};

TEST_P (ChannelPair, sameBitsAsEachChannelSampleBySample)
{
    // Skips the test when canRun reports that this lane width cannot run here.
    if (! canRun (GetParam()))
        GTEST_SKIP() << "this processor has no AVX2";

    constexpr size_t length = 3000;
    for (const double rate : { 44100.0, 96000.0, 192000.0, 384000.0, 768000.0, 6144000.0 })
        for (const auto signal : { Signal::programme, Signal::silence, Signal::fullScaleSquare, Signal::overload })
            for (const auto& setting : settings)
                for (const size_t numChannels : { size_t { 1 }, size_t { 2 } })
                    for (const size_t runLength : { size_t { 1 }, size_t { 37 }, size_t { 512 } })
                    {
                        // The reference models run one sample at a time, and the vector models run
                        // through processChannels on the same input.
                        const auto controls = controlsFor (setting);
                        std::array<std::vector<float>, 2> expected, actual;
                        std::array<ChannelModel, 2> reference, vector;
                        for (size_t ch = 0; ch < 2; ++ch)
                        {
                            // Both copies start from the same signal and are overwritten in place
                            // with the outputs.
                            expected[ch] = actual[ch] = makeSignal (signal, rate, length, static_cast<int> (ch));
                            reference[ch].prepare (rate);
                            vector[ch].prepare (rate);
                        }

                        // Maxima are taken across every processed channel and every run, matching
                        // the readings that processChannels accumulates across all its calls.
                        float largestReduction = 0.0f, largestLight = 0.0f;
                        RunReadings readings;
                        // The last run may be short: 3000 samples in runs of 37 give 81 full runs
                        // and a final 3, and runs of 512 give 5 full runs and a final 440.
                        for (size_t start = 0; start < length; start += runLength)
                        {
                            const size_t n = std::min (runLength, length - start);
                            // The speed changes from run to run, as from block to block.
                            const float speed = setting.speed * static_cast<float> ((start / runLength) % 3) * 0.5f;
                            // In a mono case only channel 0 is processed, so expected[1] keeps its
                            // unprocessed input.
                            for (size_t ch = 0; ch < numChannels; ++ch)
                            {
                                reference[ch].setThermalSpeed (speed);
                                vector[ch].setThermalSpeed (speed);
                                for (size_t i = start; i < start + n; ++i)
                                {
                                    expected[ch][i] = reference[ch].processSample (expected[ch][i], controls);
                                    largestReduction = std::max (largestReduction, reference[ch].lastGainReductionDb);
                                    largestLight = std::max (largestLight, reference[ch].opticalCell.ldr);
                                }
                            }
                            // Both models and both blocks are passed even in mono, and numChannels
                            // decides how many are used.
                            ChannelModel* models[2] = { &vector[0], &vector[1] };
                            float* samples[2] = { actual[0].data() + start, actual[1].data() + start };
                            // The same readings object is passed to every run, so its values cover
                            // the whole signal.
                            processChannels (models, samples, numChannels, n, controls, readings, GetParam());
                        }

                        const auto where = ::testing::Message() << rate << " Hz, signal " << static_cast<int> (signal)
                                                                << ", drive " << setting.drive << ", " << numChannels
                                                                << " channel(s), runs of " << runLength;
                        for (size_t ch = 0; ch < numChannels; ++ch)
                        {
                            for (size_t i = 0; i < length; ++i)
                                ASSERT_EQ (bitsOf (expected[ch][i]), bitsOf (actual[ch][i])) << where << ", channel " << ch << ", sample " << i;
                            // The states left in the optical cell must also match, so that the
                            // next block would start from the same point.
                            EXPECT_EQ (bitsOf (reference[ch].opticalCell.ldr), bitsOf (vector[ch].opticalCell.ldr)) << where;
                            EXPECT_EQ (bitsOf (reference[ch].opticalCell.lamp), bitsOf (vector[ch].opticalCell.lamp)) << where;
                            EXPECT_EQ (bitsOf (reference[ch].opticalCell.gain), bitsOf (vector[ch].opticalCell.gain)) << where;
                            EXPECT_EQ (bitsOf (reference[ch].lastGainReductionDb), bitsOf (vector[ch].lastGainReductionDb)) << where;
                        }
                        // The unused second model of a mono run is left alone.
                        if (numChannels == 1)
                        {
                            // The second vector model was prepared but never processed, and its
                            // lamp is expected to stay at 0.
                            EXPECT_EQ (vector[1].opticalCell.lamp, 0.0f) << where;
                        }

                        // One logarithm of the smallest gain gives the largest reduction of any sample.
                        EXPECT_EQ (bitsOf (largestReduction), bitsOf (std::max (0.0f, gainReductionDbFor (readings.smallestGain)))) << where;
                        // The largest LDR value across all runs must come out of the readings as
                        // the same bits.
                        EXPECT_EQ (bitsOf (largestLight), bitsOf (readings.largestLight)) << where;
                    }
}

// Names each instance after its lane width, giving fourLanes and eightLanes.
INSTANTIATE_TEST_SUITE_P (Widths, ChannelPair, ::testing::Values (LaneWidth::four, LaneWidth::eight),
                          [] (const auto& instance) { return instance.param == LaneWidth::four ? "fourLanes" : "eightLanes"; });
