#include "engine/BlockParameters.h"
#include "engine/Parameters.h"

#include <algorithm>
#include <cmath>

BlockParameterReader::BlockParameterReader (juce::AudioProcessorValueTreeState& state)
{
    jassert (presetParameterIds.size() == static_cast<int> (sources.size()));

    for (size_t i = 0; i < sources.size(); ++i)
    {
        const auto& id = presetParameterIds[static_cast<int> (i)];
        auto* parameter = state.getParameter (id);
        const auto& range = parameter->getNormalisableRange();

        sources[i].raw = state.getRawParameterValue (id);
        sources[i].minimum = range.start;
        sources[i].maximum = range.end;
        sources[i].lastGood = parameter->convertFrom0to1 (parameter->getDefaultValue());
    }
}

BlockParameterValues BlockParameterReader::read() noexcept
{
    std::array<float, 11> values {};

    for (size_t i = 0; i < sources.size(); ++i)
    {
        auto& source = sources[i];
        const float value = source.raw->load();

        if (std::isfinite (value))
            source.lastGood = std::clamp (value, source.minimum, source.maximum);

        values[i] = source.lastGood;
    }

    // In the order of presetParameterIds.
    return { values[0], values[1], values[2], values[3], values[4], values[5],
             values[6], values[7], values[8], values[9], values[10] };
}

int oversamplingChoiceFrom (float plainValue, int fallback) noexcept
{
    if (! std::isfinite (plainValue))
        return fallback;

    // nearbyint rounds halves to even in the default rounding mode; the limit comes first,
    // so the conversion to int is always defined.
    const float lastChoice = static_cast<float> (oversamplingChoiceNames.size() - 1);
    return static_cast<int> (std::nearbyint (std::clamp (plainValue, 0.0f, lastChoice)));
}
