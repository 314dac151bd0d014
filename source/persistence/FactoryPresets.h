#pragma once

#include "engine/ParameterTable.h"

#include <array>

// One factory program. All values are plain parameter values; the output trim is the
// stored value, 9.98 dB below what the user sees.
struct FactoryPreset
{
    const char* name;
    float input, drive, low, presence, air, opto, speed, mix, output;
    int oversamplingIndex;
    bool power;
};

constexpr int numFactoryPresets = 33;

extern const std::array<FactoryPreset, numFactoryPresets> factoryPresets;

// A program's plain value of one parameter (the factor as its choice index, power as 0 or 1).
constexpr float factoryPresetValue (const FactoryPreset& preset, ParameterIndex index)
{
    switch (index)
    {
        case ParameterIndex::input: return preset.input;
        case ParameterIndex::drive: return preset.drive;
        case ParameterIndex::low: return preset.low;
        case ParameterIndex::presence: return preset.presence;
        case ParameterIndex::air: return preset.air;
        case ParameterIndex::opto: return preset.opto;
        case ParameterIndex::speed: return preset.speed;
        case ParameterIndex::mix: return preset.mix;
        case ParameterIndex::output: return preset.output;
        case ParameterIndex::oversampling: return static_cast<float> (preset.oversamplingIndex);
        case ParameterIndex::power: return preset.power ? 1.0f : 0.0f;
    }
    return 0.0f;
}
