#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The eleven parameters, described once. The parameter layout, the presets, the block
// reader and every format's own description (the LV2 ports and turtle files among them)
// read this table; a parameter is found by its name in ParameterIndex, never by counting.
// The order is the host's parameter order and the order presets are applied in, and a
// parameter's ID is stored in sessions and preset files: neither may ever change.
enum class ParameterIndex : int
{
    input,
    drive,
    low,
    presence,
    air,
    opto,
    speed,
    mix,
    output,
    oversampling,
    power
};

inline constexpr int numParameters = 11;

// How a value is shown and what a host may offer for it.
enum class ParameterKind
{
    decibels,   // a level or cell gain in dB
    proportion, // 0..1, shown as a percentage
    outputTrim, // dB, stored 9.98 dB below what the user sees
    choice,     // an index into a list of names
    toggle      // off or on
};

struct ParameterDescription
{
    ParameterIndex index;
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum, maximum, step, defaultValue;
    const char* label;
};

// The output trim is stored 9.98 dB below the level the user sees: the stored range
// -27.98 .. 8.02 shows as -18 .. +18 dB, and 0 dB shown is stored as -9.98.
inline constexpr float outputTrimDisplayOffsetDb = 9.98f;

inline constexpr std::array<const char*, 5> oversamplingChoiceTexts { "1x", "2x", "4x", "8x", "16x" };
inline constexpr int defaultOversamplingChoice = 2;

inline constexpr std::array<ParameterDescription, numParameters> parameterTable { {
    { ParameterIndex::input, "input", "Input", ParameterKind::decibels, -18.0f, 18.0f, 0.01f, 0.0f, "dB" },
    { ParameterIndex::drive, "drive", "Lamp Drive", ParameterKind::proportion, 0.0f, 1.0f, 0.001f, 0.0f, "%" },
    { ParameterIndex::low, "low", "Low Cell", ParameterKind::decibels, -12.0f, 12.0f, 0.01f, 0.0f, "dB" },
    { ParameterIndex::presence, "presence", "Mid Cell", ParameterKind::decibels, -12.0f, 12.0f, 0.01f, 0.0f, "dB" },
    { ParameterIndex::air, "air", "HF Cell", ParameterKind::decibels, -12.0f, 12.0f, 0.01f, 0.0f, "dB" },
    { ParameterIndex::opto, "opto", "LDR Depth", ParameterKind::proportion, 0.0f, 1.0f, 0.001f, 0.0f, "%" },
    { ParameterIndex::speed, "speed", "Thermal", ParameterKind::proportion, 0.0f, 1.0f, 0.001f, 0.0f, "%" },
    { ParameterIndex::mix, "mix", "Mix", ParameterKind::proportion, 0.0f, 1.0f, 0.001f, 1.0f, "%" },
    { ParameterIndex::output, "output", "Output", ParameterKind::outputTrim,
      -27.98f, 8.02f, 0.01f, -outputTrimDisplayOffsetDb, "dB" },
    { ParameterIndex::oversampling, "oversampling", "Oversampling", ParameterKind::choice,
      0.0f, static_cast<float> (oversamplingChoiceTexts.size() - 1), 1.0f, static_cast<float> (defaultOversamplingChoice), "" },
    { ParameterIndex::power, "power", "Power", ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, "" },
} };

constexpr const ParameterDescription& describe (ParameterIndex index)
{
    return parameterTable[static_cast<std::size_t> (index)];
}

constexpr std::size_t positionOf (ParameterIndex index) { return static_cast<std::size_t> (index); }

namespace parameterTableChecks
{
constexpr bool rowsSitAtTheirOwnIndex()
{
    for (std::size_t i = 0; i < parameterTable.size(); ++i)
        if (positionOf (parameterTable[i].index) != i)
            return false;
    return true;
}

constexpr bool idsAreUnique()
{
    for (std::size_t i = 0; i < parameterTable.size(); ++i)
        for (std::size_t j = i + 1; j < parameterTable.size(); ++j)
            if (std::string_view (parameterTable[i].id) == parameterTable[j].id)
                return false;
    return true;
}

constexpr bool defaultsLieInTheirRanges()
{
    for (const auto& row : parameterTable)
        if (! (row.minimum <= row.defaultValue && row.defaultValue <= row.maximum))
            return false;
    return true;
}

static_assert (rowsSitAtTheirOwnIndex(), "each row of the parameter table sits at its own ParameterIndex");
static_assert (positionOf (ParameterIndex::power) + 1 == numParameters, "ParameterIndex names every row");
static_assert (idsAreUnique(), "parameter IDs are unique");
static_assert (defaultsLieInTheirRanges(), "every default lies in its range");
} // namespace parameterTableChecks
