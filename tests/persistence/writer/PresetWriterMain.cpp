// Another program using the presets and size files, for the tests that need more than one
// process on them. HOME decides where the files are.
//
//   vesk-preset-writer store COUNT PREFIX   stores COUNT presets "PREFIX i", i from 0, with drive (i + 1) / 1000;
//                                           a store the busy file refuses is printed ("refused NAME: MESSAGE"),
//                                           must stay in the list, and is written by retrying at the end
//   vesk-preset-writer hold-lock FILE UNTIL holds the framework's inter-process lock on FILE, printing
//                                           "locked" once it has it, until the file UNTIL exists
//   vesk-preset-writer size WIDTH HEIGHT    writes the editor size file as the editor does
#include "PluginProcessor.h"

#include <algorithm>
#include <iostream>

namespace
{
int store (int count, const juce::String& prefix)
{
    VeskSchematicPluginAudioProcessor processor;
    auto* drive = processor.apvts.getParameter ("drive");

    for (int i = 0; i < count; ++i)
    {
        drive->setValueNotifyingHost (drive->convertTo0to1 ((float) (i + 1) / 1000.0f));
        const auto name = prefix + " " + juce::String (i);
        const auto result = processor.storeUserPreset (name);

        if (result.failed())
        {
            // A machine too busy to hand the lock over within the wait: the change must be kept.
            std::cout << "refused " << name << ": " << result.getErrorMessage().replace ("\n", " ") << std::endl;
            const bool kept = std::any_of (processor.userPresets.begin(), processor.userPresets.end(),
                                           [&name] (const UserPreset& preset) { return preset.name == name; });
            if (! kept || ! processor.hasUnsavedUserPresetChanges())
            {
                std::cout << "lost " << name << std::endl;
                return 1;
            }
        }
    }

    // As a user told to try again in a moment would, until the refused changes are written.
    while (processor.hasUnsavedUserPresetChanges())
    {
        const auto result = processor.saveUnsavedUserPresetChanges();
        if (result.failed())
            std::cout << "refused retry: " << result.getErrorMessage().replace ("\n", " ") << std::endl;
    }

    return 0;
}

int holdLock (const juce::String& path, const juce::File& until)
{
    juce::InterProcessLock lock (path);

    if (! lock.enter (10000))
        return 1;

    std::cout << "locked" << std::endl;

    // A test that forgets to release ends the hold after a minute.
    for (int waited = 0; ! until.exists() && waited < 60000; waited += 10)
        juce::Thread::sleep (10);

    lock.exit();
    return 0;
}

int writeSize (int width, int height)
{
    VeskSchematicPluginAudioProcessor processor;
    return editorSize::writeSizeFile (processor.getEditorSizeFile(), width, height) ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::String command = argc > 1 ? argv[1] : "";

    if (argc == 4 && command == "store")
        return store (juce::String (argv[2]).getIntValue(), juce::String::fromUTF8 (argv[3]));

    if (argc == 4 && command == "hold-lock")
        return holdLock (juce::String::fromUTF8 (argv[2]), juce::File (juce::String::fromUTF8 (argv[3])));

    if (argc == 4 && command == "size")
        return writeSize (juce::String (argv[2]).getIntValue(), juce::String (argv[3]).getIntValue());

    std::cerr << "usage: vesk-preset-writer store COUNT PREFIX | hold-lock FILE UNTIL | size WIDTH HEIGHT" << std::endl;
    return 2;
}
