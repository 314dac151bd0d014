/*
 * Reads every parameter of the table once per block into plain values for the signal path. The
 * constructor finds each parameter in the tree by its table id, keeps its atomic value pointer and
 * range, and starts lastGood at its default as a plain value. read then refreshes lastGood only
 * from finite values, clamped to the range, and copies them into a BlockParameterValues by index.
 */
#include "engine/BlockParameters.h"
#include "engine/Parameters.h"

#include <algorithm>
#include <cmath>

BlockParameterReader::BlockParameterReader (juce::AudioProcessorValueTreeState& state)
{
    for (const auto& row : parameterTable)
    {
        const auto i = positionOf (row.index);
        const auto* id = row.id;
        auto* parameter = state.getParameter (id);
        // Each table id must name a parameter of the tree, since the pointer is used as found.
        const auto& range = parameter->getNormalisableRange();

        sources[i].raw = state.getRawParameterValue (id);
        sources[i].minimum = range.start;
        sources[i].maximum = range.end;
        sources[i].lastGood = parameter->convertFrom0to1 (parameter->getDefaultValue());
    }
}

BlockParameterValues BlockParameterReader::read() noexcept
{
    for (auto& source : sources)
    {
        const float value = source.raw->load();

        // A NaN or infinity leaves lastGood unchanged, so the block runs with the previous good
        // value, or the default if none came yet.
        if (std::isfinite (value))
            source.lastGood = std::clamp (value, source.minimum, source.maximum);
    }

    const auto valueOf = [this] (ParameterIndex index) { return sources[positionOf (index)].lastGood; };

    BlockParameterValues values {};
    values.input = valueOf (ParameterIndex::input);
    values.drive = valueOf (ParameterIndex::drive);
    values.low = valueOf (ParameterIndex::low);
    values.presence = valueOf (ParameterIndex::presence);
    values.air = valueOf (ParameterIndex::air);
    values.opto = valueOf (ParameterIndex::opto);
    values.speed = valueOf (ParameterIndex::speed);
    values.mix = valueOf (ParameterIndex::mix);
    values.output = valueOf (ParameterIndex::output);
    values.oversampling = valueOf (ParameterIndex::oversampling);
    values.power = valueOf (ParameterIndex::power);
    return values;
}

int oversamplingChoiceFrom (float plainValue, int fallback) noexcept
{
    if (! std::isfinite (plainValue))
        return fallback;

    // nearbyint rounds halves to even in the default rounding mode; the limit comes first,
    // so the conversion to int is always defined.
    const float lastChoice = static_cast<float> (oversamplingChoiceNames.size() - 1);
    // Example: 2.5 gives 2, 3.5 gives 4, and any negative value gives 0.
    return static_cast<int> (std::nearbyint (std::clamp (plainValue, 0.0f, lastChoice)));
}
