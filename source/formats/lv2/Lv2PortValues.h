#pragma once

#include <JuceHeader.h>

#include "formats/lv2/Lv2Ports.h"

#include <algorithm>

// A finite value of a parameter's port as the parameter's normalised value: limited to the
// range, then snapped to the step by the parameter's own conversion. The one way the block
// and the editor take a host's port value.
inline float normalisedValueFromPort (const juce::RangedAudioParameter& parameter, ParameterIndex index, float portValue)
{
    const auto& row = describe (index);
    return parameter.convertTo0to1 (std::clamp (lv2ports::plainValueFromPort (index, portValue), row.minimum, row.maximum));
}
