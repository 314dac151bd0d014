// The oversampling filters in lanes against the scalar form of the same structure, one
// channel and one branch at a time, on every platform (the engine's tests compare them
// with the framework's class itself on x86-64; this one also runs on ARM64 under qemu).

#include "schematic/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace schematic;

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

float snapped (float x) { return (x < -1.0e-8f || x > 1.0e-8f) ? x : 0.0f; }

// One branch: first-order allpass sections y = a x + s, s = x - a y.
struct Branch
{
    std::vector<float> alpha, state;

    float run (float x)
    {
        for (size_t n = 0; n < alpha.size(); ++n)
        {
            const float y = alpha[n] * x + state[n];
            state[n] = x - alpha[n] * y;
            x = y;
        }
        return x;
    }

    void endOfBlock()
    {
        for (auto& s : state)
            s = snapped (s);
    }
};

Branch branch (const std::vector<float>& alpha) { return { alpha, std::vector<float> (alpha.size(), 0.0f) }; }

// One channel through the chain, sample by sample, as the usual scalar code runs it.
struct ScalarChannel
{
    struct Stage
    {
        Branch upDirect, upDelayed, downDirect, downDelayed;
        float downDelay = 0.0f;
    };
    std::vector<Stage> stages;
    float alpha = 0.0f, thiranInput = 0.0f, thiranOutput = 0.0f;
    bool thiran = false;

    explicit ScalarChannel (const OversamplerDesign& design) : alpha (design.fractionalDelayAlpha), thiran (design.hasFractionalDelay)
    {
        for (const auto& s : design.stages)
            stages.push_back ({ branch (s.upDirect), branch (s.upDelayed), branch (s.downDirect), branch (s.downDelayed) });
    }

    std::vector<float> up (std::vector<float> x)
    {
        for (auto& stage : stages)
        {
            std::vector<float> y (x.size() * 2);
            for (size_t i = 0; i < x.size(); ++i)
            {
                y[2 * i] = stage.upDirect.run (x[i]);
                y[2 * i + 1] = stage.upDelayed.run (x[i]);
            }
            stage.upDirect.endOfBlock();
            stage.upDelayed.endOfBlock();
            x = y;
        }
        return x;
    }

    std::vector<float> down (std::vector<float> x)
    {
        for (size_t s = stages.size(); s-- > 0;)
        {
            auto& stage = stages[s];
            std::vector<float> y (x.size() / 2);
            for (size_t i = 0; i < y.size(); ++i)
            {
                const float direct = stage.downDirect.run (x[2 * i]);
                y[i] = (stage.downDelay + direct) * 0.5f;
                stage.downDelay = stage.downDelayed.run (x[2 * i + 1]);
            }
            stage.downDirect.endOfBlock();
            stage.downDelayed.endOfBlock();
            x = y;
        }
        if (thiran)
            for (auto& sample : x)
            {
                const float y = thiranInput + alpha * (sample - thiranOutput);
                thiranInput = sample;
                sample = thiranOutput = y;
            }
        return x;
    }
};

// Stages with the branch lengths of the framework's maximum-quality design (direct and
// delayed sections: up 4 and 3, 3 and 2, then 2 and 2; down 3 and 3, 2 and 2, then 2 and
// 1), so that every chain has stages run in pairs and alone, with equal branches and with
// a longer direct one; the coefficients are arbitrary.
OversamplerDesign designWith (int numStages)
{
    OversamplerDesign design;
    for (int s = 0; s < numStages; ++s)
    {
        HalfBandStage stage;
        const auto sections = [s] (int count, float offset)
        {
            std::vector<float> alpha;
            for (int n = 0; n < count; ++n)
                alpha.push_back (offset + 0.21f * (float) n + 0.01f * (float) s);
            return alpha;
        };
        const int upDirect[] = { 4, 3, 2, 2 }, upDelayed[] = { 3, 2, 2, 2 };
        const int downDirect[] = { 3, 2, 2, 2 }, downDelayed[] = { 3, 2, 1, 1 };
        stage.upDirect = sections (upDirect[s], 0.08f);
        stage.upDelayed = sections (upDelayed[s], 0.13f);
        stage.downDirect = sections (downDirect[s], 0.1f);
        stage.downDelayed = sections (downDelayed[s], 0.15f);
        design.stages.push_back (stage);
    }
    design.hasFractionalDelay = numStages > 0;
    design.fractionalDelayAlpha = -0.137f;
    return design;
}
} // namespace

TEST (HalfBandOversampler, lanesGiveTheScalarFormsBitsUpAndDown)
{
    for (int numStages = 0; numStages <= 4; ++numStages)
        for (size_t numChannels : { 1, 2, 3 })
        {
            const auto design = designWith (numStages);
            constexpr size_t preparedBlock = 48;
            HalfBandOversampler lanes;
            ASSERT_TRUE (lanes.prepare (design, numChannels, preparedBlock));
            std::vector<ScalarChannel> scalar (numChannels, ScalarChannel (design));

            std::minstd_rand random (static_cast<unsigned> (numStages * 3 + (int) numChannels));
            std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
            std::vector<std::vector<float>> block (numChannels, std::vector<float> (preparedBlock));
            std::vector<float*> pointers (numChannels);

            for (int b = 0; b < 120; ++b)
            {
                if (b == 60)
                {
                    lanes.reset();
                    scalar.assign (numChannels, ScalarChannel (design));
                }
                const size_t n = b % 5 == 0 ? 1 : b % 5 == 1 ? preparedBlock : 1 + random() % preparedBlock;
                // Now and then stretches of tiny values, where the memories are flushed to zero.
                const float scale = (b / 10) % 3 == 2 ? 2.0e-8f : 1.0f;
                for (size_t ch = 0; ch < numChannels; ++ch)
                {
                    for (size_t i = 0; i < n; ++i)
                        block[ch][i] = scale * unit (random);
                    pointers[ch] = block[ch].data();
                }

                float* const* upsampled = lanes.processUp (pointers.data(), numChannels, n);
                const std::vector<float*> up (upsampled, upsampled + numChannels);
                for (size_t ch = 0; ch < numChannels; ++ch)
                {
                    const auto expectedUp = scalar[ch].up ({ block[ch].begin(), block[ch].begin() + (std::ptrdiff_t) n });
                    ASSERT_EQ (expectedUp.size(), n * lanes.getFactor());
                    for (size_t i = 0; i < expectedUp.size(); ++i)
                        ASSERT_TRUE (sameBits (up[ch][i], expectedUp[i])) << numStages << " stages, channel " << ch << ", block " << b << ", up " << i;

                    // Something nonlinear between the two ways.
                    std::vector<float> bent (expectedUp.size());
                    for (size_t i = 0; i < bent.size(); ++i)
                        up[ch][i] = bent[i] = std::tanh (2.0f * expectedUp[i]);
                    const auto expectedDown = scalar[ch].down (bent);
                    block[ch].assign (expectedDown.begin(), expectedDown.end());
                    block[ch].resize (preparedBlock);
                }

                std::vector<std::vector<float>> actual (numChannels, std::vector<float> (n));
                for (size_t ch = 0; ch < numChannels; ++ch)
                    pointers[ch] = actual[ch].data();
                if (numStages == 0) // at 1x the up-sampled block is the caller's own
                    for (size_t ch = 0; ch < numChannels; ++ch)
                        std::copy_n (up[ch], n, actual[ch].data());
                lanes.processDown (pointers.data(), numChannels, n);
                for (size_t ch = 0; ch < numChannels; ++ch)
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_TRUE (sameBits (actual[ch][i], block[ch][i])) << numStages << " stages, channel " << ch << ", block " << b << ", down " << i;
            }
        }
}

// A stage with a branch of more sections than the lanes hold cannot be prepared: the
// oversampler then passes the signal through as 1x does and says so, factor 1 and no latency,
// so that nothing delays a dry path or tells a host about a delay that is not there.
TEST (HalfBandOversampler, aDesignTheLanesCannotRunIsAPassThroughThatSaysSo)
{
    auto design = designWith (2);
    design.latencyInSamples = 6.0f;
    design.stages[1].downDirect.assign (6, 0.3f); // five sections at most
    for (size_t numChannels : { 1, 2 })
    {
        HalfBandOversampler lanes;
        EXPECT_FALSE (lanes.prepare (design, numChannels, 32));
        EXPECT_EQ (lanes.getFactor(), 1u);
        EXPECT_EQ (lanes.getLatencyInSamples(), 0.0f);

        std::vector<std::vector<float>> block (numChannels, std::vector<float> (32));
        std::vector<float*> pointers (numChannels);
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            for (size_t i = 0; i < 32; ++i)
                block[ch][i] = std::sin (0.3f * (float) (i + 7 * ch));
            pointers[ch] = block[ch].data();
        }
        const auto before = block;
        EXPECT_EQ (lanes.processUp (pointers.data(), numChannels, 32), pointers.data()) << "the up-sampled block is the caller's own";
        lanes.processDown (pointers.data(), numChannels, 32);
        EXPECT_EQ (block, before);
    }
}
