#pragma once

#include "engine/ParameterTable.h"

#include <array>
#include <cstdint>

// The LV2 plug-in's ports, by index. Port symbols are stored in hosts' sessions and in
// preset files, so they never change: the parameters' own IDs, and for the rest the symbols
// the plug-in's first LV2 release used.
namespace lv2ports
{
inline constexpr std::array<const char*, 2> audioInputSymbols { "audio_in_1", "audio_in_2" };
inline constexpr std::array<const char*, 2> audioOutputSymbols { "audio_out_1", "audio_out_2" };

inline constexpr uint32_t firstAudioInput = 0;
inline constexpr uint32_t firstAudioOutput = 2;
inline constexpr uint32_t firstParameter = 4;

constexpr uint32_t parameterPort (ParameterIndex index)
{
    return firstParameter + static_cast<uint32_t> (positionOf (index));
}

// The host's bypass (lv2:enabled), the offline render flag (lv2:freeWheeling) and the
// latency report (lv2:reportsLatency).
inline constexpr uint32_t enabled = firstParameter + numParameters;
inline constexpr uint32_t freeWheeling = enabled + 1;
inline constexpr uint32_t latency = freeWheeling + 1;

// What the editor's meters show, for hosts' generic controls.
enum class Meter
{
    inputLeft,
    inputRight,
    outputLeft,
    outputRight,
    gainReduction,
    lamp
};

struct MeterDescription
{
    Meter meter;
    const char* symbol;
    const char* name;
    float minimum, maximum;
    const char* unit; // an LV2 units: name, or nullptr
};

inline constexpr std::array<MeterDescription, 6> meters { {
    { Meter::inputLeft, "input_level_left", "Input Level Left", 0.0f, 1.0f, "coef" },
    { Meter::inputRight, "input_level_right", "Input Level Right", 0.0f, 1.0f, "coef" },
    { Meter::outputLeft, "output_level_left", "Output Level Left", 0.0f, 1.0f, "coef" },
    { Meter::outputRight, "output_level_right", "Output Level Right", 0.0f, 1.0f, "coef" },
    { Meter::gainReduction, "gain_reduction", "Gain Reduction", 0.0f, 60.0f, "db" },
    { Meter::lamp, "lamp_level", "Lamp Level", 0.0f, 1.0f, "coef" },
} };

inline constexpr uint32_t firstMeter = latency + 1;

constexpr uint32_t meterPort (Meter meter) { return firstMeter + static_cast<uint32_t> (meter); }

inline constexpr uint32_t count = firstMeter + static_cast<uint32_t> (meters.size());

namespace checks
{
constexpr bool metersSitAtTheirOwnIndex()
{
    for (std::size_t i = 0; i < meters.size(); ++i)
        if (static_cast<std::size_t> (meters[i].meter) != i)
            return false;
    return true;
}
static_assert (metersSitAtTheirOwnIndex(), "each meter row sits at its own Meter");
} // namespace checks

// A parameter port carries the plain value in the units the user sees. Only the output trim
// differs from the stored value: the port shows -18 .. +18 dB, the parameter stores it 9.98 dB
// lower.
constexpr float portValueFromPlain (ParameterIndex index, float plain)
{
    return describe (index).kind == ParameterKind::outputTrim ? plain + outputTrimDisplayOffsetDb : plain;
}

constexpr float plainValueFromPort (ParameterIndex index, float portValue)
{
    return describe (index).kind == ParameterKind::outputTrim ? portValue - outputTrimDisplayOffsetDb : portValue;
}

// The URIs the state is kept under; the plug-in's first LV2 release wrote the same ones, so
// sessions and presets of either release open in the other.
inline constexpr const char* stateKeySuffix = ":StateString";
inline constexpr const char* programKeySuffix = ":Program";
inline constexpr const char* uiSuffix = ":UI";
inline constexpr const char* presetSuffix = ":preset"; // followed by the program number, from 1
} // namespace lv2ports
