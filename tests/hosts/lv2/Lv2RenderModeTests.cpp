// Free-wheeling through lilv: a session whose state says "When rendering 16x" plays at its own
// factor, renders at the render factor while the host's lv2:freeWheeling port is 1, exactly
// as the offline renderer renders at that factor (with Match level on too), and plays at its
// own factor again after.
// Sessions the first LV2 release saved render free-wheeling as they always did.

#include "common/BuiltArtefacts.h"
#include "common/PluginFacts.h"
#include "common/RenderFactorSession.h"
#include "common/Renderer.h"
#include "common/StateBlocks.h"
#include "common/Subprocess.h"
#include "common/TestSignal.h"
#include "lv2/LilvHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace
{
using namespace hosttest;

constexpr double sampleRate = 48000.0;
constexpr int blockLength = 512;

LilvState* stateFromFile (lilvhost::Bundle& bundle, const std::string& subject, const std::string& path)
{
    LilvNode* node = lilv_new_uri (bundle.getWorld(), subject.c_str());
    LilvState* state = lilv_state_new_from_file (bundle.getWorld(), bundle.getUrids().mapFeatureData(), node, path.c_str());
    lilv_node_free (node);
    return state;
}

class Lv2FreeWheeling : public testing::Test
{
protected:
    static void SetUpTestSuite() { bundle = std::make_unique<lilvhost::Bundle> (lv2Bundle(), pluginfacts::lv2Uri); }
    static void TearDownTestSuite() { bundle.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (bundle->isLoaded()) << bundle->error();
        ASSERT_FALSE (renderer().empty()) << "this build has no offline renderer (vesk-q84d-render)";
    }

    static std::unique_ptr<lilvhost::Bundle> bundle;
};

std::unique_ptr<lilvhost::Bundle> Lv2FreeWheeling::bundle;

class Lv2RenderFactor : public Lv2FreeWheeling, public testing::WithParamInterface<FactorCase>
{
};

TEST_P (Lv2RenderFactor, FreeWheelingRendersAsTheRendererAtTheRenderFactor)
{
    const auto& c = GetParam();
    TemporaryFolder folder;
    RenderFactorSession session;
    std::string error;
    ASSERT_TRUE (makeRenderFactorSession (c, folder, sampleRate, blockLength, session, error)) << error;
    const auto& input = session.input;
    const auto& played = session.played;
    const auto& rendered = session.rendered;
    ASSERT_GT (rendered.numFrames(), input.numFrames());
    const auto& block = session.state;
    {
        std::ofstream out (folder.file ("session.ttl"));
        out << lv2StateFile ("urn:vesk:render-session", pluginfacts::lv2Uri, block);
    }
    LilvState* state = stateFromFile (*bundle, "urn:vesk:render-session", folder.file ("session.ttl"));
    ASSERT_NE (state, nullptr);
    lilvhost::Instance instance (*bundle, sampleRate, blockLength);
    ASSERT_TRUE (instance.isReady()) << instance.error();
    instance.restoreState (state);
    lilv_state_free (state);
    // Loaded into a running plug-in, the level correction for the session's settings would come
    // from the worker some wall-clock time into playback; a host opening the session activates
    // after loading it, and the activation works the correction out at once.
    if (c.matchLevel)
        instance.activateAgain();

    const auto signal = withSilenceAppended (input, rendered.numFrames());
    ASSERT_TRUE (instance.control ("freeWheeling").has_value()) << "no free-wheeling port";
    const float freeWheelingDefault = *instance.control ("freeWheeling");
    EXPECT_EQ (freeWheelingDefault, 0.0f);

    auto difference = compareAudio (played, instance.process (signal, blockLength));
    EXPECT_TRUE (difference.identical) << "playing before the render: " << difference.summary;
    EXPECT_EQ (instance.latency(), (float) latencyOfFactor (c.playback));

    // LV2 reports latency through an output port, which the first free-wheeling run writes.
    ASSERT_TRUE (instance.setControl ("freeWheeling", 1.0f));
    difference = compareAudio (rendered, instance.process (signal, blockLength));
    EXPECT_TRUE (difference.identical) << "free-wheeling: " << difference.summary << " (largest "
                                       << difference.largestDifference << ")";
    EXPECT_EQ (instance.latency(), (float) latencyOfFactor (c.render));

    ASSERT_TRUE (instance.setControl ("freeWheeling", 0.0f));
    difference = compareAudio (played, instance.process (signal, blockLength));
    EXPECT_TRUE (difference.identical) << "playing after the render: " << difference.summary;
    EXPECT_EQ (instance.latency(), (float) latencyOfFactor (c.playback));
}

INSTANTIATE_TEST_SUITE_P (Factors, Lv2RenderFactor,
                          testing::Values (FactorCase { "Play4xRender16x", "4x", "16x" },
                                           FactorCase { "Play1xRender16x", "1x", "16x" },
                                           FactorCase { "Play2xRender8x", "2x", "8x" },
                                           // Free-wheeling switches the engine at the next run, with no
                                           // activation: the level correction for 16x is ready by then.
                                           FactorCase { "Play4xRender16xMatchLevel", "4x", "16x", true }),
                          [] (const testing::TestParamInfo<FactorCase>& testCase) { return std::string (testCase.param.name); });

// The first LV2 release's session (no render factor, no match level: "Mono Radio", drive 42 %,
// mix 70 %, output -2 dB, 2x) renders free-wheeling at its own 2x at the level it always had.
TEST_F (Lv2FreeWheeling, AFirstReleaseSessionRendersAtItsOwnFactor)
{
    LilvState* state = stateFromFile (*bundle, "urn:vesk:old-session",
                                      std::string (VESK_LV2_FIXTURES) + "/release-1.0-session/state.ttl");
    ASSERT_NE (state, nullptr);
    lilvhost::Instance instance (*bundle, sampleRate, blockLength);
    ASSERT_TRUE (instance.isReady()) << instance.error();
    instance.restoreState (state);
    lilv_state_free (state);

    TemporaryFolder folder;
    const auto input = makeTestSignal (sampleRate, 0.5);
    std::string error;
    ASSERT_TRUE (writeWav (folder.file ("in.wav"), input, error)) << error;
    RenderRequest request;
    request.preset = "Mono Radio";
    request.settings = { { "drive", "42%" }, { "mix", "70%" }, { "output", "-2" }, { "oversampling", "2x" } };
    request.blockLength = blockLength;
    Audio expected;
    ASSERT_TRUE (renderReference (request, folder.file ("in.wav"), folder.file ("renderer.wav"), expected, error)) << error;

    ASSERT_TRUE (instance.setControl ("freeWheeling", 1.0f));
    const auto difference = compareAudio (expected, instance.process (withSilenceAppended (input, expected.numFrames()), blockLength));
    EXPECT_TRUE (difference.identical) << difference.summary;
    EXPECT_EQ (instance.latency(), (float) pluginfacts::latencySamples[1]);
}
} // namespace
