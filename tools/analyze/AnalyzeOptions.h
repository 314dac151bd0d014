#pragma once

#include "RenderOptions.h"

#include <JuceHeader.h>

// The analyzer's command line.
namespace analyze
{
struct Options
{
    render::Options settings; // the preset, user preset, state file and --set settings, as the renderer reads them
    juce::File sheet;         // the PNG sheet of one setting
    juce::File json;          // every figure as one JSON document
    juce::File atlasFolder;   // --all-presets: a sheet per factory program and an index sheet
    bool showHelp = false;
    bool showVersion = false;
    bool listPresets = false;
    bool showCompletion = false;
};

using ParsedCommandLine = tools::ParsedCommandLine<Options>;

// Every option of the analyzer: its own and the renderer's settings.
const std::vector<tools::OptionDefinition>& optionDefinitions();

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments);

juce::String helpText();
juce::String versionText();
} // namespace analyze
