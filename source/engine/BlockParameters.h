#pragma once

#include <JuceHeader.h>

#include "engine/ParameterTable.h"

#include <array>
#include <atomic>

// The plain values one block runs with, each parameter read once from the tree. The
// parameters keep values that are not numbers out themselves; the signal path does not rely on
// that alone: a value that is not finite is replaced by the last good one (the default before
// there is one), and a finite one is limited to the parameter's range. So nothing reaches the
// circuit, the thermal model, the mixer or the oversampling choice unchecked, and the check
// costs the same for every value.
struct BlockParameterValues
{
    float input, drive, low, presence, air, opto, speed, mix, output, oversampling, power;
};

class BlockParameterReader
{
public:
    // The eleven parameters of the parameter table, which must all be in the tree.
    explicit BlockParameterReader (juce::AudioProcessorValueTreeState& state);

    // Audio thread only: the last good values are its own.
    BlockParameterValues read() noexcept;

private:
    struct Source
    {
        std::atomic<float>* raw = nullptr;
        float minimum = 0.0f, maximum = 0.0f, lastGood = 0.0f;
    };

    std::array<Source, numParameters> sources;
};

// The oversampling parameter's plain value as a choice 0..4, rounded half to even; a value
// that is not finite gives the fallback.
int oversamplingChoiceFrom (float plainValue, int fallback) noexcept;
