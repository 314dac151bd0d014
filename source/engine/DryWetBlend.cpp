/*
 * Delays the dry signal by the wet path's latency and blends it with the wet signal in place.
 * prepare sizes one dry line per channel to maximumLatency plus the block size, and the gain
 * buffers to the block size. pushDrySamples copies a run in after the line's first latency
 * samples; mixWetSamples blends that run and moves its newest latency samples to the front for the
 * next run. A push must precede each mix, and pushedSamples carries the run's length between them.
 */
#include "engine/DryWetBlend.h"

#include "engine/SamplePasses.h"

#include <algorithm>

void DryWetBlend::prepare (double newSampleRate, int numChannels, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    const auto blockSize = static_cast<size_t> (juce::jmax (1, maximumBlockSize));
    // At least one channel and one sample, so a zero or negative size still gives lines that push
    // and mix can index.
    dryLines.assign (static_cast<size_t> (juce::jmax (1, numChannels)), std::vector<float> (maximumLatency + blockSize, 0.0f));
    wetGains.assign (blockSize, 0.0f);
    dryGains.assign (blockSize, 0.0f);
    latency = 0;
    reset();
}

void DryWetBlend::reset() noexcept
{
    dryVolume.reset (sampleRate, 0.05);
    wetVolume.reset (sampleRate, 0.05);
    for (auto& line : dryLines)
        std::fill_n (line.begin(), latency, 0.0f);
    // With pushedSamples at 0, a mix that follows without a push blends nothing.
    pushedSamples = 0;
}

void DryWetBlend::setWetLatency (int samples) noexcept
{
    // Example: 3000 becomes 2048 and -5 becomes 0.
    latency = juce::jlimit (0, maximumLatency, samples);
    for (auto& line : dryLines)
        std::fill_n (line.begin(), latency, 0.0f);
}

void DryWetBlend::setWetMixProportion (float mix) noexcept
{
    mix = juce::jlimit (0.0f, 1.0f, mix);
    dryVolume.setTargetValue (1.0f - mix);
    wetVolume.setTargetValue (mix);
}

void DryWetBlend::pushDrySamples (const float* const* channels, int numChannels, int numSamples) noexcept
{
    numChannels = juce::jmin (numChannels, static_cast<int> (dryLines.size()));
    // A run longer than the prepared block is cut to that block size.
    pushedSamples = juce::jmin (numSamples, static_cast<int> (wetGains.size()));
    for (int ch = 0; ch < numChannels; ++ch)
        std::copy_n (channels[ch], pushedSamples, dryLines[(size_t) ch].begin() + latency);
}

void DryWetBlend::mixWetSamples (float* const* channels, int numChannels, int numSamples, float peaks[2]) noexcept
{
    numChannels = juce::jmin (numChannels, static_cast<int> (dryLines.size()));
    // A shorter push limits the samples blended, so the mix never reads past what was copied into
    // the line.
    const auto n = static_cast<size_t> (juce::jmin (numSamples, pushedSamples));

    if (n == 0)
        return;

    // The ramps as the mixer applies them: one step per sample while either moves (a gain
    // that holds gives its target).
    const bool ramping = wetVolume.isSmoothing() || dryVolume.isSmoothing();
    if (ramping)
    {
        // Each smoother advances n steps, one per sample, filling the gain buffer that
        // mixWithRamps reads per sample; without a ramp the targets are used directly.
        for (size_t i = 0; i < n; ++i)
            wetGains[i] = wetVolume.getNextValue();
        for (size_t i = 0; i < n; ++i)
            dryGains[i] = dryVolume.getNextValue();
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& line = dryLines[(size_t) ch];
        const float peak = ramping ? samplePasses::mixWithRamps (channels[ch], line.data(), wetGains.data(), dryGains.data(), n)
                                   : samplePasses::mixAtGains (channels[ch], line.data(), wetVolume.getTargetValue(),
                                                               dryVolume.getTargetValue(), n);
        if (ch < 2)
            peaks[ch] = juce::jmax (peaks[ch], peak);

        // The newest `latency` dry samples become the next run's delayed start.
        std::copy_n (line.begin() + static_cast<std::ptrdiff_t> (n), latency, line.begin());
    }
}
