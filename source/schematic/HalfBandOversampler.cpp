#include "schematic/HalfBandOversampler.h"

#include "schematic/Lanes.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

    // Input samples 2j and 2j + 1 of an up-sampling stage, each in both branches' lanes.
    template <bool planarIn>
    void upInputs (const StageIo& io, size_t j, Float4& x0, Float4& x1)
    {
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
    }

    // The last input sample of an odd host-rate run.
    Float4 lastUpInput (const StageIo& io)
    {
        const size_t i = io.numSamples - 1;
        const float a = io.in[0][i], b = io.in[1][i];
        return Float4 { a, a, b, b };
    }

    // Output samples 4j to 4j + 3 of an up-sampling stage: the steps of its input samples
    // 2j and 2j + 1.
    template <bool planarOut>
    void upOutputs (const StageIo& io, size_t j, Float4 y0, Float4 y1)
    {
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

    // Output samples 2i and 2i + 1: the step of input sample i alone.
    template <bool planarOut>
    void upOutput (const StageIo& io, size_t i, Float4 y)
    {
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

    template <int Common, bool Extra, bool planarIn, bool planarOut>
    void upStage (const Sections& sections, FourLanes* memory, FourLanes&, const StageIo& io, const Thiran*)
    {
        Branches<Common, Extra> branches (sections, memory);

        for (size_t j = 0; j < io.numSamples / 2; ++j)
        {
            Float4 x0, x1;
            upInputs<planarIn> (io, j, x0, x1);
            const Float4 y0 = branches.step (x0);
            upOutputs<planarOut> (io, j, y0, branches.step (x1));
        }
        if (planarIn && io.numSamples % 2 != 0)
            upOutput<planarOut> (io, io.numSamples - 1, branches.step (lastUpInput (io)));

        branches.save (memory, io.bothChannels);
    }

    // One down-sampling stage for a channel pair, one output sample at a time: from input
    // samples { a[2i], a[2i + 1], b[2i], b[2i + 1] }, output sample i of both channels in
    // lanes 0 and 2, the direct branch's output plus the delayed branch's from one sample
    // before, halved.
    template <int Common, bool Extra>
    struct DownStepper
    {
        Branches<Common, Extra> branches;
        Float4 last;

        DownStepper (const Sections& sections, FourLanes* memory, const FourLanes& delayMemory)
            : branches (sections, memory), last (load (delayMemory))
        {
        }

        Float4 next (Float4 v)
        {
            const Float4 r = branches.step (v);
            const Float4 delayed = __builtin_shufflevector (last, last, 1, 1, 3, 3);
            last = r;
            return (delayed + r) * Float4 { 0.5f, 0.5f, 0.5f, 0.5f };
        }

        void save (FourLanes* memory, FourLanes& delayMemory, bool bothChannels) const
        {
            store (delayMemory, keepFirstChannel (last, delayMemory, bothChannels));
            branches.save (memory, bothChannels);
        }
    };

    // Input vectors i and i + 1 of a down-sampling stage.
    template <bool planarIn>
    void downInputs (const StageIo& io, size_t i, Float4& v0, Float4& v1)
    {
        if constexpr (planarIn)
        {
            const Float4 a = loadPlanar (io.in[0] + 2 * i), b = loadPlanar (io.in[1] + 2 * i);
            v0 = __builtin_shufflevector (a, b, 0, 1, 4, 5);
            v1 = __builtin_shufflevector (a, b, 2, 3, 6, 7);
        }
        else
        {
            v0 = load (io.inPairs[i]);
            v1 = load (io.inPairs[i + 1]);
        }
    }

    template <bool planarIn>
    Float4 downInput (const StageIo& io, size_t i)
    {
        if constexpr (planarIn)
            return Float4 { io.in[0][2 * i], io.in[0][2 * i + 1], io.in[1][2 * i], io.in[1][2 * i + 1] };
        else
            return load (io.inPairs[i]);
    }

    // Where the outputs of the last down-sampling stage go: the host-rate channels, through
    // the fractional delay when there is one (y = x[n - 1] + alpha (x[n] - y[n - 1])), or
    // two outputs to a vector for the next stage.
    template <bool planarOut>
    struct DownSink
    {
        const StageIo& io;
        const Thiran* thiran;
        Float4 x1 {}, y1 {};

        DownSink (const StageIo& stageIo, const Thiran* fractionalDelay) : io (stageIo), thiran (fractionalDelay)
        {
            if (planarOut && thiran != nullptr)
            {
                x1 = load (*thiran->input);
                y1 = load (*thiran->output);
            }
        }

        void one (size_t i, Float4 x)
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
        }

        // Outputs 2j and 2j + 1.
        void two (size_t j, Float4 o0, Float4 o1)
        {
            if constexpr (planarOut)
            {
                one (2 * j, o0);
                one (2 * j + 1, o1);
            }
            else
            {
                store (io.outPairs[j], __builtin_shufflevector (o0, o1, 0, 4, 2, 6));
            }
        }

        void save() const
        {
            if (planarOut && thiran != nullptr)
            {
                store (*thiran->input, keepFirstChannel (x1, *thiran->input, io.bothChannels));
                store (*thiran->output, keepFirstChannel (y1, *thiran->output, io.bothChannels));
            }
        }
    };

    template <int Common, bool Extra, bool planarIn, bool planarOut>
    void downStage (const Sections& sections, FourLanes* memory, FourLanes& delayMemory, const StageIo& io,
                    const Thiran* thiran)
    {
        DownStepper<Common, Extra> stage (sections, memory, delayMemory);
        DownSink<planarOut> sink (io, thiran);

        for (size_t j = 0; j < io.numSamples / 2; ++j)
        {
            Float4 v0, v1;
            downInputs<planarIn> (io, 2 * j, v0, v1);
            const Float4 o0 = stage.next (v0);
            sink.two (j, o0, stage.next (v1));
        }
        // Only the host-rate output can be odd.
        if (planarOut && io.numSamples % 2 != 0)
            sink.one (io.numSamples - 1, stage.next (downInput<planarIn> (io, io.numSamples - 1)));

        sink.save();
        stage.save (memory, delayMemory, io.bothChannels);
    }

    // Two stages in one loop, the second taking each output of the first at once: the two
    // stages' loop-carried chains overlap in the processor instead of following each other.
    // Going up, io holds the first stage's input and the second's output.
    template <int C1, bool X1, int C2, bool X2, bool planarIn, bool planarOut>
    void upStagePair (const Sections& firstSections, FourLanes* firstMemory, const Sections& secondSections,
                      FourLanes* secondMemory, const StageIo& io)
    {
        Branches<C1, X1> first (firstSections, firstMemory);
        Branches<C2, X2> second (secondSections, secondMemory);

        // Input sample i of the first stage gives output samples 4i to 4i + 3 of the second.
        const auto run = [&] (size_t i, Float4 x)
        {
            const Float4 y = first.step (x);
            const Float4 z0 = second.step (__builtin_shufflevector (y, y, 0, 0, 2, 2));
            upOutputs<planarOut> (io, i, z0, second.step (__builtin_shufflevector (y, y, 1, 1, 3, 3)));
        };

        for (size_t j = 0; j < io.numSamples / 2; ++j)
        {
            Float4 x0, x1;
            upInputs<planarIn> (io, j, x0, x1);
            run (2 * j, x0);
            run (2 * j + 1, x1);
        }
        if (planarIn && io.numSamples % 2 != 0)
            run (io.numSamples - 1, lastUpInput (io));

        first.save (firstMemory, io.bothChannels);
        second.save (secondMemory, io.bothChannels);
    }

    // Going down, io holds the first (faster) stage's input and the second's output, whose
    // length io.numSamples is.
    template <int C1, bool X1, int C2, bool X2, bool planarIn, bool planarOut>
    void downStagePair (const Sections& firstSections, FourLanes* firstMemory, FourLanes& firstDelay,
                        const Sections& secondSections, FourLanes* secondMemory, FourLanes& secondDelay, const StageIo& io,
                        const Thiran* thiran)
    {
        DownStepper<C1, X1> first (firstSections, firstMemory, firstDelay);
        DownStepper<C2, X2> second (secondSections, secondMemory, secondDelay);
        DownSink<planarOut> sink (io, thiran);

        // Output k of the second stage from outputs 2k and 2k + 1 of the first.
        const auto output = [&] (size_t k)
        {
            Float4 v0, v1;
            downInputs<planarIn> (io, 2 * k, v0, v1);
            const Float4 o0 = first.next (v0);
            const Float4 o1 = first.next (v1);
            return second.next (__builtin_shufflevector (o0, o1, 0, 4, 2, 6));
        };

        for (size_t j = 0; j < io.numSamples / 2; ++j)
        {
            const Float4 o0 = output (2 * j);
            sink.two (j, o0, output (2 * j + 1));
        }
        if (planarOut && io.numSamples % 2 != 0)
            sink.one (io.numSamples - 1, output (io.numSamples - 1));

        sink.save();
        first.save (firstMemory, firstDelay, io.bothChannels);
        second.save (secondMemory, secondDelay, io.bothChannels);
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

    using UpPairFunction = void (*) (const Sections&, FourLanes*, const Sections&, FourLanes*, const StageIo&);
    using DownPairFunction = void (*) (const Sections&, FourLanes*, FourLanes&, const Sections&, FourLanes*, FourLanes&,
                                       const StageIo&, const Thiran*);

    int shapeOf (const Sections& sections) { return sections.common * 2 + (sections.extra ? 1 : 0); }

    template <int C1, bool X1, int C2, bool X2>
    UpPairFunction upPair (bool planarIn, bool planarOut)
    {
        return planarIn ? (planarOut ? &upStagePair<C1, X1, C2, X2, true, true> : &upStagePair<C1, X1, C2, X2, true, false>)
                        : (planarOut ? &upStagePair<C1, X1, C2, X2, false, true> : &upStagePair<C1, X1, C2, X2, false, false>);
    }

    template <int C1, bool X1, int C2, bool X2>
    DownPairFunction downPair (bool planarIn, bool planarOut)
    {
        return planarIn ? (planarOut ? &downStagePair<C1, X1, C2, X2, true, true> : &downStagePair<C1, X1, C2, X2, true, false>)
                        : (planarOut ? &downStagePair<C1, X1, C2, X2, false, true> : &downStagePair<C1, X1, C2, X2, false, false>);
    }

    // The neighbouring stages of the framework's maximum-quality design run in pairs; any
    // other shapes run one stage at a time (null).
    UpPairFunction upPairFunction (const Sections& first, const Sections& second, bool planarIn, bool planarOut)
    {
        if (shapeOf (first) == 7 && shapeOf (second) == 5)
            return upPair<3, true, 2, true> (planarIn, planarOut);
        if (shapeOf (first) == 4 && shapeOf (second) == 4)
            return upPair<2, false, 2, false> (planarIn, planarOut);
        return nullptr;
    }

    DownPairFunction downPairFunction (const Sections& first, const Sections& second, bool planarIn, bool planarOut)
    {
        if (shapeOf (first) == 4 && shapeOf (second) == 6)
            return downPair<2, false, 3, false> (planarIn, planarOut);
        if (shapeOf (first) == 3 && shapeOf (second) == 3)
            return downPair<1, true, 1, true> (planarIn, planarOut);
        return nullptr;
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
    std::vector<Sections> up (design.stages.size()), down (design.stages.size());
    bool arranged = true;
    for (size_t s = 0; s < design.stages.size() && arranged; ++s)
    {
        const auto& stage = design.stages[s];
        arranged = arrange (stage.upDirect, stage.upDelayed, up[s]) && arrange (stage.downDirect, stage.downDelayed, down[s]);
    }

    // A design the lanes cannot run leaves a pass-through that says what it is, 1x without
    // delay, so that whoever reads the factor and the latency (the engine, its dry path, the
    // host) gets what is done.
    if (! arranged)
    {
        up.clear();
        down.clear();
    }

    numStages = up.size();
    numChannels = std::max<size_t> (1, channels);
    maximumBlockSize = std::max<size_t> (1, blockSize);
    hasFractionalDelay = design.hasFractionalDelay && numStages > 0;
    fractionalDelayAlpha = hasFractionalDelay ? design.fractionalDelayAlpha : 0.0f;
    latencyInSamples = numStages > 0 ? design.latencyInSamples : 0.0f;
    upSections = std::move (up);
    downSections = std::move (down);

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
    return arranged;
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

        io.out[0] = upsampled[first].data();
        io.out[1] = both ? upsampled[first + 1].data() : discarded.data();
        bool intoA = true; // the scratch buffers take turns between stages

        for (size_t s = 0; s < numStages;)
        {
            const bool pairable = s + 1 < numStages;
            const size_t last = pairable ? s + 1 : s;
            const bool planarIn = s == 0, planarOut = last + 1 == numStages;
            io.numSamples = numSamples << s;
            io.inPairs = intoA ? scratchB.data() : scratchA.data();
            io.outPairs = intoA ? scratchA.data() : scratchB.data();
            intoA = ! intoA;

            if (const auto runPair = pairable ? upPairFunction (upSections[s], upSections[s + 1], planarIn, planarOut) : nullptr)
            {
                runPair (upSections[s], pair.up.data() + s * sectionsPerStage, upSections[s + 1],
                         pair.up.data() + (s + 1) * sectionsPerStage, io);
                s += 2;
            }
            else
            {
                const bool alone = s + 1 == numStages;
                const auto run = stageFunction (upSections[s], true, planarIn, alone);
                run (upSections[s], pair.up.data() + s * sectionsPerStage, pair.downDelay[s], io, nullptr);
                s += 1;
            }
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

        io.out[0] = channels[first];
        io.out[1] = both ? channels[first + 1] : discarded.data();
        bool intoA = true;

        for (size_t s = numStages; s > 0;)
        {
            const size_t top = s - 1; // the fastest stage left
            const bool pairable = top >= 1;
            const bool planarIn = top + 1 == numStages;
            io.inPairs = intoA ? scratchB.data() : scratchA.data();
            io.outPairs = intoA ? scratchA.data() : scratchB.data();
            intoA = ! intoA;

            const auto runPair = pairable ? downPairFunction (downSections[top], downSections[top - 1], planarIn, top == 1) : nullptr;
            if (runPair != nullptr)
            {
                io.numSamples = numSamples << (top - 1);
                runPair (downSections[top], pair.down.data() + top * sectionsPerStage, pair.downDelay[top], downSections[top - 1],
                         pair.down.data() + (top - 1) * sectionsPerStage, pair.downDelay[top - 1], io,
                         top == 1 && hasFractionalDelay ? &thiran : nullptr);
                s -= 2;
            }
            else
            {
                io.numSamples = numSamples << top;
                const auto run = stageFunction (downSections[top], false, planarIn, top == 0);
                run (downSections[top], pair.down.data() + top * sectionsPerStage, pair.downDelay[top], io,
                     top == 0 && hasFractionalDelay ? &thiran : nullptr);
                s -= 1;
            }
        }
    }
}
} // namespace schematic
