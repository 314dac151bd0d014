#pragma once

#include <cstddef>

// The passes over the host-rate samples around the wet path, in vector lanes: the input
// bound with the input meter's peak, and the dry/wet blend with the output meter's peak.
// Each gives the bits of its scalar definition (inputBounds::boundedSample and
// boundedPeak; the mixer's wet x wet gain + dry x dry gain).
namespace samplePasses
{
// Bounds every sample in place and returns the largest magnitude left.
float boundInPlace (float* samples, size_t numSamples) noexcept;

// The largest magnitude the samples would have once bounded: what a meter shows.
float boundedPeak (const float* samples, size_t numSamples) noexcept;

// wet[i] = wet[i] x wetGains[i] + dry[i] x dryGains[i]; returns boundedPeak of the result.
float mixWithRamps (float* wet, const float* dry, const float* wetGains, const float* dryGains, size_t numSamples) noexcept;

// The same with gains that hold still.
float mixAtGains (float* wet, const float* dry, float wetGain, float dryGain, size_t numSamples) noexcept;
} // namespace samplePasses
