#include "engine/SamplePasses.h"

#include "schematic/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace samplePasses
{
namespace
{
    using schematic::lanes::Float4;
    using schematic::lanes::broadcast;

    Float4 load (const float* x)
    {
        Float4 v;
        std::memcpy (&v, x, sizeof v);
        return v;
    }

    void store (float* x, Float4 v) { std::memcpy (x, &v, sizeof v); }

    constexpr float maximumMagnitude = 65536.0f;

    // Whether each lane is finite and at least the smallest normal float.
    auto countsAsSignal (Float4 magnitude)
    {
        return (magnitude >= broadcast (std::numeric_limits<float>::min())) & (magnitude <= broadcast (std::numeric_limits<float>::max()));
    }

    // inputBounds::boundedSample in four lanes: non-finite values and those below the
    // smallest normal float become 0, the rest is limited to +-65536.
    Float4 bounded (Float4 x)
    {
        namespace lanes = schematic::lanes;
        const Float4 limited = lanes::clampTo (x, broadcast (-maximumMagnitude), broadcast (maximumMagnitude));
        return lanes::select (countsAsSignal (lanes::absOf (x)), limited, Float4 {});
    }

    float bounded (float x) { return bounded (broadcast (x))[0]; }

    // |boundedSample (x)| before the limit: the limit commutes with the largest value, so a
    // peak takes it once at the end.
    Float4 unlimitedMagnitude (Float4 x)
    {
        const Float4 magnitude = schematic::lanes::absOf (x);
        return schematic::lanes::select (countsAsSignal (magnitude), magnitude, Float4 {});
    }

    float largestLane (Float4 x) { return std::max (std::max (x[0], x[1]), std::max (x[2], x[3])); }

    // Runs `next` (index -> the four samples there, after any work on them) over the run,
    // four at a time and then the rest one by one, and returns the largest bounded magnitude.
    template <typename Next, typename NextOne>
    float peakOver (size_t numSamples, Next&& next, NextOne&& nextOne)
    {
        namespace lanes = schematic::lanes;
        Float4 peaks {};
        size_t i = 0;
        for (; i + 4 <= numSamples; i += 4)
            peaks = lanes::maxOf (peaks, unlimitedMagnitude (next (i)));

        float peak = largestLane (peaks);
        for (; i < numSamples; ++i)
            peak = std::max (peak, unlimitedMagnitude (broadcast (nextOne (i)))[0]);
        return std::min (peak, maximumMagnitude);
    }
} // namespace

float boundInPlace (float* samples, size_t numSamples) noexcept
{
    return peakOver (
        numSamples,
        [samples] (size_t i)
        {
            const Float4 y = bounded (load (samples + i));
            store (samples + i, y);
            return y;
        },
        [samples] (size_t i) { return samples[i] = bounded (samples[i]); });
}

float boundedPeak (const float* samples, size_t numSamples) noexcept
{
    return peakOver (numSamples, [samples] (size_t i) { return load (samples + i); }, [samples] (size_t i) { return samples[i]; });
}

float mixWithRamps (float* wet, const float* dry, const float* wetGains, const float* dryGains, size_t numSamples) noexcept
{
    return peakOver (
        numSamples,
        [=] (size_t i)
        {
            const Float4 y = load (wet + i) * load (wetGains + i) + load (dry + i) * load (dryGains + i);
            store (wet + i, y);
            return y;
        },
        [=] (size_t i) { return wet[i] = wet[i] * wetGains[i] + dry[i] * dryGains[i]; });
}

float mixAtGains (float* wet, const float* dry, float wetGain, float dryGain, size_t numSamples) noexcept
{
    const Float4 wetGains = broadcast (wetGain), dryGains = broadcast (dryGain);
    return peakOver (
        numSamples,
        [=] (size_t i)
        {
            const Float4 y = load (wet + i) * wetGains + load (dry + i) * dryGains;
            store (wet + i, y);
            return y;
        },
        [=] (size_t i) { return wet[i] = wet[i] * wetGain + dry[i] * dryGain; });
}
} // namespace samplePasses
