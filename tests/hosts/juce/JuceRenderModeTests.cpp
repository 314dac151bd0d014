// The framework's hosting of the VST3 and the LV2 bouncing a session offline: the host sets the
// plug-in non-realtime and prepares it again, as JUCE's hosts do before a render. A session
// played at one factor whose state says "When rendering" at a higher one renders exactly as the
// offline renderer renders at that factor, and plays at its own factor again afterwards.

#include "common/BuiltArtefacts.h"
#include "common/PluginFacts.h"
#include "common/RenderFactorSession.h"
#include "common/Renderer.h"
#include "common/StateBlocks.h"
#include "common/Subprocess.h"
#include "common/TestSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
using namespace hosttest;

constexpr double sampleRate = 48000.0;
constexpr int blockLength = 512;

void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// The whole signal, block by block, on an audio thread of its own while the message loop runs.
Audio processOnAudioThread (juce::AudioPluginInstance& instance, const Audio& input)
{
    Audio output;
    output.sampleRate = input.sampleRate;
    output.channels.assign ((size_t) input.numChannels(), std::vector<float> ((size_t) input.numFrames()));

    std::atomic<bool> finished { false };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, blockLength);
                           juce::MidiBuffer midi;
                           for (int start = 0; start < input.numFrames(); start += blockLength)
                           {
                               const auto frames = juce::jmin (blockLength, input.numFrames() - start);
                               buffer.setSize (2, frames, false, false, true);
                               for (int c = 0; c < 2; ++c)
                                   buffer.copyFrom (c, 0, input.channels[(size_t) c].data() + start, frames);
                               instance.processBlock (buffer, midi);
                               midi.clear();
                               for (int c = 0; c < 2; ++c)
                                   std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + frames,
                                              output.channels[(size_t) c].begin() + start);
                           }
                           finished = true;
                       });
    while (! finished)
        pumpMessages (5);
    audio.join();
    pumpMessages (20);
    return output;
}

enum class Format
{
    vst3,
    lv2
};

// The render-factor case, through the framework's hosting of one format.
struct FormatCase
{
    Format format;
    FactorCase factors;
};

std::ostream& operator<< (std::ostream& os, const FormatCase& c) { return os << c.factors.name; }

std::unique_ptr<juce::AudioPluginInstance> instantiate (Format format, juce::String& error)
{
    std::unique_ptr<juce::AudioPluginFormat> host;
    juce::OwnedArray<juce::PluginDescription> found;
    if (format == Format::vst3)
    {
        host = std::make_unique<juce::VST3PluginFormat>();
        host->findAllTypesForFile (found, vst3Bundle());
    }
    else
    {
        host = std::make_unique<juce::LV2PluginFormat>();
        const auto folder = juce::File (lv2Bundle()).getParentDirectory();
        for (const auto& identifier : host->searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), true, false))
            if (identifier == pluginfacts::lv2Uri)
                host->findAllTypesForFile (found, identifier);
    }
    if (found.size() != 1)
    {
        error = "the scan found " + juce::String (found.size()) + " plug-ins";
        return {};
    }
    return host->createInstanceFromDescription (*found.getFirst(), sampleRate, blockLength, error);
}

// The plug-in's state block in the form the host keeps: JUCE's VST3 host wraps the component's
// state in its own document, its LV2 host keeps the LV2 state as text, the block under the
// plug-in's StateString key.
bool restoreBlock (Format format, juce::AudioPluginInstance& instance, const std::vector<uint8_t>& block)
{
    if (format == Format::vst3)
    {
        juce::XmlElement document ("VST3PluginState");
        document.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (block.data(), block.size()).toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (document, hostState);
        instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
        return true;
    }

    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    std::string text (static_cast<const char*> (hostState.getData()), hostState.getSize());
    const auto key = text.find (std::string (pluginfacts::lv2Uri) + ":StateString>");
    const auto open = key == std::string::npos ? key : text.find ('"', key);
    const auto close = open == std::string::npos ? open : text.find ('"', open + 1);
    if (close == std::string::npos)
        return false;
    text.replace (open + 1, close - open - 1, blockAsText (block));
    instance.setStateInformation (text.data(), (int) text.size());
    return true;
}

class JuceHostRenderMode : public testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override { ASSERT_FALSE (renderer().empty()) << "this build has no offline renderer (vesk-q84d-render)"; }

    void TearDown() override { pumpMessages (10); }

    // The host prepares again after changing the offline flag, as the framework asks of hosts.
    static void prepareAgain (juce::AudioPluginInstance& instance)
    {
        instance.releaseResources();
        instance.prepareToPlay (sampleRate, blockLength);
        pumpMessages (50);
    }
};

TEST_P (JuceHostRenderMode, OfflineRendersAsTheRendererAtTheRenderFactor)
{
    const auto& c = GetParam().factors;
    TemporaryFolder folder;
    RenderFactorSession session;
    std::string error;
    ASSERT_TRUE (makeRenderFactorSession (c, folder, sampleRate, blockLength, session, error)) << error;
    const auto& input = session.input;
    const auto& played = session.played;
    const auto& rendered = session.rendered;
    const auto& block = session.state;

    juce::String hostError;
    auto instance = instantiate (GetParam().format, hostError);
    ASSERT_NE (instance, nullptr) << hostError;
    // The framework's LV2 host rebuilds the plug-in in its first prepare: the session goes in after.
    instance->prepareToPlay (sampleRate, blockLength);
    ASSERT_TRUE (restoreBlock (GetParam().format, *instance, block)) << "no StateString in the LV2 host's state";
    prepareAgain (*instance);

    const auto signal = withSilenceAppended (input, rendered.numFrames());
    auto difference = compareAudio (played, processOnAudioThread (*instance, signal));
    EXPECT_TRUE (difference.identical) << "playing before the render: " << difference.summary;
    EXPECT_EQ (instance->getLatencySamples(), latencyOfFactor (c.playback));

    instance->setNonRealtime (true);
    prepareAgain (*instance);
    // The VST3 hears of the render in its process setup, so the host knows the latency before
    // the first offline block; LV2 reports it through an output port, after the first run.
    if (GetParam().format == Format::vst3)
    {
        EXPECT_EQ (instance->getLatencySamples(), latencyOfFactor (c.render)) << "before the first offline block";
    }

    difference = compareAudio (rendered, processOnAudioThread (*instance, signal));
    EXPECT_TRUE (difference.identical) << "offline: " << difference.summary << " (largest " << difference.largestDifference << ")";
    EXPECT_EQ (instance->getLatencySamples(), latencyOfFactor (c.render));

    instance->setNonRealtime (false);
    prepareAgain (*instance);
    if (GetParam().format == Format::vst3)
    {
        EXPECT_EQ (instance->getLatencySamples(), latencyOfFactor (c.playback)) << "before the first real-time block";
    }
    difference = compareAudio (played, processOnAudioThread (*instance, signal));
    EXPECT_TRUE (difference.identical) << "playing after the render: " << difference.summary;
    EXPECT_EQ (instance->getLatencySamples(), latencyOfFactor (c.playback));
}

INSTANTIATE_TEST_SUITE_P (Factors, JuceHostRenderMode,
                          testing::Values (FormatCase { Format::vst3, { "Vst3Play4xRender16x", "4x", "16x" } },
                                           FormatCase { Format::vst3, { "Vst3Play1xRender16x", "1x", "16x" } },
                                           FormatCase { Format::vst3, { "Vst3Play2xRender8x", "2x", "8x" } },
                                           FormatCase { Format::lv2, { "Lv2Play4xRender16x", "4x", "16x" } },
                                           FormatCase { Format::lv2, { "Lv2Play1xRender16x", "1x", "16x" } },
                                           FormatCase { Format::lv2, { "Lv2Play2xRender8x", "2x", "8x" } },
                                           // The VST3 hears of the render in its process setup, so its prepare
                                           // runs at the render factor. The LV2's flag is a port first read in
                                           // the run after the prepare, which switches the engine there: the
                                           // prepare had the render factor's level correction ready too.
                                           FormatCase { Format::vst3, { "Vst3Play4xRender16xMatchLevel", "4x", "16x", true } },
                                           FormatCase { Format::lv2, { "Lv2Play4xRender16xMatchLevel", "4x", "16x", true } }),
                          [] (const testing::TestParamInfo<FormatCase>& testCase) { return std::string (testCase.param.factors.name); });
} // namespace
