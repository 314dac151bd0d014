#pragma once

#include "AnalyzeOptions.h"
#include "RenderCommand.h"

// The analyzer's main job, with its console as parameters so that tests can run it.
namespace analyze
{
int runAnalyzer (const Options& options, render::Console& console);

// Parses the arguments that follow the program name, then runs.
int runCommandLine (const juce::StringArray& arguments, render::Console& console);

// The file name of a factory program's sheet: its number and its name in lower case,
// e.g. "08-console-push.png".
juce::String sheetFileName (int program, const juce::String& name);
} // namespace analyze
