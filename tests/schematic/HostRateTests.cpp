// The circuit runs at the host rate times the oversampling factor, from 44.1 kHz to
// 6.144 MHz. A 1 kHz tone must come out of it at every host rate and factor as it does at
// 48 kHz with the default 4x: the same gain and third harmonic, early and late in the tone,
// so that nothing collapses or drifts. Runs through the lanes the processor uses; they give
// the scalar model's bits.

#include "SignalMeasurement.h"
#include "schematic/ChannelPair.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace schematic;
using namespace testsignals;

namespace
{
constexpr double hostRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
constexpr int factors[] = { 1, 2, 4, 8, 16 };

constexpr double toneHz = 1000.0;
constexpr double toneAmplitude = 0.25118864315095801; // -12 dBFS
constexpr double toneSeconds = 0.25;

// Whole numbers of periods at every rate: 10 ms is 441 samples at 44.1 kHz.
struct Window
{
    double startSeconds, lengthSeconds;
};
constexpr std::array<Window, 2> windows { { { 0.04, 0.02 }, { 0.23, 0.02 } } };

struct Setting
{
    const char* name;
    float drive, opto, speed, lowDb, presenceDb, airDb;
};

const Setting settings[] = {
    { "drive 50 %", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    { "drive 80 %", 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    { "drive 100 %", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    { "lamp and LDR at full depth and speed", 0.8f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f },
    { "three bands", 0.8f, 0.0f, 0.0f, 6.0f, -3.0f, 6.0f },
};

struct Tone
{
    double gainDb, thirdHarmonicDb; // the fundamental against the input, the third against the fundamental
};

using Measurement = std::array<Tone, windows.size()>;

Measurement measure (const std::vector<float>& input, double rate, const Setting& setting)
{
    ControlValues values;
    values.drive = setting.drive;
    values.opto = setting.opto;
    values.lowDb = setting.lowDb;
    values.presenceDb = setting.presenceDb;
    values.airDb = setting.airDb;
    values.outputDb = -9.98f; // the default trim
    const auto controls = makeChannelControls (values);

    ChannelModel model;
    model.prepare (rate);
    model.setThermalSpeed (setting.speed);
    auto output = input;
    ChannelModel* const models[2] = { &model, nullptr };
    float* const samples[2] = { output.data(), nullptr };
    RunReadings readings;
    processChannels (models, samples, 1, output.size(), controls, readings);

    Measurement measurement {};
    for (size_t w = 0; w < windows.size(); ++w)
    {
        const auto start = static_cast<size_t> (windows[w].startSeconds * rate + 0.5);
        const auto end = start + static_cast<size_t> (windows[w].lengthSeconds * rate + 0.5);
        const double fundamental = amplitudeAt (output, toneHz, rate, start, end);
        const double third = amplitudeAt (output, 3.0 * toneHz, rate, start, end);
        measurement[w] = { decibels (fundamental / toneAmplitude), decibels (third / fundamental) };
    }
    return measurement;
}

// The circuit knows only its own rate, so host rate and factor pairs with one product share
// a measurement.
std::vector<Measurement> measureAt (double rate)
{
    const auto input = sine (toneHz, toneAmplitude, rate, static_cast<size_t> (toneSeconds * rate));
    std::vector<Measurement> measurements;
    for (const auto& setting : settings)
        measurements.push_back (measure (input, rate, setting));
    return measurements;
}
} // namespace

TEST (HostRates, aToneSoundsAtEveryRateAndFactorAsAt48kHz)
{
    const auto references = measureAt (48000.0 * 4);

    std::map<double, std::vector<Measurement>> byCircuitRate;
    for (const double hostRate : hostRates)
    {
        for (const int factor : factors)
        {
            const double rate = hostRate * factor;
            if (byCircuitRate.count (rate) == 0)
                byCircuitRate[rate] = measureAt (rate);
            const auto& measurements = byCircuitRate[rate];

            for (size_t s = 0; s < std::size (settings); ++s)
            {
                for (size_t w = 0; w < windows.size(); ++w)
                {
                    const auto where = ::testing::Message() << hostRate << " Hz at " << factor << "x, " << settings[s].name
                                                            << ", from " << windows[w].startSeconds << " s";
                    EXPECT_NEAR (measurements[s][w].gainDb, references[s][w].gainDb, 0.25) << where;
                    EXPECT_NEAR (measurements[s][w].thirdHarmonicDb, references[s][w].thirdHarmonicDb, 1.5) << where;
                }
            }
        }
    }
}
