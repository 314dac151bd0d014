// Match level across the offline switch to the render factor: the correction for the factor
// the engine switches to is ready before the switch, so a host that goes offline (or back)
// without preparing again renders exactly as a processor prepared at that factor.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

using namespace enginetest;

namespace
{
struct SwitchCase
{
    int playback;
    RenderOversampling setting;
    int offline; // the choice a render runs at
};

// 4x to 16x and 8x keep the latency (the hosts that see no change do not prepare again);
// 1x and 2x change it.
const SwitchCase switchCases[] = {
    { 2, RenderOversampling::x16, 4 },
    { 2, RenderOversampling::x8, 3 },
    { 0, RenderOversampling::x16, 4 },
    { 1, RenderOversampling::x8, 3 },
};

std::vector<std::vector<float>> programme()
{
    return { noise (9000, 0.7f, 5), tone (9000, 1000.0, 0.4f) };
}

void setDriven (VeskSchematicPluginAudioProcessor& processor, float drive)
{
    setPlain (processor, parameterIds::drive, drive);
    setPlain (processor, parameterIds::opto, 0.6f);
    setPlain (processor, parameterIds::input, 6.0f);
}

// Matching, at these settings, prepared real time or offline (the way the renderer prepares).
std::unique_ptr<VeskSchematicPluginAudioProcessor> makeMatched (int playbackChoice, RenderOversampling setting, bool offline,
                                                               float drive = 0.8f)
{
    auto processor = std::make_unique<VeskSchematicPluginAudioProcessor>();
    setPlain (*processor, parameterIds::oversampling, static_cast<float> (playbackChoice));
    setDriven (*processor, drive);
    processor->setRenderOversampling (setting);
    processor->setMatchLevel (true);
    processor->setNonRealtime (offline);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

levelMatch::Settings settingsAt (int choice, float drive)
{
    levelMatch::Settings settings;
    settings.values.drive = drive;
    settings.values.opto = 0.6f;
    settings.values.inputDb = 6.0f;
    settings.values.outputDb = -outputTrimDisplayOffsetDb; // the trim's default
    settings.factor = 1 << choice;
    settings.sampleRate = sampleRate;
    return settings;
}

// The parameters hand the settings back through their normalised values, a rounding or two off
// what was set.
bool near (std::optional<float> published, float expected)
{
    return published.has_value() && std::abs (*published - expected) <= 1.0e-4f * std::abs (expected);
}

std::string nameOf (const SwitchCase& c)
{
    return std::string (oversamplingChoiceTexts[(size_t) c.playback]) + " / " + renderOversamplingWord (c.setting);
}
} // namespace

// The prepare works the correction out for both factors, each as the function gives it for
// the settings at that factor.
TEST (MatchLevelRenderFactor, thePrepareHasACorrectionForBothFactors)
{
    for (const auto& c : switchCases)
    {
        SCOPED_TRACE (nameOf (c));
        const auto processor = makeMatched (c.playback, c.setting, false);
        const float atPlayback = levelMatch::correctionFor (settingsAt (c.playback, 0.8f));
        const float atRender = levelMatch::correctionFor (settingsAt (c.offline, 0.8f));
        EXPECT_TRUE (near (processor->getMatchCorrectionAt (c.playback), atPlayback)) << atPlayback;
        EXPECT_TRUE (near (processor->getMatchCorrectionAt (c.offline), atRender)) << atRender;
        EXPECT_NE (processor->getMatchCorrectionAt (c.playback), processor->getMatchCorrectionAt (c.offline))
            << "otherwise the renders below could not tell the corrections apart";
    }

    // Without a higher render factor there is one correction only.
    const auto same = makeMatched (2, RenderOversampling::sameAsPlayback, false);
    EXPECT_TRUE (same->getMatchCorrectionAt (2).has_value());
    for (const int other : { 0, 1, 3, 4 })
        EXPECT_FALSE (same->getMatchCorrectionAt (other).has_value()) << other;
}

// Played in real time, switched offline by the flag alone and back: each part is, bit for bit,
// the render of a processor prepared for it.
TEST (MatchLevelRenderFactor, theFlagAloneSwitchesToEachFactorsOwnCorrection)
{
    const auto input = programme();
    for (const auto& c : switchCases)
    {
        SCOPED_TRACE (nameOf (c));
        auto processor = makeMatched (c.playback, c.setting, false);
        EXPECT_TRUE (render (*processor, input) == render (*makeMatched (c.playback, c.setting, false), input)) << "playing";

        processor->setNonRealtime (true);
        EXPECT_TRUE (render (*processor, input) == render (*makeMatched (c.playback, c.setting, true), input)) << "offline";

        processor->setNonRealtime (false);
        EXPECT_TRUE (render (*processor, input) == render (*makeMatched (c.playback, c.setting, false), input)) << "playing again";
    }
}

// A flag that arrives while a block holds the callback lock switches at the next block, which
// takes the render factor's correction the same way.
TEST (MatchLevelRenderFactor, aFlagDuringABlockSwitchesAtTheNextBlock)
{
    const auto input = programme();
    auto processor = makeMatched (2, RenderOversampling::x16, false);
    std::thread host ([&]
                      {
                          const juce::ScopedLock blockRunning (processor->getCallbackLock());
                          std::thread flag ([&] { processor->setNonRealtime (true); });
                          flag.join();
                      });
    host.join();
    EXPECT_TRUE (render (*processor, input) == render (*makeMatched (2, RenderOversampling::x16, true), input));
}

// Settings that change after the prepare (a control, the render factor from the menu): the
// worker works the correction out for both factors again, so a later offline switch still
// renders as a processor prepared offline at the new settings.
TEST (MatchLevelRenderFactor, theWorkerKeepsTheRenderCorrectionReady)
{
    auto processor = makeMatched (2, RenderOversampling::x8, false, 0.3f);
    setDriven (*processor, 0.9f);
    processor->setRenderOversampling (RenderOversampling::x16);

    const float atPlayback = levelMatch::correctionFor (settingsAt (2, 0.9f));
    const float atRender = levelMatch::correctionFor (settingsAt (4, 0.9f));
    const auto ready = [&]
    { return near (processor->getMatchCorrectionAt (2), atPlayback) && near (processor->getMatchCorrectionAt (4), atRender); };
    for (int i = 0; i < 2000 && ! ready(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_TRUE (ready()) << "the worker published no correction for the new settings within 20 s";
    EXPECT_FALSE (processor->getMatchCorrectionAt (3).has_value()) << "8x is no longer a factor the engine runs at";

    processor->setNonRealtime (true);
    const auto input = programme();
    EXPECT_TRUE (render (*processor, input) == render (*makeMatched (2, RenderOversampling::x16, true, 0.9f), input));
}
