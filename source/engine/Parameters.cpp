/*
 * Builds the host's parameter layout from the parameter table, and supplies the text conversions
 * and the plain-value setter that the layout and presets use. createParameterLayout walks the
 * table in order, and makeParameter turns each row into a parameter by its kind. Decibel,
 * proportion and output-trim rows become modulatable parameters; the last two get their own text
 * functions. The oversampling choice and the power switch become guarded choice and bool
 * parameters.
 */
#include "Parameters.h"
#include "PluginProcessor.h"
#include "engine/ModulatableParameter.h"
#include "engine/ParameterGuards.h"

#include <cmath>

namespace parameterText
{
juce::String percentFromValue (float value)
{
    // nearbyint rounds halves to even in the default rounding mode: 0.125 shows 12%.
    const float percent = value * 100.0f;
    // A value of 0.5 shows "50%", and 0.125 reaches nearbyint as 12.5.
    return juce::String (static_cast<long long> (std::nearbyint (percent))) + "%";
}

float valueFromPercent (const juce::String& text)
{
    // "nan" and "inf" stay what they are, so that the parameter keeps its value.
    const float value = text.getFloatValue() / 100.0f;
    // "150%" reads 1.5 and is limited to 1, while "-20" becomes 0.
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : value;
}

juce::String outputTrimFromValue (float storedValue)
{
    const float shown = storedValue + outputTrimDisplayOffsetDb;
    // A stored -9.98 shows "0.00", and the stored maximum 8.02 shows "18.00".
    return juce::String (shown, 2);
}

float valueFromOutputTrim (const juce::String& text)
{
    // This is the inverse of outputTrimFromValue: the text "6" gives a stored -3.98.
    return text.getFloatValue() - outputTrimDisplayOffsetDb;
}
} // namespace parameterText

bool setParameterFromPlainValue (juce::AudioProcessorValueTreeState& state,
                                 const juce::String& parameterId,
                                 float plainValue)
{
    auto* parameter = state.getParameter (parameterId);
    // An ID that names no parameter in the tree leaves every value as it was.
    if (parameter == nullptr)
        return false;

    // The gesture brackets a single change, so the host sees one edit; convertTo0to1 maps the
    // plain value through the parameter's own range.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
    return true;
}

namespace
{
// Every parameter keeps its value when a host sends one that is not a number; the continuous
// ones are modulatable parameters, which keep theirs the same way.
using ChoiceParameter = parameterGuards::KeepsFiniteValue<juce::AudioParameterChoice>;
using SwitchParameter = parameterGuards::KeepsFiniteValue<juce::AudioParameterBool>;

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterDescription& row)
{
    const juce::ParameterID id { row.id, parameterVersionHint };
    const juce::NormalisableRange<float> range (row.minimum, row.maximum, row.step);

    switch (row.kind)
    {
        case ParameterKind::decibels:
            return makeModulatableParameter (id, row.name, range, row.defaultValue,
                                             juce::AudioParameterFloatAttributes().withLabel (row.label));

        case ParameterKind::proportion:
            return makeModulatableParameter (
                id, row.name, range, row.defaultValue,
                juce::AudioParameterFloatAttributes()
                    .withLabel (row.label)
                    .withStringFromValueFunction ([] (float value, int) { return parameterText::percentFromValue (value); })
                    .withValueFromStringFunction ([] (const juce::String& text) { return parameterText::valueFromPercent (text); }));

        case ParameterKind::outputTrim:
            return makeModulatableParameter (
                id, row.name, range, row.defaultValue,
                juce::AudioParameterFloatAttributes()
                    .withLabel (row.label)
                    .withStringFromValueFunction ([] (float value, int) { return parameterText::outputTrimFromValue (value); })
                    .withValueFromStringFunction ([] (const juce::String& text) { return parameterText::valueFromOutputTrim (text); }));

        case ParameterKind::choice:
            // The choice lists oversamplingChoiceNames, and the table's default of 2 selects "4x".
            return std::make_unique<ChoiceParameter> (id, row.name, oversamplingChoiceNames,
                                                      static_cast<int> (row.defaultValue));

        case ParameterKind::toggle:
            // Toggle rows leave the switch for the bool parameter below; the power default of 1 is
            // at least 0.5, so it starts on.
            break;
    }

    return std::make_unique<SwitchParameter> (id, row.name, row.defaultValue >= 0.5f);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VeskSchematicPluginAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Rows go in table order, which the table's static checks tie to ParameterIndex, so the host's
    // order follows the enum.
    for (const auto& row : parameterTable)
        layout.add (makeParameter (row));

    return layout;
}
