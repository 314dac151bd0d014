// Match level as the measurement sheet sees it: the gain at 1 kHz for -18 dBFS is 0 dB for
// every factory program and across the controls, where without it the programs spread.

#include "Measurements.h"
#include "ProcessorWithSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The sheet's "Gain at 1 kHz" line: the response point nearest 1 kHz.
double gainAtOneKilohertz (juce::AudioProcessor& processor)
{
    // Measures at -18 dBFS and returns NaN when there are no gains, so the caller's EXPECT_NEAR
    // fails instead of the code reading past an empty vector.
    analyze::ResponseCurve curve;
    const auto result = analyze::measureResponse (processor, -18.0, curve);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    if (curve.gainsDb.empty())
        return std::numeric_limits<double>::quiet_NaN();
    size_t nearest = 0;
    // Nearness is distance in log frequency: 1100 Hz is |ln 1.1| = 0.095 away and 900 Hz is |ln
    // 0.9| = 0.105, so 1100 wins although both are 100 Hz off. On a tie the strict < keeps the
    // earlier point.
    for (size_t i = 0; i < curve.frequencies.size(); ++i)
        if (std::abs (std::log (curve.frequencies[i] / 1000.0)) < std::abs (std::log (curve.frequencies[nearest] / 1000.0)))
            nearest = i;
    return curve.gainsDb[nearest];
}

// Builds a fresh processor for every call, so no state carries over from one measurement to the
// next. An empty preset string is passed through with the settings to applySettings.
std::unique_ptr<juce::AudioProcessor> processorWith (const juce::String& preset,
                                                     std::vector<render::ParameterSetting> settings,
                                                     bool matchLevel)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    render::Options options;
    options.preset = preset;
    options.settings = std::move (settings);
    options.matchLevel = matchLevel;
    render::AppliedSettings applied;
    const auto result = render::applySettings (*processor, options, applied);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return processor;
}

// How far, in dB, a measured gain may sit from 0 dB with match level on.
constexpr double tolerance = 0.3;
} // namespace

TEST (MatchLevelMeasurement, everyProgramMeasuresZeroDecibels)
{
    double quietest = 0.0, loudest = 0.0;
    // Programs 0 to 32, each selected by passing its number as text to the preset option.
    for (int program = 0; program < 33; ++program)
    {
        const auto preset = juce::String (program);
        auto off = processorWith (preset, {}, false);
        auto on = processorWith (preset, {}, true);
        SCOPED_TRACE (off->getProgramName (program).toStdString());

        const double gainOff = gainAtOneKilohertz (*off);
        const double gainOn = gainAtOneKilohertz (*on);
        EXPECT_NEAR (gainOn, 0.0, tolerance) << "off: " << gainOff << " dB";
        // Both extremes start at 0 dB, so the spread checked below always includes 0 dB, even if
        // every program sits on one side of it.
        quietest = std::min (quietest, gainOff);
        loudest = std::max (loudest, gainOff);

        // Writes both gains for each program into the test report.
        RecordProperty ("program" + std::to_string (program),
                        (off->getProgramName (program) + ": off " + juce::String (gainOff, 2) + " dB, on "
                         + juce::String (gainOn, 2) + " dB").toStdString());
    }
    // Without it the programs are not equally loud, or the test above would prove nothing.
    EXPECT_GT (loudest - quietest, 3.0);
}

TEST (MatchLevelMeasurement, theControlsMeasureZeroDecibels)
{
    // Combinations that push the input, drive, opto, tone cells, mix, output, speed and
    // oversampling to their extremes. Match level must still bring each one to 0 dB at 1 kHz.
    const std::vector<std::vector<render::ParameterSetting>> table {
        {},
        { { "drive", "100%" }, { "opto", "100%" } },
        { { "input", "18" }, { "drive", "60%" }, { "opto", "50%" } },
        { { "input", "-18" }, { "drive", "100%" } },
        { { "low", "12" }, { "presence", "-12" }, { "air", "12" }, { "drive", "30%" } },
        { { "low", "-12" }, { "presence", "12" }, { "air", "-12" }, { "drive", "80%" }, { "opto", "70%" } },
        { { "mix", "50%" }, { "drive", "100%" }, { "opto", "100%" }, { "presence", "12" } },
        { { "output", "8" }, { "input", "12" }, { "drive", "90%" } },
        { { "output", "-18" }, { "speed", "100%" }, { "opto", "100%" } },
        { { "oversampling", "1x" }, { "drive", "90%" }, { "air", "12" } },
        { { "oversampling", "16x" }, { "input", "12" }, { "opto", "100%" } },
    };

    for (const auto& settings : table)
    {
        juce::String name;
        for (const auto& setting : settings)
            name << setting.id << "=" << setting.text << " ";
        SCOPED_TRACE (name.toStdString());
        auto on = processorWith ({}, settings, true);
        const double gainOn = gainAtOneKilohertz (*on);
        EXPECT_NEAR (gainOn, 0.0, tolerance);
        RecordProperty (("settings " + name).toStdString(), juce::String (gainOn, 2).toStdString());
    }
}

// Off, the measurement is exactly the one of an instance that never heard of it.
TEST (MatchLevelMeasurement, offMeasuresAsBefore)
{
    // The overload from ProcessorWithSettings.h never touches matchLevel. The exact equality below
    // requires that turning the option off changes nothing at all.
    auto untouched = processorWith (std::vector<render::ParameterSetting> { { "drive", "80%" } });
    auto off = processorWith ({}, { { "drive", "80%" } }, false);
    EXPECT_EQ (gainAtOneKilohertz (*off), gainAtOneKilohertz (*untouched));
}
