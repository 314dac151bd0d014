#pragma once

#include <JuceHeader.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// A named snapshot of parameter values stored by the user. The map is ordered by
// comparing IDs code point by code point, which is also the order the file lists them.
struct UserPreset
{
    juce::String name;
    std::map<juce::String, float> values;

    // The element this preset was read from, if any: a rewrite keeps what it holds that this
    // version does not read (a later version's attributes and elements).
    std::shared_ptr<const juce::XmlElement> storedElement {};
};

// The presets a user presets file holds, in its order; nothing when the file is missing, cannot
// be read or is not a user presets file. For readers outside an instance (a host's preset
// browser); an instance keeps its own list.
std::optional<std::vector<UserPreset>> readUserPresetsFile (const juce::File& file);
