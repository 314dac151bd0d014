// The render factor: offline, the engine runs at the "When rendering" factor when it is higher
// than the playback factor, and at the playback factor again in real time.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace enginetest;

namespace
{
struct ChoiceCase
{
    int playback;
    RenderOversampling setting;
    int offline;  // the choice an offline render runs at
};

// Offline the higher of the two factors; in real time always the playback factor.
const ChoiceCase choiceCases[] = {
    { 0, RenderOversampling::sameAsPlayback, 0 }, { 2, RenderOversampling::sameAsPlayback, 2 },
    { 4, RenderOversampling::sameAsPlayback, 4 }, { 0, RenderOversampling::x8, 3 },
    { 1, RenderOversampling::x8, 3 },             { 2, RenderOversampling::x8, 3 },
    { 3, RenderOversampling::x8, 3 },             { 4, RenderOversampling::x8, 4 },
    { 0, RenderOversampling::x16, 4 },            { 2, RenderOversampling::x16, 4 },
    { 3, RenderOversampling::x16, 4 },            { 4, RenderOversampling::x16, 4 },
};

std::vector<std::vector<float>> programme()
{
    // Loud enough for the lamp and the clipping stages, where the factor is heard.
    return { noise (9000, 0.7f, 3), tone (9000, 3100.0, 0.8f) };
}

std::unique_ptr<VeskSchematicPluginAudioProcessor> makeDriven (int playbackChoice, RenderOversampling setting)
{
    auto processor = std::make_unique<VeskSchematicPluginAudioProcessor>();
    setPlain (*processor, parameterIds::oversampling, static_cast<float> (playbackChoice));
    setPlain (*processor, parameterIds::drive, 0.8f);
    setPlain (*processor, parameterIds::opto, 0.6f);
    processor->setRenderOversampling (setting);
    return processor;
}

const int latencyOf[] = { 0, 4, 6, 6, 6 };
} // namespace

TEST (RenderFactor, offlineRunsAtTheHigherFactor)
{
    for (const auto& c : choiceCases)
    {
        SCOPED_TRACE (std::string (oversamplingChoiceTexts[(size_t) c.playback]) + " / " + renderOversamplingWord (c.setting));
        EXPECT_EQ (oversamplingChoiceFor (c.playback, c.setting, true), c.offline);
        EXPECT_EQ (oversamplingChoiceFor (c.playback, c.setting, false), c.playback);
    }
}

// A render at playback 4x and render 16x is the render of a processor set to 16x, sample for
// sample and with its latency; back in real time the engine is a 4x processor again.
TEST (RenderFactor, anOfflineRenderEqualsTheRenderFactorsOwnRender)
{
    for (const auto& c : choiceCases)
    {
        SCOPED_TRACE (std::string (oversamplingChoiceTexts[(size_t) c.playback]) + " / " + renderOversamplingWord (c.setting));
        const auto input = programme();

        auto processor = makeDriven (c.playback, c.setting);
        processor->setNonRealtime (true);
        processor->prepareToPlay (sampleRate, blockSize);
        EXPECT_EQ (processor->getLatencySamples(), latencyOf[c.offline]);
        const auto offline = render (*processor, input);

        auto atRenderFactor = makeDriven (c.offline, RenderOversampling::sameAsPlayback);
        atRenderFactor->prepareToPlay (sampleRate, blockSize);
        EXPECT_TRUE (offline == render (*atRenderFactor, input));

        // The flag alone switches back, without a new prepare: the engine starts from rest at
        // the playback factor, as a freshly prepared processor does. Where the factors are the
        // same nothing switches, and the circuit simply goes on.
        processor->setNonRealtime (false);
        EXPECT_EQ (processor->getLatencySamples(), latencyOf[c.playback]);
        const auto realtime = render (*processor, input);

        if (c.offline == c.playback)
        {
            EXPECT_TRUE (realtime == render (*atRenderFactor, input));
            continue;
        }

        auto atPlaybackFactor = makeDriven (c.playback, RenderOversampling::sameAsPlayback);
        atPlaybackFactor->prepareToPlay (sampleRate, blockSize);
        EXPECT_TRUE (realtime == render (*atPlaybackFactor, input));
    }
}

// The host hears of a latency only where the two factors' latencies differ, and before the
// first offline block, since the switch happens when the flag changes.
TEST (RenderFactor, theHostHearsOfALatencyOnlyWhereItChanges)
{
    for (const auto& c : choiceCases)
    {
        SCOPED_TRACE (std::string (oversamplingChoiceTexts[(size_t) c.playback]) + " / " + renderOversamplingWord (c.setting));
        auto processor = makeDriven (c.playback, c.setting);
        processor->prepareToPlay (sampleRate, blockSize);

        LatencyListener listener;
        processor->addListener (&listener);
        processor->setNonRealtime (true);
        EXPECT_EQ (processor->getLatencySamples(), latencyOf[c.offline]);
        const int expectedChanges = latencyOf[c.offline] != latencyOf[c.playback] ? 1 : 0;
        EXPECT_EQ (listener.latencyChanges, expectedChanges);

        processor->setNonRealtime (true);
        EXPECT_EQ (listener.latencyChanges, expectedChanges) << "the same flag again changes nothing";

        processor->setNonRealtime (false);
        EXPECT_EQ (processor->getLatencySamples(), latencyOf[c.playback]);
        EXPECT_EQ (listener.latencyChanges, 2 * expectedChanges);
        processor->removeListener (&listener);
    }
}

// While a block holds the callback lock on another thread the flag cannot switch at once; the
// next block does, and renders as the render factor does.
TEST (RenderFactor, aFlagThatArrivesDuringABlockSwitchesAtTheNextBlock)
{
    const auto input = programme();
    auto processor = makeDriven (2, RenderOversampling::x16);
    processor->prepareToPlay (sampleRate, blockSize);

    std::thread host ([&]
                      {
                          const juce::ScopedLock blockRunning (processor->getCallbackLock());
                          std::thread flag ([&] { processor->setNonRealtime (true); });
                          flag.join();
                      });
    host.join();
    EXPECT_EQ (processor->getLatencySamples(), 6);

    auto atSixteen = makeDriven (4, RenderOversampling::sameAsPlayback);
    atSixteen->prepareToPlay (sampleRate, blockSize);
    EXPECT_TRUE (render (*processor, input) == render (*atSixteen, input));
}

// The setting changed while a render runs offline applies at once; in real time it waits.
TEST (RenderFactor, changingTheSettingOfflineSwitchesAtOnce)
{
    auto processor = makeDriven (1, RenderOversampling::sameAsPlayback);
    processor->prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (processor->getLatencySamples(), 4);

    processor->setRenderOversampling (RenderOversampling::x8);
    EXPECT_EQ (processor->getLatencySamples(), 4) << "in real time the setting waits for a render";

    processor->setNonRealtime (true);
    EXPECT_EQ (processor->getLatencySamples(), 6);
    processor->setRenderOversampling (RenderOversampling::sameAsPlayback);
    EXPECT_EQ (processor->getLatencySamples(), 4);
}
