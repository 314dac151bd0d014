#pragma once

#include "persistence/FactoryPresets.h"

#include <cstdlib>
#include <optional>
#include <string>

// How the plug-in's presets are named to a CLAP host's preset browser, shared by the
// preset-discovery provider that lists them and the preset load that applies them.
//
// Factory programs live inside the plug-in file (location kind "plugin", no location); the load
// key is the program's number as a host's program list counts them, from 0. User presets: the
// user presets file is the location, a preset's name its load key (a name is unique within the
// file).
namespace clapPresetLocations
{
inline std::string factoryLoadKey (int program) { return std::to_string (program); }

inline std::optional<int> factoryProgramFromLoadKey (const char* loadKey)
{
    if (loadKey == nullptr || *loadKey < '0' || *loadKey > '9')
        return std::nullopt;

    char* end = nullptr;
    const auto number = std::strtol (loadKey, &end, 10);

    if (*end != '\0' || number < 0 || number >= numFactoryPresets)
        return std::nullopt;

    return static_cast<int> (number);
}
} // namespace clapPresetLocations
