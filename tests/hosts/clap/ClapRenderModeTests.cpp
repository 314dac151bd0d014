// CLAP's render extension through our own host: a session whose state says "When rendering"
// at a higher factor renders in CLAP_RENDER_OFFLINE exactly as the offline renderer renders at
// that factor, the host hears of a changed latency before the first offline block, and back in
// CLAP_RENDER_REALTIME the plug-in plays at its own factor again.

#include "clap/ClapHost.h"
#include "common/BuiltArtefacts.h"
#include "common/PluginFacts.h"
#include "common/RenderFactorSession.h"
#include "common/Renderer.h"
#include "common/StateBlocks.h"
#include "common/Subprocess.h"
#include "common/TestSignal.h"

#include <clap/ext/render.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace hosttest;

constexpr const char* clapId = "com.veskaudio.q84d";
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockLength = 512;

class ClapRenderMode : public testing::TestWithParam<FactorCase>
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<claphost::Module> (clapPlugin()); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (module->isLoaded()) << module->error();
        ASSERT_FALSE (renderer().empty()) << "this build has no offline renderer (vesk-q84d-render)";
    }

    static std::unique_ptr<claphost::Module> module;
};

std::unique_ptr<claphost::Module> ClapRenderMode::module;

TEST_P (ClapRenderMode, OfflineRendersAsTheRendererAtTheRenderFactor)
{
    const auto& c = GetParam();
    TemporaryFolder folder;
    RenderFactorSession session;
    std::string error;
    ASSERT_TRUE (makeRenderFactorSession (c, folder, sampleRate, blockLength, session, error)) << error;
    const auto& input = session.input;
    const auto& played = session.played;
    const auto& rendered = session.rendered;
    const auto& block = session.state;

    claphost::Instance instance (*module, clapId);
    ASSERT_TRUE (instance.isReady()) << instance.error();
    ASSERT_TRUE (instance.loadState (block));
    ASSERT_TRUE (instance.activate (sampleRate, blockLength));
    instance.idle();
    const auto* render = instance.extension<clap_plugin_render> (CLAP_EXT_RENDER);
    ASSERT_NE (render, nullptr) << "no render extension";
    EXPECT_FALSE (render->has_hard_realtime_requirement (instance.getPlugin()));

    const auto signal = withSilenceAppended (input, rendered.numFrames());
    auto difference = compareAudio (played, instance.process (signal, blockLength));
    EXPECT_TRUE (difference.identical) << "playing before the render: " << difference.summary;
    EXPECT_EQ (instance.latency(), latencyOfFactor (c.playback));

    // The host's main thread, between blocks; a changed latency comes as a restart, whose
    // activation tells the host, all before the first offline block.
    const bool latencyChanges = latencyOfFactor (c.playback) != latencyOfFactor (c.render);
    auto before = instance.calls();
    ASSERT_TRUE (render->set (instance.getPlugin(), CLAP_RENDER_OFFLINE));
    instance.idle();
    EXPECT_EQ (instance.latency(), latencyOfFactor (c.render)) << "before the first offline block";
    EXPECT_EQ (instance.calls().latencyChanges - before.latencyChanges, latencyChanges ? 1 : 0);
    EXPECT_TRUE (instance.isActive());

    difference = compareAudio (rendered, instance.process (signal, blockLength));
    EXPECT_TRUE (difference.identical) << "offline: " << difference.summary << " (largest " << difference.largestDifference << ")";
    EXPECT_EQ (instance.latency(), latencyOfFactor (c.render));

    before = instance.calls();
    ASSERT_TRUE (render->set (instance.getPlugin(), CLAP_RENDER_REALTIME));
    instance.idle();
    EXPECT_EQ (instance.latency(), latencyOfFactor (c.playback));
    EXPECT_EQ (instance.calls().latencyChanges - before.latencyChanges, latencyChanges ? 1 : 0);

    difference = compareAudio (played, instance.process (signal, blockLength));
    EXPECT_TRUE (difference.identical) << "playing after the render: " << difference.summary;
    EXPECT_TRUE (instance.calls().misbehaviour.empty()) << instance.calls().misbehaviour.front();
}

INSTANTIATE_TEST_SUITE_P (Factors, ClapRenderMode,
                          testing::Values (FactorCase { "Play4xRender16x", "4x", "16x" },
                                           FactorCase { "Play1xRender16x", "1x", "16x" },
                                           FactorCase { "Play2xRender8x", "2x", "8x" },
                                           // The latency changes, so the host activates the plug-in again
                                           // and the correction is worked out there for the render factor.
                                           FactorCase { "Play1xRender16xMatchLevel", "1x", "16x", true },
                                           // The same latency: no activation, the render mode alone switches
                                           // the engine, to the correction the activation had ready for 16x.
                                           FactorCase { "Play4xRender16xMatchLevel", "4x", "16x", true }),
                          [] (const testing::TestParamInfo<FactorCase>& testCase) { return std::string (testCase.param.name); });
} // namespace
