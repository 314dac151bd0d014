#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
constexpr float setMix = 0.62f;

// At 1x nothing delays either path, so every output sample is the blend of the same input
// sample's dry and wet values.
std::unique_ptr<VeskSchematicPluginAudioProcessor> makeAtMix (float mix)
{
    auto processor = std::make_unique<VeskSchematicPluginAudioProcessor>();
    setPlain (*processor, parameterIds::oversampling, 0.0f);
    setPlain (*processor, parameterIds::drive, 0.5f);
    setPlain (*processor, parameterIds::mix, mix);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// The blend the linear rule gives at `mix`, from the wet path alone and the input.
std::vector<float> blend (const std::vector<float>& wet, const std::vector<float>& dry, float mix)
{
    std::vector<float> y (wet.size());
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = mix * wet[i] + (1.0f - mix) * dry[i];
    return y;
}

void expectNear (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], 1.0e-6f) << "sample " << i;
}
} // namespace

TEST (MixerStart, everyStartBlendsAtTheSetMixFromTheFirstSample)
{
    const auto input = noise (1024, 0.5f, 11);
    const auto wet = render (*makeAtMix (1.0f), { input })[0];
    const auto expected = blend (wet, input, setMix);

    // Played for a while at another mix, then started again by the host.
    const auto playedAtDry = [&] (auto restart)
    {
        auto processor = makeAtMix (0.0f);
        render (*processor, { noise (4800, 0.5f, 5) });
        setPlain (*processor, parameterIds::mix, setMix);
        restart (*processor);
        return render (*processor, { input })[0];
    };

    {
        SCOPED_TRACE ("first prepare");
        expectNear (render (*makeAtMix (setMix), { input })[0], expected);
    }
    {
        // As a host that sends its settings with the first block does.
        SCOPED_TRACE ("set between prepare and the first block");
        auto processor = makeAtMix (1.0f);
        setPlain (*processor, parameterIds::mix, setMix);
        expectNear (render (*processor, { input })[0], expected);
    }
    {
        SCOPED_TRACE ("prepared again");
        expectNear (playedAtDry ([] (auto& p) { p.prepareToPlay (sampleRate, blockSize); }), expected);
    }
    {
        SCOPED_TRACE ("released");
        expectNear (playedAtDry ([] (auto& p) { p.releaseResources(); }), expected);
    }
}

TEST (MixerStart, aChangeWhilePlayingRampsOverFiftyMilliseconds)
{
    const auto input = noise (7200, 0.5f, 13);
    const auto wet = render (*makeAtMix (1.0f), { input })[0];

    // Played dry for a while, then moved to fully wet.
    constexpr size_t change = 2400;
    auto processor = makeAtMix (0.0f);
    render (*processor, { std::vector<float> (input.begin(), input.begin() + change) });
    setPlain (*processor, parameterIds::mix, 1.0f);
    const auto output = render (*processor, { std::vector<float> (input.begin() + change, input.end()) })[0];

    // 2400 samples of 48 kHz: the wet gain reaches (i + 1) / 2400 at sample i after the change
    // (give or take the mixer's float steps adding up).
    for (const size_t i : { size_t { 0 }, size_t { 1199 }, size_t { 2000 } })
    {
        const float gain = static_cast<float> (i + 1) / 2400.0f;
        EXPECT_NEAR (output[i], gain * wet[change + i] + (1.0f - gain) * input[change + i], 1.0e-4f) << "sample " << i;
    }
    for (size_t i = 2400; i < output.size(); ++i)
        ASSERT_NEAR (output[i], wet[change + i], 1.0e-6f) << "sample " << i;
}
