#pragma once

#include "AudioFiles.h"
#include "OfflineRender.h"
#include "ProcessorSetup.h"
#include "RenderOptions.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <ostream>

// One render, from a configured processor and audio in memory to a WAV file, and what is
// reported about it. A single render and every file of a batch go through the same calls,
// so a file renders the same either way.
namespace render
{
struct RenderReport
{
    juce::String input; // the input file's full path, empty for the demo signal
    juce::File output;
    int bits = 32;
    double sampleRate = 0.0;
    int channels = 0;
    int lengthSamples = 0;
    double tailSeconds = 0.0;
    int blockSize = 0;
    int latencySamples = 0;
    bool latencyCompensated = true;
    juce::String oversampling;       // the parameter's text
    juce::String renderOversampling; // the factor the render ran at, when the render factor raised it
    AppliedSettings applied;
    SignalLevels inputLevels, outputLevels;
    float largestGainReductionDb = 0.0f;
};

// A new processor with the options' state file, presets and parameter settings applied.
juce::Result createConfiguredProcessor (const Options& options,
                                        std::unique_ptr<juce::AudioProcessor>& processor,
                                        AppliedSettings& applied);

// Renders the input through the processor and writes the output file, to be published
// with the command's other outputs; fills the report.
juce::Result renderToFile (juce::AudioProcessor& processor,
                           const AudioData& input,
                           const Options& options,
                           tools::OutputFiles& outputs,
                           const juce::File& output,
                           const std::function<void (double)>& progress,
                           RenderReport& report);

// The summary as a JSON object.
juce::var reportAsJson (const RenderReport& report);

// The summary as lines of text, one fact per line.
void printReport (const RenderReport& report, std::ostream& out);

// The summary on one line, for a batch.
juce::String reportLine (const RenderReport& report);
} // namespace render
