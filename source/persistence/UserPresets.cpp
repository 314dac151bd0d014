#include "DocumentReading.h"
#include "PluginProcessor.h"
#include "StorageLocations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr const char* defaultUserPresetName = "User Preset";

// A stored value as a float: the leading decimal number of its text, 0 when there is none.
// Text that reads as not-a-number counts as 0 and a value beyond the float range as the
// largest float of its sign, so every stored value can be applied, compared and written back.
float presetValueFromText (const juce::String& text)
{
    const auto value = documentReading::leadingNumber (text);

    if (std::isnan (value))
        return 0.0f;

    constexpr auto largest = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-largest, largest, value);
}

std::vector<UserPreset> presetsFromDocument (const juce::XmlElement& root)
{
    std::vector<UserPreset> presets;

    for (const auto* element : root.getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("PRESET"))
            continue;

        UserPreset preset { element->getStringAttribute ("name").trim(), {} };

        if (preset.name.isEmpty())
            continue;

        for (const auto* parameter : element->getChildIterator())
        {
            if (! parameter->getTagName().equalsIgnoreCase ("PARAM"))
                continue;

            const auto id = parameter->getStringAttribute ("id");

            if (id.isNotEmpty())
                preset.values[id] = presetValueFromText (parameter->getStringAttribute ("value"));
        }

        if (! preset.values.empty())
            presets.push_back (std::move (preset));
    }

    return presets;
}

juce::XmlElement documentFromPresets (const std::vector<UserPreset>& presets)
{
    juce::XmlElement root ("USER_PRESETS");

    for (const auto& preset : presets)
    {
        auto* element = root.createNewChildElement ("PRESET");
        element->setAttribute ("name", preset.name);

        for (const auto& [id, value] : preset.values)
        {
            auto* parameter = element->createNewChildElement ("PARAM");
            parameter->setAttribute ("id", id);
            parameter->setAttribute ("value", (double) value);
        }
    }

    return root;
}

// A presets file as it is on disk. One that exists but is not readable (it cannot be read,
// is not XML we take, or has another root) holds something that is not ours to overwrite.
struct PresetsFileContent
{
    bool exists = false;
    bool readable = false;
    std::vector<UserPreset> presets;
};

PresetsFileContent readPresetsFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::String text;

    if (! documentReading::readTextFile (file, text))
        return { true, false, {} };

    const auto root = documentReading::parseXml (text);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("USER_PRESETS"))
        return { true, false, {} };

    return { true, true, presetsFromDocument (*root) };
}

juce::File presetsFileIn (const juce::File& folder)
{
    return folder.getChildFile (storageLocations::userPresetsFileName);
}

// The file to read presets from: the presets file, or the earlier location while there is none.
juce::File presetsFileToRead (const juce::File& folder)
{
    const auto file = presetsFileIn (folder);
    return file.existsAsFile() ? file : storageLocations::earlierUserPresetsFile();
}

// Moves a presets file that cannot be read out of the way of the next save, next to itself,
// under a name that says so and is new, so an earlier unreadable file is kept too.
bool moveUnreadableFileAside (const juce::File& file)
{
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");

    for (int copy = 1; copy < 1000; ++copy)
    {
        const auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + " (unreadable " + stamp
                                                + (copy > 1 ? ", " + juce::String (copy) : juce::String()) + ")"
                                                + file.getFileExtension());

        if (! aside.exists())
            return file.moveFileTo (aside);
    }

    return false;
}

bool writePresetsFile (const juce::File& folder, const std::vector<UserPreset>& presets)
{
    // Always the documents folder, never the earlier location: the first change after
    // loading from there moves the presets to the new place.
    if (folder.createDirectory().failed())
        return false;

    return documentReading::replaceFileWithText (presetsFileIn (folder), documentFromPresets (presets).toString());
}
} // namespace

juce::File VeskSchematicPluginAudioProcessor::getUserPresetsDirectory() const
{
    return storageLocations::productFolder (juce::File::userDocumentsDirectory)
        .getChildFile (storageLocations::userPresetsFolderName);
}

void VeskSchematicPluginAudioProcessor::loadUserPresets()
{
    userPresets = readPresetsFile (presetsFileToRead (getUserPresetsDirectory())).presets;
}

void VeskSchematicPluginAudioProcessor::saveUserPresets() const
{
    writePresetsFile (getUserPresetsDirectory(), userPresets);
}

void VeskSchematicPluginAudioProcessor::changeUserPresets (const std::function<bool (std::vector<UserPreset>&)>& change)
{
    const auto folder = getUserPresetsDirectory();
    const auto file = presetsFileToRead (folder);
    auto onDisk = readPresetsFile (file);

    // A presets file that exists but cannot be read is never overwritten: it goes aside
    // first, and if that fails nothing is written.
    bool mayWrite = true;

    if (onDisk.exists && ! onDisk.readable && file == presetsFileIn (folder))
        mayWrite = moveUnreadableFileAside (file);

    // The file as it is now, when it can be read and this instance has nothing unsaved;
    // otherwise this instance's own list, so that nothing the user sees is lost.
    auto presets = onDisk.readable && ! userPresetsUnsaved ? std::move (onDisk.presets) : userPresets;

    const bool changed = change (presets);
    userPresets = std::move (presets);

    if (changed)
        userPresetsUnsaved = ! (mayWrite && writePresetsFile (folder, userPresets));
}

void VeskSchematicPluginAudioProcessor::recallUserPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) userPresets.size()))
        return;

    // A copy: host notifications run listeners that may change the list meanwhile.
    const auto preset = userPresets[(size_t) index];

    // The IDs the preset lacks leave their parameters as they are; unknown IDs are ignored.
    for (const auto& id : presetParameterIds)
        if (const auto found = preset.values.find (id); found != preset.values.end())
            setParameterFromPlainValue (apvts, id, found->second);

    currentUserPresetName = preset.name;
}

void VeskSchematicPluginAudioProcessor::storeUserPreset (const juce::String& requestedName)
{
    auto name = requestedName.trim();

    if (name.isEmpty())
        name = defaultUserPresetName;

    std::map<juce::String, float> values;

    for (const auto& id : presetParameterIds)
        if (const auto* value = apvts.getRawParameterValue (id))
            values[id] = value->load();

    // Storing under an existing name, in any letter case, replaces that preset in place and
    // gives it the letter case just asked for.
    changeUserPresets ([&name, &values] (std::vector<UserPreset>& presets)
                       {
                           const auto existing = std::find_if (presets.begin(), presets.end(), [&name] (const UserPreset& preset)
                                                               { return preset.name.equalsIgnoreCase (name); });

                           if (existing != presets.end())
                               *existing = { name, std::move (values) };
                           else
                               presets.push_back ({ name, std::move (values) });

                           return true;
                       });

    currentUserPresetName = name;
}

void VeskSchematicPluginAudioProcessor::deleteUserPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) userPresets.size()))
        return;

    // The preset the user picked, found by its name and values: other instances may have
    // changed the file, so its place in this instance's list says nothing.
    const auto picked = userPresets[(size_t) index];

    changeUserPresets ([&picked] (std::vector<UserPreset>& presets)
                       {
                           const auto found = std::find_if (presets.begin(), presets.end(), [&picked] (const UserPreset& preset)
                                                            { return preset.name == picked.name && preset.values == picked.values; });

                           if (found == presets.end())
                               return false;

                           presets.erase (found);
                           return true;
                       });

    // Exact comparison: deleting "mix" leaves a current "Mix" in place.
    if (currentUserPresetName == picked.name)
        currentUserPresetName.clear();
}
