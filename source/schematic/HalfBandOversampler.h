#pragma once

#include <cstddef>
#include <vector>

namespace schematic
{
// One 2x stage of a half-band polyphase IIR: the first-order allpass sections of the
// direct branch (even output samples) and of the delayed branch (odd ones), for up- and
// for down-sampling.
struct HalfBandStage
{
    std::vector<float> upDirect, upDelayed, downDirect, downDelayed;
};

// A chain of 2x stages and the first-order Thiran allpass after the last down-sampling
// stage that brings the latency up to a whole number of samples.
struct OversamplerDesign
{
    std::vector<HalfBandStage> stages; // none: 1x
    bool hasFractionalDelay = false;
    float fractionalDelayAlpha = 0.0f;
    float latencyInSamples = 0.0f; // at the host rate
};

// Up- and down-sampling through such a chain with the two channels of a pair and the two
// branches of a stage side by side in the four lanes of one vector. Every lane does the
// arithmetic of one branch of one channel in the order of the usual scalar form (each
// section y = a x + s, s = x - a y), and the sections' memories are flushed to zero at
// the end of every call when they are within 1e-8 of it, so the samples come out bit
// for bit as from the scalar form called with the same blocks.
class HalfBandOversampler
{
public:
    // Allocates every buffer; false when the design has more sections than the lanes
    // code handles (a branch of up to five), and then it is a 1x pass-through with no
    // latency, as its factor and latency say.
    bool prepare (const OversamplerDesign& design, size_t numChannels, size_t maximumBlockSize);

    // Every filter back to rest.
    void reset() noexcept;

    size_t getFactor() const noexcept { return size_t (1) << numStages; }
    size_t getNumChannels() const noexcept { return numChannels; }
    float getLatencyInSamples() const noexcept { return latencyInSamples; }

    // Up-samples numSamples (at most the prepared block size) of the first channels (at
    // most the prepared number) and returns those channels at the higher rate, for the
    // caller to process in place. At 1x they are the given channels themselves.
    float* const* processUp (float* const* channels, size_t channelCount, size_t numSamples) noexcept;

    // Down-samples what the last processUp returned into numSamples of the same channels.
    void processDown (float* const* channels, size_t channelCount, size_t numSamples) noexcept;

    // Four floats, one per lane, stored as a vector is.
    struct alignas (16) FourLanes
    {
        float lane[4] {};
    };

    struct Sections
    {
        FourLanes alpha[5] {};
        int common = 0;     // sections in both branches
        bool extra = false; // one more in the direct branch
    };

    // The memories of one channel pair.
    struct PairState
    {
        std::vector<FourLanes> up, down; // per stage, five sections each
        std::vector<FourLanes> downDelay; // per stage: the last output of both branches
        FourLanes thiranInput {}, thiranOutput {};
    };

private:
    std::vector<Sections> upSections, downSections; // per stage
    std::vector<PairState> pairs;
    std::vector<std::vector<float>> upsampled;
    std::vector<float*> upsampledPointers;
    std::vector<float> discarded; // where the second lanes of a pair with one channel go
    std::vector<FourLanes> scratchA, scratchB; // pairs of samples of a channel pair between stages
    size_t numStages = 0, numChannels = 0, maximumBlockSize = 0;
    bool hasFractionalDelay = false;
    float fractionalDelayAlpha = 0.0f;
    float latencyInSamples = 0.0f;
};
} // namespace schematic
