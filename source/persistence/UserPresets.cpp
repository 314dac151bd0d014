#include "DocumentReading.h"
#include "DurableFile.h"
#include "FileLock.h"
#include "NameFolding.h"
#include "PluginProcessor.h"
#include "StorageLocations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace
{
constexpr const char* defaultUserPresetName = "User Preset";

// Another program holds the presets file for one read-change-write, a few milliseconds; a
// wait this long means it hangs or its disk is very slow. Stores run on the message thread, so
// a longer wait would freeze the host's window: the user hears about it instead, the change
// stays in the list and is written with the next change, a retry, or when the instance closes.
constexpr int presetsFileLockTimeoutMilliseconds = 2000;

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

// The preset an element holds, if it is one this version reads.
std::optional<UserPreset> presetFromElement (const juce::XmlElement& element)
{
    if (! element.getTagName().equalsIgnoreCase ("PRESET"))
        return {};

    UserPreset preset { element.getStringAttribute ("name").trim(), {} };

    if (preset.name.isEmpty())
        return {};

    for (const auto* parameter : element.getChildIterator())
    {
        if (! parameter->getTagName().equalsIgnoreCase ("PARAM"))
            continue;

        const auto id = parameter->getStringAttribute ("id");

        if (id.isNotEmpty())
            preset.values[id] = presetValueFromText (parameter->getStringAttribute ("value"));
    }

    if (preset.values.empty())
        return {};

    return preset;
}

std::vector<UserPreset> presetsFromDocument (const std::shared_ptr<const juce::XmlElement>& root)
{
    std::vector<UserPreset> presets;

    for (const auto* element : root->getChildIterator())
    {
        if (auto preset = presetFromElement (*element))
        {
            // Shares the document, so a rewrite can tell the elements that became presets.
            preset->storedElement = std::shared_ptr<const juce::XmlElement> (root, element);
            presets.push_back (std::move (*preset));
        }
    }

    return presets;
}

std::unique_ptr<juce::XmlElement> newParameterElement (const juce::String& id, float value)
{
    auto parameter = std::make_unique<juce::XmlElement> ("PARAM");
    parameter->setAttribute ("id", id);
    parameter->setAttribute ("value", (double) value);
    return parameter;
}

// A preset's element: the one it was read from, with its name and values brought up to date
// and everything else it holds kept, or a new one.
std::unique_ptr<juce::XmlElement> elementFromPreset (const UserPreset& preset)
{
    auto element = preset.storedElement != nullptr ? std::make_unique<juce::XmlElement> (*preset.storedElement)
                                                   : std::make_unique<juce::XmlElement> ("PRESET");
    element->setTagName ("PRESET");
    element->setAttribute ("name", preset.name);

    std::set<juce::String> written;
    std::vector<juce::XmlElement*> dropped;

    for (auto* parameter : element->getChildIterator())
    {
        const auto id = parameter->getStringAttribute ("id");

        if (! parameter->getTagName().equalsIgnoreCase ("PARAM") || id.isEmpty())
            continue;

        const auto found = preset.values.find (id);

        // A value the preset no longer holds, or one an earlier PARAM of the same id gives.
        if (found == preset.values.end() || written.count (id) > 0)
        {
            dropped.push_back (parameter);
            continue;
        }

        parameter->setTagName ("PARAM");
        parameter->setAttribute ("value", (double) found->second);
        written.insert (id);
    }

    for (auto* parameter : dropped)
        element->removeChildElement (parameter, true);

    for (const auto& [id, value] : preset.values)
        if (written.count (id) == 0)
            element->addChildElement (newParameterElement (id, value).release());

    return element;
}

// The presets file's document for a list of presets. When the file held a document before,
// what this version does not read stays: the root's attributes, and every element that is
// not a preset, kept after the preset it followed (or before all presets).
juce::XmlElement documentFromPresets (const std::vector<UserPreset>& presets, const juce::XmlElement* previous)
{
    juce::XmlElement root ("USER_PRESETS");
    std::map<const juce::XmlElement*, std::vector<const juce::XmlElement*>> keptAfter;

    if (previous != nullptr)
    {
        for (int i = 0; i < previous->getNumAttributes(); ++i)
            root.setAttribute (previous->getAttributeName (i), previous->getAttributeValue (i));

        std::set<const juce::XmlElement*> listed;

        for (const auto& preset : presets)
            listed.insert (preset.storedElement.get());

        const juce::XmlElement* anchor = nullptr;

        for (const auto* child : previous->getChildIterator())
        {
            if (! presetFromElement (*child).has_value())
                keptAfter[anchor].push_back (child);
            else if (listed.count (child) > 0)
                anchor = child; // a deleted preset's element goes, and anchors nothing
        }
    }

    const auto appendKept = [&root, &keptAfter] (const juce::XmlElement* anchor)
    {
        if (const auto found = keptAfter.find (anchor); found != keptAfter.end())
            for (const auto* kept : found->second)
                root.addChildElement (new juce::XmlElement (*kept));
    };

    appendKept (nullptr);

    for (const auto& preset : presets)
    {
        root.addChildElement (elementFromPreset (preset).release());

        if (preset.storedElement != nullptr)
            appendKept (preset.storedElement.get());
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
    std::shared_ptr<const juce::XmlElement> document;
};

PresetsFileContent readPresetsFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::String text;

    if (! documentReading::readTextFile (file, text))
        return { true, false, {}, {} };

    std::shared_ptr<const juce::XmlElement> root = documentReading::parseXml (text);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("USER_PRESETS"))
        return { true, false, {}, {} };

    return { true, true, presetsFromDocument (root), root };
}

juce::File presetsFileIn (const juce::File& folder)
{
    return folder.getChildFile (storageLocations::userPresetsFileName);
}

// Hidden beside the presets file. It is never deleted: a lock file removed while another
// program waits on it would let two programs hold "the" lock at once.
juce::File lockFileIn (const juce::File& folder)
{
    return folder.getChildFile (storageLocations::userPresetsLockFileName);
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

bool writePresetsFile (const juce::File& folder, const std::vector<UserPreset>& presets, const juce::XmlElement* previous)
{
    // Always the documents folder, never the earlier location: the first change after
    // loading from there moves the presets to the new place.
    if (! durableFile::createFolder (folder))
        return false;

    return durableFile::replaceWithText (presetsFileIn (folder), documentFromPresets (presets, previous).toString()).wasOk();
}

juce::Result lockFailure (ScopedFileLock::Outcome outcome, const juce::File& folder)
{
    if (outcome == ScopedFileLock::Outcome::busy)
        return juce::Result::fail ("Another program is changing the user presets file. Your change is kept in this list "
                                   "but not saved yet; try again in a moment.");

    return juce::Result::fail ("The user presets folder cannot be used:\n" + folder.getFullPathName());
}

juce::Result writeFailure (const juce::File& folder)
{
    return juce::Result::fail ("The user presets file could not be written. Your change is kept in this list but not "
                               "saved yet.\n" + presetsFileIn (folder).getFullPathName());
}
} // namespace

std::optional<std::vector<UserPreset>> readUserPresetsFile (const juce::File& file)
{
    auto content = readPresetsFile (file);

    if (! content.readable)
        return std::nullopt;

    return std::move (content.presets);
}

juce::File VeskSchematicPluginAudioProcessor::getUserPresetsDirectory() const
{
    return storageLocations::userPresetsFolder();
}

void VeskSchematicPluginAudioProcessor::loadUserPresets()
{
    userPresets = readPresetsFile (presetsFileToRead (getUserPresetsDirectory())).presets;
}

juce::Result VeskSchematicPluginAudioProcessor::saveUserPresets() const
{
    const auto folder = getUserPresetsDirectory();
    const ScopedFileLock lock (lockFileIn (folder), presetsFileLockTimeoutMilliseconds);

    if (! lock.isLocked())
        return lockFailure (lock.getOutcome(), folder);

    // The whole list replaces the file's presets; what the file holds besides them stays.
    const auto onDisk = readPresetsFile (presetsFileIn (folder));

    if (! writePresetsFile (folder, userPresets, onDisk.document.get()))
        return writeFailure (folder);

    return juce::Result::ok();
}

juce::Result VeskSchematicPluginAudioProcessor::changeUserPresets (UserPresetChange change)
{
    const auto folder = getUserPresetsDirectory();
    const ScopedFileLock lock (lockFileIn (folder), presetsFileLockTimeoutMilliseconds);

    if (! lock.isLocked())
    {
        // Nothing is read or written; the change shows in this instance's list and is applied
        // to the file with the next change that gets the lock.
        if (change (userPresets))
            unsavedUserPresetChanges.push_back (std::move (change));

        return lockFailure (lock.getOutcome(), folder);
    }

    const auto file = presetsFileToRead (folder);
    auto onDisk = readPresetsFile (file);

    // A presets file that exists but cannot be read is never overwritten: it goes aside
    // first, and if that fails nothing is written.
    bool mayWrite = true;

    if (onDisk.exists && ! onDisk.readable && file == presetsFileIn (folder))
        mayWrite = moveUnreadableFileAside (file);

    // The file as it is now, with this instance's unsaved changes applied again; without a
    // file to read, this instance's list, which holds them already.
    std::vector<UserPreset> presets;

    if (onDisk.readable)
    {
        presets = std::move (onDisk.presets);

        for (const auto& unsaved : unsavedUserPresetChanges)
            unsaved (presets);
    }
    else
    {
        presets = userPresets;
    }

    const bool changed = change (presets);
    userPresets = std::move (presets);

    if (! changed && unsavedUserPresetChanges.empty())
        return juce::Result::ok();

    if (mayWrite && writePresetsFile (folder, userPresets, onDisk.document.get()))
    {
        unsavedUserPresetChanges.clear();
        return juce::Result::ok();
    }

    if (onDisk.readable)
    {
        if (changed)
            unsavedUserPresetChanges.push_back (std::move (change));
    }
    else
    {
        // Built on this instance's list: that list is what the next write must give.
        unsavedUserPresetChanges = { [list = userPresets] (std::vector<UserPreset>& presetsNow)
                                     {
                                         presetsNow = list;
                                         return true;
                                     } };
    }

    return writeFailure (folder);
}

void VeskSchematicPluginAudioProcessor::recallUserPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) userPresets.size()))
        return;

    // A copy: host notifications run listeners that may change the list meanwhile.
    applyUserPreset (UserPreset (userPresets[(size_t) index]));
}

void VeskSchematicPluginAudioProcessor::applyUserPreset (const UserPreset& preset)
{
    // The IDs the preset lacks leave their parameters as they are; unknown IDs are ignored.
    for (const auto& id : presetParameterIds)
        if (const auto found = preset.values.find (id); found != preset.values.end())
            setParameterFromPlainValue (apvts, id, found->second);

    currentUserPresetName = preset.name;
    tellHostValuesChanged();
}

juce::Result VeskSchematicPluginAudioProcessor::storeUserPreset (const juce::String& requestedName)
{
    auto name = requestedName.trim();

    if (name.isEmpty())
        name = defaultUserPresetName;

    std::map<juce::String, float> values;

    for (const auto& id : presetParameterIds)
        if (const auto* value = apvts.getRawParameterValue (id))
            values[id] = value->load();

    // Storing under an existing name, in any letter case, replaces that preset in place and
    // gives it the letter case just asked for; what the file holds for it besides its name
    // and values stays.
    const auto result = changeUserPresets ([name, values] (std::vector<UserPreset>& presets)
                                           {
                                               const auto existing = std::find_if (presets.begin(), presets.end(), [&name] (const UserPreset& preset)
                                                                                   { return vesk::sameNameIgnoringCase (preset.name, name); });

                                               if (existing != presets.end())
                                               {
                                                   existing->name = name;
                                                   existing->values = values;
                                               }
                                               else
                                               {
                                                   presets.push_back ({ name, values });
                                               }

                                               return true;
                                           });

    currentUserPresetName = name;
    return result;
}

juce::Result VeskSchematicPluginAudioProcessor::saveUnsavedUserPresetChanges()
{
    if (! hasUnsavedUserPresetChanges())
        return juce::Result::ok();

    // A change that changes nothing: what gets written is the refused changes alone.
    return changeUserPresets ([] (std::vector<UserPreset>&) { return false; });
}

juce::Result VeskSchematicPluginAudioProcessor::deleteUserPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) userPresets.size()))
        return juce::Result::ok();

    // The preset the user picked, found by its name and values: other instances may have
    // changed the file, so its place in this instance's list says nothing.
    const auto picked = userPresets[(size_t) index];

    const auto result = changeUserPresets ([name = picked.name, values = picked.values] (std::vector<UserPreset>& presets)
                                           {
                                               const auto found = std::find_if (presets.begin(), presets.end(), [&] (const UserPreset& preset)
                                                                                { return preset.name == name && preset.values == values; });

                                               if (found == presets.end())
                                                   return false;

                                               presets.erase (found);
                                               return true;
                                           });

    // Exact comparison: deleting "mix" leaves a current "Mix" in place.
    if (currentUserPresetName == picked.name)
        currentUserPresetName.clear();

    return result;
}
