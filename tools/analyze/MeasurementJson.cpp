/*
 * Turns one sheet's measurements into a JSON-ready juce::var tree for sheetToJson. Two helpers do
 * the work: number() turns any non-finite figure into a void var, which JUCE writes as null, and
 * object() builds a DynamicObject from name/value pairs. Each measurement list becomes an array of
 * such objects, and all of them are gathered under one top-level object with the heading's title
 * and the caller's parameters.
 */
#include "MeasurementJson.h"

#include <cmath>

namespace analyze
{
namespace
{
    juce::var number (double value)
    {
        // NaN and infinities become a void var, so a figure that was never found (for example a
        // burst's riseMs left at NaN) is written as null rather than as an invalid number.
        return std::isfinite (value) ? juce::var (value) : juce::var();
    }

    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        // The var constructed from this pointer takes reference-counted ownership of the
        // DynamicObject, so no delete is needed; if a name repeats, the later value replaces the
        // earlier one.
        auto* result = new juce::DynamicObject();
        for (const auto& [name, value] : properties)
            result->setProperty (name, value);
        return juce::var (result);
    }
} // namespace

juce::var sheetToJson (const SheetHeading& heading, const juce::var& parameters, const Measurements& m)
{
    juce::Array<juce::var> response;
    for (const auto& curve : m.response)
    {
        juce::Array<juce::var> points;
        // gainsDb is read at the frequencies' index, so both vectors must be the same length;
        // measureResponse pushes to both in step.
        for (size_t i = 0; i < curve.frequencies.size(); ++i)
            points.add (object ({ { "frequencyHz", number (curve.frequencies[i]) }, { "gainDb", number (curve.gainsDb[i]) } }));
        response.add (object ({ { "inputDbfs", curve.inputDb }, { "points", points } }));
    }

    juce::Array<juce::var> levels;
    for (const auto level : m.harmonics.levelsDb)
        levels.add (number (level));
    const auto harmonics = object ({ { "frequencyHz", m.harmonics.frequency },
                                     { "inputDbfs", m.harmonics.inputDb },
                                     { "levelsDbfs", levels },
                                     { "thdPercent", number (m.harmonics.thdPercent) },
                                     { "thdPlusNoisePercent", number (m.harmonics.thdPlusNoisePercent) } });

    juce::Array<juce::var> transfer;
    for (const auto& point : m.transfer)
        transfer.add (object ({ { "inputDbfs", point.inputDb },
                                { "outputDbfs", number (point.outputDb) },
                                { "gainReductionDb", number (point.gainReductionDb) } }));

    juce::Array<juce::var> bursts;
    // The index matters because measureAll measures the setting's own speed first and then 0 and
    // 100%, so only entry 0 is flagged settingsOwnSpeed; a speed of 0.5 is written as 50.
    for (size_t i = 0; i < m.bursts.size(); ++i)
        bursts.add (object ({ { "thermalSpeedPercent", number (m.bursts[i].speed * 100.0) },
                              { "settingsOwnSpeed", i == 0 },
                              { "lampRise63Ms", number (m.bursts[i].riseMs) },
                              { "lampFallTimeConstantMs", number (m.bursts[i].decayMs) } }));

    juce::Array<juce::var> aliasing;
    // The factor is written as text, so factor 4 reads "4x".
    for (const auto& spectrum : m.aliasing)
        aliasing.add (object ({ { "oversampling", juce::String (spectrum.factor) + "x" },
                                { "fundamentalDbfs", number (spectrum.fundamentalDb) },
                                { "strongestAliasDb", number (spectrum.strongestAliasDb) },
                                { "strongestAliasHz", number (spectrum.strongestAliasHz) } }));

    return object ({ { "title", heading.title },
                     { "parameters", parameters },
                     { "frequencyResponse", response },
                     { "harmonics", harmonics },
                     { "transfer", transfer },
                     { "toneBursts", bursts },
                     { "aliasing", aliasing } });
}
} // namespace analyze
