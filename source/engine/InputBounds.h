#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <limits>

// What the signal path accepts from the host with power on. A broken upstream plug-in or a
// damaged file can deliver NaN, an infinity or an absurd value; once inside, any of them
// would stay in the filters' and the lamp's memories and silence the track for good. So
// non-finite samples count as silence, values below the smallest normal float count as 0
// (as the block's denormal guard treats them anyway, on every platform alike), and the rest
// are limited to +-65536 (+96 dBFS). That bound is far above any real signal, yet even at
// input +18 dB, drive 100 %, every band +12 dB and output +18 dB the largest value inside
// the circuit, the oversampling filters or the mixer stays below 1e9, nowhere near the
// float range.
namespace inputBounds
{
constexpr float maximumMagnitude = 65536.0f;

inline float boundedSample (float x) noexcept
{
    if (! std::isfinite (x) || std::abs (x) < std::numeric_limits<float>::min())
        return 0.0f;

    return std::clamp (x, -maximumMagnitude, maximumMagnitude);
}

// Applies boundedSample to every sample of the block, in place.
inline void boundSamples (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            samples[i] = boundedSample (samples[i]);
    }
}

// The largest |boundedSample| of a run: what a meter shows, so one bad sample cannot
// leave a meter at NaN or infinity.
inline float boundedPeak (const float* samples, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (boundedSample (samples[i])));
    return peak;
}
} // namespace inputBounds
