#pragma once

#include <JuceHeader.h>

#include <vector>

// The dry/wet blend of the block path, as the framework's DryWetMixer with its linear rule
// does it (the same gains, ramps and bits), in fewer passes: the dry signal is delayed by
// a whole number of samples, so the delay is a copy, and the blend takes the output
// meter's peaks on its way.
class DryWetBlend
{
public:
    static constexpr int maximumLatency = 2048;

    // All wet until told otherwise, as the framework's mixer starts.
    DryWetBlend() { setWetMixProportion (1.0f); }

    // Allocates; not on the audio thread. Leaves the blend at rest with no latency.
    void prepare (double sampleRate, int numChannels, int maximumBlockSize);

    // The dry delay line to silence and both gains at their targets at once.
    void reset() noexcept;

    // The dry path's delay in samples, 0 to maximumLatency; also clears the delay line.
    void setWetLatency (int samples) noexcept;

    // Linear rule: wet gain = mix, dry gain = 1 - mix, each ramping there over 50 ms.
    void setWetMixProportion (float mix) noexcept;

    // Keeps the dry samples of a run (at most the prepared block size) before the wet path
    // overwrites them; each push is followed by one mixWetSamples of the same length.
    void pushDrySamples (const float* const* channels, int numChannels, int numSamples) noexcept;

    // Each sample becomes wet x wet gain + delayed dry x dry gain. Raises peaks[0] and
    // peaks[1] to the largest bounded magnitude of channels 0 and 1 after the blend.
    void mixWetSamples (float* const* channels, int numChannels, int numSamples, float peaks[2]) noexcept;

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryVolume, wetVolume;
    // Per channel: the last `latency` dry samples, then the run being pushed.
    std::vector<std::vector<float>> dryLines;
    std::vector<float> wetGains, dryGains;
    double sampleRate = 44100.0;
    int latency = 0, pushedSamples = 0;
};
