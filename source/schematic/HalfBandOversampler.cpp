#include "schematic/HalfBandOversampler.h"

#include "schematic/Lanes.h"

#include <algorithm>
#include <cstring>

namespace schematic
{
namespace
{
    using lanes::Float4;
    using lanes::Int4;
    using FourLanes = HalfBandOversampler::FourLanes;
    using Sections = HalfBandOversampler::Sections;

    constexpr int sectionsPerStage = 5;
    constexpr int mostCommonSections = sectionsPerStage - 1;

    Float4 load (const FourLanes& x)
    {
        Float4 v;
        std::memcpy (&v, x.lane, sizeof v);
        return v;
    }

    void store (FourLanes& x, Float4 v) { std::memcpy (x.lane, &v, sizeof v); }

    // The lanes of the first channel of a pair.
    const Int4 firstChannel { -1, -1, 0, 0 };

    // What the scalar form's denormal guard does to a memory after every block.
    Float4 snappedToZero (Float4 x)
    {
        const Float4 limit = lanes::broadcast (1.0e-8f);
        return lanes::select ((x < -limit) | (x > limit), x, Float4 {});
    }

    // Both branches of both channels of a pair: lanes { direct a, delayed a, direct b,
    // delayed b }. The direct branch may have one section more than the delayed one; its
    // lanes alone take that section.
    template <int Common, bool Extra>
    struct Branches
    {
        static constexpr int count = Common + (Extra ? 1 : 0);

        Float4 alpha[sectionsPerStage];
        Float4 state[sectionsPerStage];

        Branches (const Sections& sections, const FourLanes* memory)
        {
            for (int n = 0; n < count; ++n)
            {
                alpha[n] = load (sections.alpha[n]);
                state[n] = load (memory[n]);
            }
        }

        // With one channel in the pair the second one's memories stay as they were.
        void save (FourLanes* memory, bool bothChannels) const
        {
            for (int n = 0; n < count; ++n)
            {
                const auto snapped = snappedToZero (state[n]);
                store (memory[n], bothChannels ? snapped : lanes::select (firstChannel, snapped, load (memory[n])));
            }
        }

        Float4 step (Float4 input)
        {
#pragma GCC unroll 8
            for (int n = 0; n < Common; ++n)
            {
                const Float4 output = alpha[n] * input + state[n];
                state[n] = input - alpha[n] * output;
                input = output;
            }

            if constexpr (Extra)
            {
                const Int4 direct { -1, 0, -1, 0 };
                const Float4 output = alpha[Common] * input + state[Common];
                state[Common] = lanes::select (direct, input - alpha[Common] * output, Float4 {});
                input = lanes::select (direct, output, input);
            }
            return input;
        }
    };

    Float4 keepFirstChannel (Float4 now, const FourLanes& before, bool bothChannels)
    {
        return bothChannels ? now : lanes::select (firstChannel, now, load (before));
    }

    // One stage's samples for one channel pair: planar channels at the host or the highest
    // rate, and between stages a vector per two samples { a[2i], a[2i + 1], b[2i], b[2i + 1] }.
    struct StageIo
    {
        const float* in[2];
        const FourLanes* inPairs;
        float* out[2];
        FourLanes* outPairs;
        size_t numSamples; // input samples going up, output samples going down
        bool bothChannels;
    };

    struct Thiran
    {
        Float4 alpha;
        FourLanes* input;
        FourLanes* output;
    };

    Float4 loadPlanar (const float* x)
    {
        Float4 v;
        std::memcpy (&v, x, sizeof v);
        return v;
    }

    void storePlanar (float* x, Float4 v) { std::memcpy (x, &v, sizeof v); }

    // The work goes two samples at a time, so that the planar channels are read and written
    // four samples per access; a host-rate run of odd length ends with one sample alone.
    template <int Common, bool Extra, bool planarIn, bool planarOut>
    void upStage (const Sections& sections, FourLanes* memory, FourLanes&, const StageIo& io, const Thiran*)
    {
        Branches<Common, Extra> branches (sections, memory);

        // Input samples 2j and 2j + 1 of both channels give output samples 4j to 4j + 3.
        for (size_t j = 0; j < io.numSamples / 2; ++j)
        {
            Float4 x0, x1;
            if constexpr (planarIn)
            {
                const float a0 = io.in[0][2 * j], a1 = io.in[0][2 * j + 1], b0 = io.in[1][2 * j], b1 = io.in[1][2 * j + 1];
                x0 = Float4 { a0, a0, b0, b0 };
                x1 = Float4 { a1, a1, b1, b1 };
            }
            else
            {
                const Float4 v = load (io.inPairs[j]);
                x0 = __builtin_shufflevector (v, v, 0, 0, 2, 2);
                x1 = __builtin_shufflevector (v, v, 1, 1, 3, 3);
            }

            const Float4 y0 = branches.step (x0);
            const Float4 y1 = branches.step (x1);
            if constexpr (planarOut)
            {
                storePlanar (io.out[0] + 4 * j, __builtin_shufflevector (y0, y1, 0, 1, 4, 5));
                storePlanar (io.out[1] + 4 * j, __builtin_shufflevector (y0, y1, 2, 3, 6, 7));
            }
            else
            {
                store (io.outPairs[2 * j], y0);
                store (io.outPairs[2 * j + 1], y1);
            }
        }

        // Only the host-rate input can be odd.
        if (planarIn && io.numSamples % 2 != 0)
        {
            const size_t i = io.numSamples - 1;
            const float a = io.in[0][i], b = io.in[1][i];
            const Float4 y = branches.step (Float4 { a, a, b, b });
            if constexpr (planarOut)
            {
                io.out[0][2 * i] = y[0];
                io.out[0][2 * i + 1] = y[1];
                io.out[1][2 * i] = y[2];
                io.out[1][2 * i + 1] = y[3];
            }
            else
            {
                store (io.outPairs[i], y);
            }
        }

        branches.save (memory, io.bothChannels);
    }

    template <int Common, bool Extra, bool planarIn, bool planarOut>
    void downStage (const Sections& sections, FourLanes* memory, FourLanes& delayMemory, const StageIo& io,
                    const Thiran* thiran)
    {
        Branches<Common, Extra> branches (sections, memory);
        Float4 last = load (delayMemory);
        const Float4 half { 0.5f, 0.5f, 0.5f, 0.5f };

        // From input samples { a[2i], a[2i + 1], b[2i], b[2i + 1] }, output sample i of both
        // channels in lanes 0 and 2: the direct branch's output plus the delayed branch's
        // from one sample before, halved.
        const auto outputFrom = [&] (Float4 v)
        {
            const Float4 r = branches.step (v);
            const Float4 delayed = __builtin_shufflevector (last, last, 1, 1, 3, 3);
            last = r;
            return (delayed + r) * half;
        };

        // Output samples 2j and 2j + 1 of both channels.
        const auto outputPair = [&] (size_t j, Float4& o0, Float4& o1)
        {
            if constexpr (planarIn)
            {
                const Float4 a = loadPlanar (io.in[0] + 4 * j), b = loadPlanar (io.in[1] + 4 * j);
                o0 = outputFrom (__builtin_shufflevector (a, b, 0, 1, 4, 5));
                o1 = outputFrom (__builtin_shufflevector (a, b, 2, 3, 6, 7));
            }
            else
            {
                o0 = outputFrom (load (io.inPairs[2 * j]));
                o1 = outputFrom (load (io.inPairs[2 * j + 1]));
            }
        };

        if constexpr (planarOut)
        {
            // The host-rate end, through the fractional delay when there is one:
            // y = x[n - 1] + alpha (x[n] - y[n - 1]).
            Float4 x1 {}, y1 {};
            if (thiran != nullptr)
            {
                x1 = load (*thiran->input);
                y1 = load (*thiran->output);
            }
            const auto emit = [&] (size_t i, Float4 x)
            {
                Float4 y = x;
                if (thiran != nullptr)
                {
                    y = x1 + thiran->alpha * (x - y1);
                    x1 = x;
                    y1 = y;
                }
                io.out[0][i] = y[0];
                io.out[1][i] = y[2];
            };

            for (size_t j = 0; j < io.numSamples / 2; ++j)
            {
                Float4 o0, o1;
                outputPair (j, o0, o1);
                emit (2 * j, o0);
                emit (2 * j + 1, o1);
            }
            if (io.numSamples % 2 != 0)
            {
                const size_t i = io.numSamples - 1;
                if constexpr (planarIn)
                    emit (i, outputFrom (Float4 { io.in[0][2 * i], io.in[0][2 * i + 1], io.in[1][2 * i], io.in[1][2 * i + 1] }));
                else
                    emit (i, outputFrom (load (io.inPairs[i])));
            }

            if (thiran != nullptr)
            {
                store (*thiran->input, keepFirstChannel (x1, *thiran->input, io.bothChannels));
                store (*thiran->output, keepFirstChannel (y1, *thiran->output, io.bothChannels));
            }
        }
        else
        {
            for (size_t j = 0; j < io.numSamples / 2; ++j)
            {
                Float4 o0, o1;
                outputPair (j, o0, o1);
                store (io.outPairs[j], __builtin_shufflevector (o0, o1, 0, 4, 2, 6));
            }
        }

        store (delayMemory, keepFirstChannel (last, delayMemory, io.bothChannels));
        branches.save (memory, io.bothChannels);
    }

    using StageFunction = void (*) (const Sections&, FourLanes*, FourLanes&, const StageIo&, const Thiran*);

    template <int Common, bool Extra>
    StageFunction stageFunction (bool up, bool planarIn, bool planarOut)
    {
        if (up)
            return planarIn ? (planarOut ? &upStage<Common, Extra, true, true> : &upStage<Common, Extra, true, false>)
                            : (planarOut ? &upStage<Common, Extra, false, true> : &upStage<Common, Extra, false, false>);
        return planarIn ? (planarOut ? &downStage<Common, Extra, true, true> : &downStage<Common, Extra, true, false>)
                        : (planarOut ? &downStage<Common, Extra, false, true> : &downStage<Common, Extra, false, false>);
    }

    StageFunction stageFunction (const Sections& sections, bool up, bool planarIn, bool planarOut)
    {
        switch (sections.common * 2 + (sections.extra ? 1 : 0))
        {
            case 1: return stageFunction<0, true> (up, planarIn, planarOut);
            case 2: return stageFunction<1, false> (up, planarIn, planarOut);
            case 3: return stageFunction<1, true> (up, planarIn, planarOut);
            case 4: return stageFunction<2, false> (up, planarIn, planarOut);
            case 5: return stageFunction<2, true> (up, planarIn, planarOut);
            case 6: return stageFunction<3, false> (up, planarIn, planarOut);
            case 7: return stageFunction<3, true> (up, planarIn, planarOut);
            case 8: return stageFunction<4, false> (up, planarIn, planarOut);
            default: return stageFunction<4, true> (up, planarIn, planarOut);
        }
    }

    // The lanes { direct, delayed, direct, delayed } of each section; false when the
    // branches do not fit.
    bool arrange (const std::vector<float>& direct, const std::vector<float>& delayed, Sections& sections)
    {
        const auto common = delayed.size();
        if (direct.empty() || common > static_cast<size_t> (mostCommonSections)
            || (direct.size() != common && direct.size() != common + 1))
            return false;

        sections = {};
        sections.common = static_cast<int> (common);
        sections.extra = direct.size() > common;
        for (size_t n = 0; n < direct.size(); ++n)
        {
            const float other = n < common ? delayed[n] : 0.0f;
            sections.alpha[n] = FourLanes { { direct[n], other, direct[n], other } };
        }
        return true;
    }
} // namespace

bool HalfBandOversampler::prepare (const OversamplerDesign& design, size_t channels, size_t blockSize)
{
    numStages = design.stages.size();
    numChannels = std::max<size_t> (1, channels);
    maximumBlockSize = std::max<size_t> (1, blockSize);
    hasFractionalDelay = design.hasFractionalDelay && numStages > 0;
    fractionalDelayAlpha = design.fractionalDelayAlpha;
    latencyInSamples = design.latencyInSamples;

    upSections.assign (numStages, {});
    downSections.assign (numStages, {});
    for (size_t s = 0; s < numStages; ++s)
    {
        const auto& stage = design.stages[s];
        if (! arrange (stage.upDirect, stage.upDelayed, upSections[s])
            || ! arrange (stage.downDirect, stage.downDelayed, downSections[s]))
        {
            numStages = 0;
            return false;
        }
    }

    const auto factor = getFactor();
    pairs.assign ((numChannels + 1) / 2, {});
    for (auto& pair : pairs)
    {
        pair.up.assign (numStages * sectionsPerStage, {});
        pair.down.assign (numStages * sectionsPerStage, {});
        pair.downDelay.assign (numStages, {});
    }

    upsampled.assign (numStages > 0 ? numChannels : 0, std::vector<float> (maximumBlockSize * factor));
    upsampledPointers.clear();
    for (auto& channel : upsampled)
        upsampledPointers.push_back (channel.data());
    discarded.assign (numStages > 0 ? maximumBlockSize * factor : 0, 0.0f);
    const auto between = numStages > 1 ? maximumBlockSize * factor / 4 : 0;
    scratchA.assign (between, {});
    scratchB.assign (between, {});

    reset();
    return true;
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& pair : pairs)
    {
        std::fill (pair.up.begin(), pair.up.end(), FourLanes {});
        std::fill (pair.down.begin(), pair.down.end(), FourLanes {});
        std::fill (pair.downDelay.begin(), pair.downDelay.end(), FourLanes {});
        pair.thiranInput = {};
        pair.thiranOutput = {};
    }
}

float* const* HalfBandOversampler::processUp (float* const* channels, size_t channelCount, size_t numSamples) noexcept
{
    if (numStages == 0)
        return channels;

    channelCount = std::min (channelCount, numChannels);
    numSamples = std::min (numSamples, maximumBlockSize);

    for (size_t first = 0; first < channelCount; first += 2)
    {
        auto& pair = pairs[first / 2];
        const bool both = first + 1 < channelCount;
        StageIo io {};
        io.in[0] = channels[first];
        io.in[1] = both ? channels[first + 1] : channels[first];
        io.bothChannels = both;

        for (size_t s = 0; s < numStages; ++s)
        {
            const bool planarIn = s == 0, planarOut = s + 1 == numStages;
            io.numSamples = numSamples << s;
            io.inPairs = s % 2 == 0 ? scratchB.data() : scratchA.data();
            io.outPairs = s % 2 == 0 ? scratchA.data() : scratchB.data();
            io.out[0] = upsampled[first].data();
            io.out[1] = both ? upsampled[first + 1].data() : discarded.data();

            const auto run = stageFunction (upSections[s], true, planarIn, planarOut);
            run (upSections[s], pair.up.data() + s * sectionsPerStage, pair.downDelay[s], io, nullptr);
        }
    }
    return upsampledPointers.data();
}

void HalfBandOversampler::processDown (float* const* channels, size_t channelCount, size_t numSamples) noexcept
{
    if (numStages == 0)
        return;

    channelCount = std::min (channelCount, numChannels);
    numSamples = std::min (numSamples, maximumBlockSize);

    for (size_t first = 0; first < channelCount; first += 2)
    {
        auto& pair = pairs[first / 2];
        const bool both = first + 1 < channelCount;
        const Thiran thiran { Float4 { fractionalDelayAlpha, fractionalDelayAlpha, fractionalDelayAlpha, fractionalDelayAlpha },
                              &pair.thiranInput, &pair.thiranOutput };
        StageIo io {};
        io.in[0] = upsampled[first].data();
        io.in[1] = both ? upsampled[first + 1].data() : upsampled[first].data();
        io.bothChannels = both;

        for (size_t s = numStages; s-- > 0;)
        {
            const bool planarIn = s + 1 == numStages, planarOut = s == 0;
            const auto step = numStages - 1 - s;
            io.numSamples = numSamples << s;
            io.inPairs = step % 2 == 0 ? scratchB.data() : scratchA.data();
            io.outPairs = step % 2 == 0 ? scratchA.data() : scratchB.data();
            io.out[0] = channels[first];
            io.out[1] = both ? channels[first + 1] : discarded.data();

            const auto run = stageFunction (downSections[s], false, planarIn, planarOut);
            run (downSections[s], pair.down.data() + s * sectionsPerStage, pair.downDelay[s], io,
                 planarOut && hasFractionalDelay ? &thiran : nullptr);
        }
    }
}
} // namespace schematic
