#pragma once

#include "RenderCommand.h"

#include <JuceHeader.h>

#include <vector>

// Rendering many files at once (--out-dir): each through a plug-in instance of its own, as
// many at a time as asked, with one progress bar and one summary line per file.
namespace render
{
struct BatchItem
{
    juce::File input;
    juce::File output;
};

// The files to render and where each goes. A folder stands for its WAV and AIFF files,
// sorted by name; a file given twice is rendered once. Output names are the input's name
// with "-q84d.wav", numbered "-q84d-2.wav", "-q84d-3.wav" ... when that name is another
// output's or any input's, so no input is ever overwritten. Fails for a folder with no
// audio files in it.
juce::Result planBatch (const std::vector<juce::File>& inputs, const juce::File& outputFolder, std::vector<BatchItem>& items);

// Runs the batch; the exit status is success only when every file succeeded.
int runBatch (const Options& options, Console& console);
} // namespace render
