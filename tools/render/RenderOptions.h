#pragma once

#include "CommandLine.h"

#include "engine/RenderOversampling.h"

#include <JuceHeader.h>

#include <optional>
#include <vector>

// The renderer's command line.
namespace render
{
struct ParameterSetting
{
    juce::String id;
    juce::String text;
};

struct Options
{
    std::vector<juce::File> inputs; // files, or folders with --out-dir; none: the built-in demo signal
    juce::File output;
    juce::File outputFolder;        // renders every input into this folder when given
    int jobs = 0;                   // files rendered at once with --out-dir; 0: one per core
    double demoRate = 48000.0;
    bool rateGiven = false;
    int bits = 32;           // 32: float; 16 and 24: integer PCM
    juce::String preset;     // a factory preset's name or number, empty for none
    juce::String userPreset; // a stored user preset's name, empty for none
    std::vector<ParameterSetting> settings;
    std::optional<RenderOversampling> renderOversampling; // the state's own when not given
    std::optional<bool> matchLevel;                        // likewise
    int blockSize = 512;
    juce::File stateFile;
    juce::File saveStateFile;
    bool compensateLatency = true;
    bool inPlace = false;    // an output may replace an input, once everything else succeeded
    bool json = false;
    bool showHelp = false;
    bool showVersion = false;
    bool listPresets = false;
    bool showCompletion = false;

    bool isBatch() const { return outputFolder != juce::File(); }
};

constexpr int minimumBlockSize = 1;
constexpr int maximumBlockSize = 8192;
constexpr int maximumJobs = 256;

using ParsedCommandLine = tools::ParsedCommandLine<Options>;

// Every option of the renderer.
const std::vector<tools::OptionDefinition>& optionDefinitions();

// The settings options, which the analyzer takes as the renderer does: --state, --preset,
// --user-preset, --set, --render-oversampling and --match-level.
const std::vector<tools::OptionDefinition>& settingOptionDefinitions();
juce::Result readSettingOption (const tools::OptionValue& option, Options& options);

// Reads the arguments that follow the program name. Relative paths are taken from the
// current working folder. Checks only what needs no file and no processor.
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments);

// The --help text: every option, its default and what it does.
juce::String helpText();
} // namespace render
