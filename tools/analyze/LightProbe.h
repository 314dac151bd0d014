#pragma once

#include <JuceHeader.h>

#include <vector>

// The light on the LDR sample by sample. The processor publishes its light only as a meter,
// the largest value of each block smoothed from block to block, which lags the light by
// a share of a block and changes with the block size. So the wet path up to the cell runs
// a second time beside the processor: the same oversampler and the same circuit model at
// the same rate, with the controls and thermal speed the processor derives from its
// parameters. Nothing is added to the processor's own block.
namespace analyze
{
// The LDR's value after each input sample, mono, as the processor's first channel sees
// it; the up-sampling filter's delay of a few samples is left in. All zero with the power
// off, where the processor passes the input by.
juce::Result traceLight (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, double sampleRate,
                         std::vector<float>& light);
} // namespace analyze
