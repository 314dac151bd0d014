#pragma once

#include <JuceHeader.h>

#include "engine/ParameterTable.h"

// The eleven parameter IDs (engine/ParameterTable.h), by name.
namespace parameterIds
{
inline constexpr const char* input = describe (ParameterIndex::input).id;
inline constexpr const char* drive = describe (ParameterIndex::drive).id;
inline constexpr const char* low = describe (ParameterIndex::low).id;
inline constexpr const char* presence = describe (ParameterIndex::presence).id;
inline constexpr const char* air = describe (ParameterIndex::air).id;
inline constexpr const char* opto = describe (ParameterIndex::opto).id;
inline constexpr const char* speed = describe (ParameterIndex::speed).id;
inline constexpr const char* mix = describe (ParameterIndex::mix).id;
inline constexpr const char* output = describe (ParameterIndex::output).id;
inline constexpr const char* oversampling = describe (ParameterIndex::oversampling).id;
inline constexpr const char* power = describe (ParameterIndex::power).id;
} // namespace parameterIds

// The IDs in the host's order, which is also the order every preset is applied in.

inline const juce::StringArray presetParameterIds = []
{
    juce::StringArray ids;
    for (const auto& row : parameterTable)
        ids.add (row.id);
    return ids;
}();

// Every parameter ID carries this version hint.
constexpr int parameterVersionHint = 4;

inline const juce::StringArray oversamplingChoiceNames (oversamplingChoiceTexts.data(), (int) oversamplingChoiceTexts.size());
constexpr int defaultOversamplingIndex = defaultOversamplingChoice;

namespace parameterText
{
// "12%": the value times 100 in single precision, rounded half to even.
juce::String percentFromValue (float value);
// "35%" and "35" both read 0.35; the result is limited to 0..1.
float valueFromPercent (const juce::String& text);
// The output trim as the user sees it, always with two decimals.
juce::String outputTrimFromValue (float storedValue);
// The shown trim back to the stored value.
float valueFromOutputTrim (const juce::String& text);
} // namespace parameterText

// Sets a parameter from a plain value inside one change gesture, the way every preset
// operation does it. The value is limited to the range and snapped to the step.
// Returns false when the tree holds no parameter with that ID.
bool setParameterFromPlainValue (juce::AudioProcessorValueTreeState& state,
                                 const juce::String& parameterId,
                                 float plainValue);
