// The built .clap, loaded from disk by our own offline CLAP host: its descriptor, its
// parameters as a CLAP host sees them, its ports, latency and tail, its audio against the
// offline renderer, parameter and modulation events, activation cycles and its state.
// Qtractor's scanner, a CLAP host from Debian, looks at it too.

#include "clap/ClapHost.h"
#include "common/BuiltArtefacts.h"
#include "common/PluginFacts.h"
#include "common/Renderer.h"
#include "common/Subprocess.h"
#include "common/TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include <unistd.h>

namespace
{
using namespace hosttest;

constexpr const char* clapId = "com.veskaudio.q84d";

// The documented parameter-ID rule: the framework's 32-bit string hash of the parameter's
// string ID (31 times the hash so far plus the next character, modulo 2^32).
clap_id expectedClapId (const char* stringId)
{
    uint32_t hash = 0;
    for (const auto* c = stringId; *c != 0; ++c)
        hash = 31u * hash + (uint32_t) (unsigned char) *c;
    return hash;
}

const pluginfacts::Parameter& facts (const std::string& id)
{
    for (const auto& p : pluginfacts::parameters)
        if (id == p.id)
            return p;
    throw std::invalid_argument ("no parameter " + id);
}

bool isContinuous (const std::string& id) { return id != "oversampling" && id != "power"; }

class ClapPlugin : public testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<claphost::Module> (clapPlugin()); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override { ASSERT_TRUE (module->isLoaded()) << module->error(); }

    static std::unique_ptr<claphost::Instance> create()
    {
        auto instance = std::make_unique<claphost::Instance> (*module, clapId);
        if (instance->isReady())
            return instance;
        ADD_FAILURE() << instance->error();
        return {};
    }

    // The parameter the host lists under the name the facts give for this string ID.
    static claphost::Parameter parameter (const claphost::Instance& instance, const std::string& id)
    {
        auto p = instance.parameterNamed (facts (id).name);
        EXPECT_NE (p.id, CLAP_INVALID_ID) << "no parameter named " << facts (id).name;
        return p;
    }

    // Settings handed over before activation, as a host that opens a project does; then the
    // activation and the main-thread work it asks for.
    static std::unique_ptr<claphost::Instance> createActive (const std::vector<std::pair<std::string, double>>& settings,
                                                             double sampleRate, uint32_t block)
    {
        auto instance = create();
        if (instance == nullptr)
            return {};
        for (const auto& [id, value] : settings)
            instance->queueValue (parameter (*instance, id), value);
        instance->flushParameters();
        EXPECT_TRUE (instance->activate (sampleRate, block));
        instance->idle();
        return instance;
    }

    static std::unique_ptr<claphost::Module> module;
};

std::unique_ptr<claphost::Module> ClapPlugin::module;

//==============================================================================
TEST_F (ClapPlugin, DescriptorNamesTheEffectItsMakerAndItsFeatures)
{
    const auto descriptors = module->descriptors();
    ASSERT_EQ (descriptors.size(), 1u);
    const auto& d = *descriptors.front();

    EXPECT_STREQ (d.id, clapId);
    EXPECT_STREQ (d.name, pluginfacts::name);
    EXPECT_STREQ (d.vendor, "Vesk Audio");
    EXPECT_STREQ (d.url, "https://www.veskaudio.com");
    EXPECT_STREQ (d.manual_url, pluginfacts::lv2Uri);
    EXPECT_STREQ (d.support_url, "mailto:support@veskaudio.com");
    EXPECT_STREQ (d.version, VESK_PROJECT_VERSION);
    EXPECT_STREQ (d.description, "Optical saturator");

    std::set<std::string> features;
    for (auto* f = d.features; f != nullptr && *f != nullptr; ++f)
        features.insert (*f);
    EXPECT_EQ (features, (std::set<std::string> { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DISTORTION,
                                                   CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO }));

    // The factory makes nothing under another ID.
    claphost::Instance stranger (*module, "com.veskaudio.other");
    EXPECT_FALSE (stranger.isReady());
}

TEST_F (ClapPlugin, ElevenParametersWithStableIdsPlainRangesAndDefaults)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    const auto listed = instance->parameters();
    ASSERT_EQ (listed.size(), pluginfacts::parameters.size());

    for (size_t i = 0; i < listed.size(); ++i)
    {
        const auto& expected = pluginfacts::parameters[i];
        const auto& p = listed[i];
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (p.id, expectedClapId (expected.id));
        EXPECT_EQ (p.name, expected.name);
        EXPECT_TRUE (p.module.empty()) << p.module;
        EXPECT_NEAR (p.minimum, expected.minimum, 1.0e-6);
        EXPECT_NEAR (p.maximum, expected.maximum, 1.0e-6);
        EXPECT_NEAR (p.defaultValue, expected.defaultValue, 1.0e-6);

        double value = -1000;
        ASSERT_TRUE (instance->value (p.id, value));
        EXPECT_NEAR (value, expected.defaultValue, 1.0e-6) << "a fresh instance sits on its defaults";

        EXPECT_TRUE (p.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ ((p.flags & CLAP_PARAM_IS_STEPPED) != 0, ! isContinuous (expected.id));
        EXPECT_EQ ((p.flags & CLAP_PARAM_IS_MODULATABLE) != 0, isContinuous (expected.id));
        // Monophonic modulation only: an effect has no notes.
        EXPECT_FALSE (p.flags & (CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID | CLAP_PARAM_IS_MODULATABLE_PER_KEY));
    }
}

TEST_F (ClapPlugin, ValueTextsAndTypedTextAsTheUserSeesThem)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);

    struct Shown
    {
        const char* id;
        double plain;
        const char* text;
    };
    // Percentages round halves to even (12.5 shows 12); the output trim shows 9.98 dB above
    // the stored value. The wrapper hands the value on through the 0..1 range in single
    // precision, so only values that survive that exactly are asked for.
    for (const auto& c : { Shown { "drive", 0.125, "12%" }, Shown { "drive", 0.5, "50%" }, Shown { "drive", 0.015, "2%" },
                           Shown { "mix", 1.0, "100%" }, Shown { "input", 1.5, "1.50" }, Shown { "low", -12.0, "-12.00" },
                           Shown { "output", -9.98, "0.00" }, Shown { "output", 8.02, "18.00" }, Shown { "output", -27.98, "-18.00" },
                           Shown { "oversampling", 2.0, "4x" }, Shown { "oversampling", 4.0, "16x" }, Shown { "oversampling", 0.0, "1x" },
                           Shown { "power", 1.0, "On" }, Shown { "power", 0.0, "Off" } })
        EXPECT_EQ (instance->valueText (parameter (*instance, c.id).id, c.plain), c.text) << c.id << " at " << c.plain;

    struct Typed
    {
        const char* id;
        const char* text;
        double plain;
    };
    for (const auto& c : { Typed { "output", "6", -3.98 }, Typed { "output", "0", -9.98 }, Typed { "mix", "50%", 0.5 },
                           Typed { "mix", "50", 0.5 }, Typed { "mix", "250", 1.0 }, Typed { "input", "-3.5", -3.5 },
                           Typed { "oversampling", "8x", 3.0 }, Typed { "oversampling", "2x", 1.0 } })
    {
        double plain = -1000;
        ASSERT_TRUE (instance->valueFromText (parameter (*instance, c.id).id, c.text, plain)) << c.id;
        EXPECT_NEAR (plain, c.plain, 1.0e-5) << c.id << " typed as " << c.text;
    }
}

TEST_F (ClapPlugin, OneStereoInputAndOutputPairProcessedInPlace)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);

    const auto inputs = instance->audioPorts (true);
    const auto outputs = instance->audioPorts (false);
    ASSERT_EQ (inputs.size(), 1u);
    ASSERT_EQ (outputs.size(), 1u);

    for (const auto& [port, name] : { std::pair { inputs[0], "Input" }, std::pair { outputs[0], "Output" } })
    {
        EXPECT_STREQ (port.name, name);
        EXPECT_EQ (port.channel_count, 2u);
        EXPECT_STREQ (port.port_type, CLAP_PORT_STEREO);
        EXPECT_TRUE (port.flags & CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_FALSE (port.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS);
    }
    EXPECT_EQ (inputs[0].in_place_pair, outputs[0].id);
    EXPECT_EQ (outputs[0].in_place_pair, inputs[0].id);

    // No note ports: an audio effect without MIDI.
    const auto* notePorts = instance->extension<clap_plugin_note_ports> (CLAP_EXT_NOTE_PORTS);
    if (notePorts != nullptr)
    {
        EXPECT_EQ (notePorts->count (instance->getPlugin(), true), 0u);
        EXPECT_EQ (notePorts->count (instance->getPlugin(), false), 0u);
    }
}

//==============================================================================
TEST_F (ClapPlugin, ReportsTheLatencyOfEachFactorAndTheTailAtEachRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (int choice = 0; choice < 5; ++choice)
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, " + pluginfacts::oversamplingTexts[(size_t) choice]);
            auto instance = createActive ({ { "oversampling", choice } }, rate, 256);
            ASSERT_NE (instance, nullptr);
            EXPECT_EQ (instance->latency(), (uint32_t) pluginfacts::latencySamples[(size_t) choice]);
            EXPECT_EQ (instance->tail(), (uint32_t) std::lround (pluginfacts::tailSeconds * rate));
        }
}

// CLAP lets the latency change only while the plug-in is being activated: a change while
// processing must come to the host as a restart request, made from the main thread, and the
// new latency as the host's latency callback during the activation that follows.
TEST_F (ClapPlugin, LatencyChangeWhileProcessingReachesTheHostThroughARestart)
{
    auto instance = createActive ({}, 48000.0, 256);
    ASSERT_NE (instance, nullptr);
    const auto oversampling = parameter (*instance, "oversampling");
    const auto input = makeTestSignal (48000.0, 0.05);
    instance->process (input, 256);
    EXPECT_EQ (instance->latency(), (uint32_t) pluginfacts::latencySamples[2]);

    auto previous = pluginfacts::latencySamples[2];
    for (const int choice : { 0, 4, 1, 3, 2, 0 })
    {
        SCOPED_TRACE (pluginfacts::oversamplingTexts[(size_t) choice]);
        const auto before = instance->calls();
        instance->queueValue (oversampling, choice, 10);
        instance->process (input, 256);

        // 4x, 8x and 16x share a latency: a switch among them needs no restart.
        const auto& after = instance->calls();
        const auto latency = pluginfacts::latencySamples[(size_t) choice];
        EXPECT_EQ (after.restartRequests - before.restartRequests, latency != previous ? 1 : 0);
        EXPECT_EQ (after.restartRequestsOffMainThread, 0) << "a restart was requested from the audio thread";
        EXPECT_EQ (after.latencyChanges - before.latencyChanges, latency != previous ? 1 : 0)
            << "the host is told the new latency once, while activating again";
        EXPECT_EQ (instance->latency(), (uint32_t) latency);
        EXPECT_TRUE (instance->isActive());
        previous = latency;
    }
    EXPECT_TRUE (instance->calls().misbehaviour.empty()) << instance->calls().misbehaviour.front();
}

//==============================================================================
// The raw output against the offline renderer's, sample for sample, for the same settings
// typed as text, at each rate, several block sizes and every factor.
struct RendererCase
{
    const char* name;
    std::vector<std::pair<std::string, std::string>> texts; // parameter ID and what the user types
    uint32_t blockLength;
    double sampleRate;
};

std::ostream& operator<< (std::ostream& os, const RendererCase& c) { return os << c.name; }

class ClapAgainstRenderer : public ClapPlugin, public testing::WithParamInterface<RendererCase>
{
};

TEST_P (ClapAgainstRenderer, OutputEqualsTheOfflineRenderer)
{
    const auto& c = GetParam();
    if (renderer().empty())
        GTEST_SKIP() << "this build has no offline renderer (vesk-q84d-render)";

    TemporaryFolder folder;
    const auto input = makeTestSignal (c.sampleRate, 0.5);
    std::string error;
    ASSERT_TRUE (writeWav (folder.file ("in.wav"), input, error)) << error;

    RenderRequest request;
    request.settings = c.texts;
    request.blockLength = (int) c.blockLength;
    Audio fromRenderer;
    ASSERT_TRUE (renderReference (request, folder.file ("in.wav"), folder.file ("renderer.wav"), fromRenderer, error)) << error;

    auto instance = create();
    ASSERT_NE (instance, nullptr);
    for (const auto& [id, text] : c.texts)
    {
        const auto p = parameter (*instance, id);
        double plain = 0;
        ASSERT_TRUE (instance->valueFromText (p.id, text, plain)) << id;
        instance->queueValue (p, plain);
    }
    instance->flushParameters();
    ASSERT_TRUE (instance->activate (c.sampleRate, c.blockLength));
    instance->idle();

    // The host plays on through the tail, as the renderer does.
    const auto fromClap = instance->process (withSilenceAppended (input, fromRenderer.numFrames()), c.blockLength);
    const auto difference = compareAudio (fromRenderer, fromClap);
    EXPECT_TRUE (difference.identical) << difference.summary;
}

INSTANTIATE_TEST_SUITE_P (
    Settings,
    ClapAgainstRenderer,
    testing::Values (
        RendererCase { "Defaults48k", {}, 512, 48000.0 },
        RendererCase { "OneTimes44k", { { "oversampling", "1x" }, { "mix", "50%" }, { "drive", "40%" }, { "input", "6" } }, 256, 44100.0 },
        RendererCase { "TwoTimes96k", { { "oversampling", "2x" }, { "opto", "70%" }, { "speed", "30%" }, { "low", "4" } }, 64, 96000.0 },
        RendererCase { "EightTimes48kLongBlocks", { { "oversampling", "8x" }, { "presence", "5" }, { "output", "-6" } }, 1000, 48000.0 },
        RendererCase { "SixteenTimes44kOddBlocks", { { "oversampling", "16x" }, { "drive", "80%" }, { "air", "-3" } }, 17, 44100.0 },
        RendererCase { "PowerOff96k", { { "power", "Off" }, { "drive", "100%" } }, 512, 96000.0 }),
    [] (const testing::TestParamInfo<RendererCase>& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// The wrapper applies every event of a block before the block, as the other formats do: an
// event at frame 100 sounds exactly like the same event at frame 0, from the block's start.
TEST_F (ClapPlugin, ParameterEventsInsideABlockTakeEffectAtItsStart)
{
    const auto input = makeTestSignal (48000.0, 0.3);
    const uint32_t block = 256;

    const auto render = [&] (int changeFrame)
    {
        auto instance = createActive ({}, 48000.0, block);
        const auto drive = parameter (*instance, "drive");
        Audio output = input;
        std::vector<const float*> in (2);
        std::vector<float*> out (2);
        for (uint32_t start = 0, index = 0; start < (uint32_t) input.numFrames(); start += block, ++index)
        {
            const auto frames = std::min (block, (uint32_t) input.numFrames() - start);
            if (index == 10 && changeFrame >= 0)
                instance->queueValue (drive, 0.6, (uint32_t) changeFrame);
            for (size_t c = 0; c < 2; ++c)
            {
                in[c] = input.channels[c].data() + start;
                out[c] = output.channels[c].data() + start;
            }
            instance->runBlock (in.data(), out.data(), 2, frames);
            instance->idle();
        }
        double value = 0;
        instance->value (drive.id, value);
        EXPECT_NEAR (value, changeFrame >= 0 ? 0.6 : 0.0, 1.0e-6) << "the host's value";
        return output;
    };

    const auto atStart = render (0);
    const auto inside = render (100);
    const auto untouched = render (-1);

    const auto difference = compareAudio (atStart, inside);
    EXPECT_TRUE (difference.identical) << difference.summary;

    // Both changed the sound from block 10 on, and not before.
    const auto changed = compareAudio (untouched, inside);
    ASSERT_FALSE (changed.identical);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 10 * block; ++i)
            ASSERT_EQ (untouched.channels[c][i], inside.channels[c][i]) << "frame " << i << " changed before the event's block";
}

// A modulation offset changes what the engine hears, in the parameter's own units and within
// its range, and never the value the host stores or saves.
TEST_F (ClapPlugin, ModulationChangesTheSoundButNotTheStoredValue)
{
    struct Case
    {
        const char* id;
        double automated, amount, heard; // heard: automated + amount within the range
    };
    const auto input = makeTestSignal (48000.0, 0.3);

    for (const auto& c : { Case { "drive", 0.0, 0.5, 0.5 }, Case { "input", 10.0, 20.0, 18.0 }, Case { "low", 2.0, -4.0, -2.0 },
                           Case { "output", -9.98, -40.0, -27.98 }, Case { "mix", 1.0, -0.5, 0.5 } })
    {
        SCOPED_TRACE (c.id);
        auto modulated = createActive ({ { c.id, c.automated } }, 48000.0, 256);
        ASSERT_NE (modulated, nullptr);
        const auto p = parameter (*modulated, c.id);
        ASSERT_TRUE (p.flags & CLAP_PARAM_IS_MODULATABLE);
        modulated->queueModulation (p, c.amount);

        auto reference = createActive ({ { c.id, c.heard } }, 48000.0, 256);
        auto unmodulated = createActive ({ { c.id, c.automated } }, 48000.0, 256);
        ASSERT_TRUE (reference != nullptr && unmodulated != nullptr);

        const auto output = modulated->process (input, 256);
        const auto same = compareAudio (reference->process (input, 256), output);
        EXPECT_TRUE (same.identical) << "not the sound of the value plus the offset: " << same.summary;
        EXPECT_FALSE (compareAudio (unmodulated->process (input, 256), output).identical) << "the modulation did nothing";

        double stored = -1000;
        ASSERT_TRUE (modulated->value (p.id, stored));
        EXPECT_NEAR (stored, c.automated, 1.0e-6) << "the host's stored value moved";
        for (const auto& [id, value] : modulated->reportedValues())
            EXPECT_NE (id, p.id) << "the plug-in reported a new value " << value;

        // What the host saves is the automated value: a fresh instance restored from it
        // sounds like the unmodulated one.
        auto restored = create();
        ASSERT_NE (restored, nullptr);
        ASSERT_TRUE (restored->loadState (modulated->saveState()));
        double restoredValue = -1000;
        restored->value (p.id, restoredValue);
        EXPECT_NEAR (restoredValue, c.automated, 1.0e-6);
    }
}

// An offset of 0 ends the modulation: the sound returns to that of the automated value.
TEST_F (ClapPlugin, ModulationEndsWithAnOffsetOfZero)
{
    const auto input = makeTestSignal (48000.0, 0.2);
    auto instance = createActive ({}, 48000.0, 256);
    auto reference = createActive ({}, 48000.0, 256);
    ASSERT_TRUE (instance != nullptr && reference != nullptr);
    const auto drive = parameter (*instance, "drive");

    instance->queueModulation (drive, 0.7);
    instance->process (input, 256);
    instance->queueModulation (drive, 0.0);
    instance->deactivate();
    ASSERT_TRUE (instance->activate (48000.0, 256));
    instance->idle();

    const auto difference = compareAudio (reference->process (input, 256), instance->process (input, 256));
    EXPECT_TRUE (difference.identical) << difference.summary;
}

// A NaN or an infinity as the offset keeps the last good offset, through the real wrapper.
TEST_F (ClapPlugin, ANonFiniteModulationOffsetKeepsTheLastGoodOne)
{
    const auto input = makeTestSignal (48000.0, 0.1);
    for (const double bad : { std::nan (""), HUGE_VAL, -HUGE_VAL })
    {
        SCOPED_TRACE (bad);
        auto instance = createActive ({ { "drive", 0.0 } }, 48000.0, 256);
        auto reference = createActive ({ { "drive", 0.5 } }, 48000.0, 256);
        ASSERT_TRUE (instance != nullptr && reference != nullptr);
        const auto drive = parameter (*instance, "drive");

        instance->queueModulation (drive, 0.5);
        EXPECT_TRUE (compareAudio (reference->process (input, 256), instance->process (input, 256)).identical);
        instance->queueModulation (drive, bad);
        const auto difference = compareAudio (reference->process (input, 256), instance->process (input, 256));
        EXPECT_TRUE (difference.identical) << "the offset did not stay at 0.5: " << difference.summary;
    }
}

//==============================================================================
// A host deactivates and activates again with other rates and block sizes (a device change,
// a restart): each activation starts from rest, like a fresh instance at those settings.
TEST_F (ClapPlugin, ActivateDeactivateCyclesStartFromRest)
{
    auto instance = createActive ({ { "drive", 0.5 }, { "opto", 0.6 } }, 48000.0, 512);
    ASSERT_NE (instance, nullptr);

    for (const auto& [rate, block] : { std::pair { 96000.0, 128u }, std::pair { 44100.0, 64u }, std::pair { 48000.0, 1000u },
                                       std::pair { 96000.0, 512u } })
    {
        SCOPED_TRACE (std::to_string (rate) + " Hz, blocks of " + std::to_string (block));
        const auto input = makeTestSignal (rate, 0.2);
        instance->process (input, block);
        instance->deactivate();
        ASSERT_TRUE (instance->activate (rate, block));
        instance->idle();

        auto fresh = createActive ({ { "drive", 0.5 }, { "opto", 0.6 } }, rate, block);
        ASSERT_NE (fresh, nullptr);
        const auto difference = compareAudio (fresh->process (input, block), instance->process (input, block));
        EXPECT_TRUE (difference.identical) << difference.summary;
        EXPECT_EQ (instance->latency(), (uint32_t) pluginfacts::latencySamples[2]);
    }
}

// Saved through clap.state (in pieces, as a host's stream takes it), restored into a new
// instance: the same values and, from then on, the same sound.
TEST_F (ClapPlugin, StateSurvivesTheWrapper)
{
    const std::vector<std::pair<std::string, double>> settings {
        { "input", 4.5 }, { "drive", 0.42 }, { "low", -3.0 }, { "presence", 2.25 }, { "opto", 0.6 },
        { "speed", 0.3 }, { "mix", 0.7 }, { "output", -11.98 }, { "oversampling", 1.0 },
    };
    auto original = createActive (settings, 48000.0, 512);
    ASSERT_NE (original, nullptr);
    const auto input = makeTestSignal (48000.0, 0.3);
    original->process (input, 512);

    const auto state = original->saveState();
    ASSERT_GT (state.size(), 9u);
    EXPECT_EQ (std::memcmp (state.data(), "VC2!", 4), 0) << "not the framework's state block, as the other formats save it";

    auto restored = create();
    ASSERT_NE (restored, nullptr);
    ASSERT_TRUE (restored->loadState (state));
    for (const auto& [id, value] : settings)
    {
        double restoredValue = -1000;
        ASSERT_TRUE (restored->value (parameter (*restored, id).id, restoredValue));
        EXPECT_NEAR (restoredValue, value, 1.0e-5) << id;
    }

    ASSERT_TRUE (restored->activate (48000.0, 512));
    restored->idle();
    EXPECT_EQ (restored->latency(), (uint32_t) pluginfacts::latencySamples[1]) << "the restored 2x factor";

    auto reference = createActive (settings, 48000.0, 512);
    ASSERT_NE (reference, nullptr);
    const auto difference = compareAudio (reference->process (input, 512), restored->process (input, 512));
    EXPECT_TRUE (difference.identical) << difference.summary;

}

// CLAP asks a plug-in to tell the host to read the values again (a rescan with the values
// flag, on the main thread) whenever they change by anything but the host's own events: a host
// that keeps its own copy would otherwise show, and could send back, the old ones.
TEST_F (ClapPlugin, AStateLoadThatChangesValuesAsksTheHostToRescanThem)
{
    auto source = createActive ({ { "drive", 0.42 }, { "mix", 0.55 }, { "air", -3.0 } }, 48000.0, 512);
    ASSERT_NE (source, nullptr);
    const auto state = source->saveState();

    for (const bool active : { false, true })
    {
        SCOPED_TRACE (active ? "active" : "inactive");
        auto restored = active ? createActive ({}, 48000.0, 512) : create();
        ASSERT_NE (restored, nullptr);
        const auto before = restored->calls().valueRescans;
        ASSERT_TRUE (restored->loadState (state));
        restored->idle();
        EXPECT_GE (restored->calls().valueRescans - before, 1);
        EXPECT_EQ (restored->calls().rescansOffMainThread, 0);
        double mix = 0;
        ASSERT_TRUE (restored->value (parameter (*restored, "mix").id, mix));
        EXPECT_NEAR (mix, 0.55, 1.0e-6);
    }
}

// A block the plug-in's reader refuses makes the load fail, so that the host can tell the
// user, and leaves the values and the sound exactly as they were.
TEST_F (ClapPlugin, BlocksThatAreNoStateAreRefusedAndChangeNothing)
{
    const std::vector<std::pair<std::string, double>> settings { { "drive", 0.5 }, { "opto", 0.4 }, { "mix", 0.8 } };
    auto source = createActive ({ { "drive", 0.9 } }, 48000.0, 256);
    ASSERT_NE (source, nullptr);
    const auto valid = source->saveState();

    std::mt19937 random (3882632238u);
    std::vector<uint8_t> noise (1 << 20);
    for (auto& byte : noise)
        byte = (uint8_t) (random() & 0xff);
    auto damaged = valid;
    damaged.resize (valid.size() / 2);
    auto otherMagic = valid;
    otherMagic[0] = 'X';

    const std::pair<const char*, std::vector<uint8_t>> blocks[] = {
        { "1 MB of random bytes", noise },
        { "nothing", {} },
        { "text", { 'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'a', 't', 'e' } },
        { "a state cut in half", damaged },
        { "another magic number", otherMagic },
    };

    auto instance = createActive (settings, 48000.0, 256);
    ASSERT_NE (instance, nullptr);
    const auto valuesBefore = instance->parameters();
    std::vector<double> before;
    for (const auto& p : valuesBefore)
    {
        before.push_back (0);
        instance->value (p.id, before.back());
    }

    for (const auto& [what, bytes] : blocks)
    {
        EXPECT_FALSE (instance->loadState (bytes)) << what;
        instance->idle();
        for (size_t i = 0; i < valuesBefore.size(); ++i)
        {
            double now = 0;
            instance->value (valuesBefore[i].id, now);
            EXPECT_EQ (now, before[i]) << what << ": " << valuesBefore[i].name;
        }
    }

    auto reference = createActive (settings, 48000.0, 256);
    ASSERT_NE (reference, nullptr);
    const auto input = makeTestSignal (48000.0, 0.2);
    const auto difference = compareAudio (reference->process (input, 256), instance->process (input, 256));
    EXPECT_TRUE (difference.identical) << difference.summary;
}

// A value the host sends that the plug-in does not hold as sent (not a number: the parameter
// keeps its value; beyond the range: it goes to the end) leaves the host with a wrong copy, since
// the wrapper does not echo a host's own change: the host is asked to read the values again, from
// the main thread, also when the value came with a block on the audio thread. A value within the
// range asks nothing.
TEST_F (ClapPlugin, AValueThePlugInDoesNotTakeAsSentIsReadAgainByTheHost)
{
    const struct
    {
        const char* what;
        double sent, held;
        bool rescan;
    } cases[] = {
        { "NaN", std::numeric_limits<double>::quiet_NaN(), 0.3, true },
        { "infinity", std::numeric_limits<double>::infinity(), 0.3, true },
        { "beyond the range", 1.0e30, facts ("drive").maximum, true },
        { "within the range", 0.6, 0.6, false },
    };

    for (const auto& c : cases)
    {
        for (const bool withAudio : { false, true })
        {
            SCOPED_TRACE (std::string (c.what) + (withAudio ? ", in a block" : ", in a flush"));
            auto instance = createActive ({ { "drive", 0.3 } }, 48000.0, 256);
            ASSERT_NE (instance, nullptr);
            const auto drive = parameter (*instance, "drive");
            const auto before = instance->calls().valueRescans;

            instance->queueValue (drive, c.sent);
            if (withAudio)
                instance->process (makeTestSignal (48000.0, 0.01), 256);
            else
                instance->flushParameters();
            instance->idle();

            EXPECT_EQ (instance->calls().valueRescans - before >= 1, c.rescan);
            EXPECT_EQ (instance->calls().rescansOffMainThread, 0);
            double value = 0;
            ASSERT_TRUE (instance->value (drive.id, value));
            EXPECT_NEAR (value, c.held, 1.0e-6);
        }
    }
}

// A plug-in writes nothing on its host's standard output: not when a host asks the factory for
// an ID it does not have, nor in an ordinary life of an instance.
TEST_F (ClapPlugin, WritesNothingOnTheHostsStandardOutput)
{
    std::fflush (stdout);
    std::FILE* capture = std::tmpfile();
    ASSERT_NE (capture, nullptr);
    const int saved = dup (STDOUT_FILENO);
    ASSERT_GE (saved, 0);
    ASSERT_GE (dup2 (fileno (capture), STDOUT_FILENO), 0);

    bool unknownRefused = false;
    {
        claphost::Instance unknown (*module, "com.veskaudio.nothing");
        unknownRefused = ! unknown.isReady();

        auto instance = createActive ({ { "drive", 0.4 } }, 48000.0, 256);
        if (instance != nullptr)
        {
            const auto state = instance->saveState();
            instance->process (makeTestSignal (48000.0, 0.05), 256);
            instance->loadState (state);
            instance->loadState ({ 1, 2, 3 });
            instance->idle();
        }
    }

    std::cout.flush();
    std::fflush (stdout);
    dup2 (saved, STDOUT_FILENO);
    close (saved);
    std::fseek (capture, 0, SEEK_END);
    const auto written = std::ftell (capture);
    std::rewind (capture);
    std::string text ((size_t) std::max (0L, written), '\0');
    if (written > 0)
        text.resize (std::fread (text.data(), 1, text.size(), capture));
    std::fclose (capture);

    EXPECT_TRUE (unknownRefused);
    EXPECT_EQ (text, "");
}

//==============================================================================
// The host's preset browser: the factory programs from inside the plug-in file and the user's
// presets from the user presets file, found through the preset-discovery factory and loaded
// through preset-load.
class ClapPresets : public ClapPlugin
{
protected:
    static std::vector<claphost::DiscoveredPreset> discover (std::vector<claphost::DeclaredLocation>* declared = nullptr)
    {
        std::vector<claphost::DiscoveredPreset> presets;
        std::vector<claphost::DeclaredLocation> locations;
        std::string error;
        EXPECT_TRUE (module->discoverPresets (presets, locations, error)) << error;
        if (declared != nullptr)
            *declared = locations;
        return presets;
    }

    static bool load (claphost::Instance& instance, const claphost::DiscoveredPreset& preset)
    {
        const auto* presetLoad = instance.extension<clap_plugin_preset_load> (CLAP_EXT_PRESET_LOAD);
        EXPECT_NE (presetLoad, nullptr);
        return presetLoad != nullptr
            && presetLoad->from_location (instance.getPlugin(), preset.locationKind,
                                          preset.location.empty() ? nullptr : preset.location.c_str(),
                                          preset.loadKey.empty() ? nullptr : preset.loadKey.c_str());
    }
};

TEST_F (ClapPresets, TheFactoryProgramsAreListedFromInsideThePlugInFile)
{
    std::vector<claphost::DeclaredLocation> declared;
    const auto presets = discover (&declared);

    std::vector<std::string> names;
    for (const auto& preset : presets)
    {
        if (preset.locationKind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
            continue;
        names.push_back (preset.name);
        EXPECT_EQ (preset.pluginIds, std::vector<std::string> { clapId }) << preset.name;
        EXPECT_EQ (preset.flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT) << preset.name;
    }

    ASSERT_EQ (names.size(), pluginfacts::programNames.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ (names[i], pluginfacts::programNames[i]);

    // Nothing is stored yet, so no user location is declared: a host would fail to crawl it.
    for (const auto& location : declared)
        EXPECT_EQ (location.kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) << location.name;
}

// Each program loaded from the host's browser sounds as the same program chosen in the editor
// (the offline renderer's --preset chooses it as the editor does), and the host is told of the
// changed values and of the load.
TEST_F (ClapPresets, EachFactoryProgramLoadsAsChosenInTheEditor)
{
    if (renderer().empty())
        GTEST_SKIP() << "this build has no offline renderer (vesk-q84d-render)";

    TemporaryFolder folder;
    const auto input = makeTestSignal (48000.0, 0.05);
    std::string error;
    ASSERT_TRUE (writeWav (folder.file ("in.wav"), input, error)) << error;

    std::vector<claphost::DiscoveredPreset> programs;
    for (const auto& preset : discover())
        if (preset.locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
            programs.push_back (preset);
    ASSERT_EQ (programs.size(), pluginfacts::programNames.size());

    for (const auto& program : programs)
    {
        SCOPED_TRACE (program.name);
        RenderRequest request;
        request.preset = program.name;
        request.blockLength = 256;
        Audio fromRenderer;
        ASSERT_TRUE (renderReference (request, folder.file ("in.wav"), folder.file ("renderer.wav"), fromRenderer, error)) << error;

        // From another program, so that every value changes.
        auto instance = create();
        ASSERT_NE (instance, nullptr);
        const auto& other = programs[program.loadKey == "0" ? 1 : 0];
        ASSERT_TRUE (load (*instance, other));
        const auto before = instance->calls();
        ASSERT_TRUE (load (*instance, program));
        EXPECT_GE (instance->calls().valueRescans - before.valueRescans, 1);
        EXPECT_EQ (instance->calls().presetsLoaded - before.presetsLoaded, 1);
        ASSERT_TRUE (instance->activate (48000.0, 256));
        instance->idle();

        const auto fromClap = instance->process (withSilenceAppended (input, fromRenderer.numFrames()), 256);
        const auto difference = compareAudio (fromRenderer, fromClap);
        EXPECT_TRUE (difference.identical) << difference.summary;
    }
}

// Presets another program stores (the preset writer, an instance of the processor of its own)
// appear in the host's browser from the user presets folder the provider declares, which the
// host watches, and load by name; one that is gone by then fails with a message for the user
// and changes nothing.
TEST_F (ClapPresets, UserPresetsStoredElsewhereAppearAndLoad)
{
    const auto stored = runProcess ({ VESK_PRESET_WRITER, "store", "3", "Stored" }, 60.0);
    ASSERT_TRUE (stored.succeeded()) << stored.describe();

    std::vector<claphost::DeclaredLocation> declared;
    std::vector<claphost::DiscoveredPreset> user;
    for (const auto& preset : discover (&declared))
        if (preset.locationKind == CLAP_PRESET_DISCOVERY_LOCATION_FILE)
            user.push_back (preset);

    const auto folder = std::find_if (declared.begin(), declared.end(), [] (const claphost::DeclaredLocation& l)
                                      { return l.kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE; });
    ASSERT_NE (folder, declared.end());
    EXPECT_EQ (folder->flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
    EXPECT_TRUE (std::filesystem::is_directory (folder->location)) << folder->location;

    ASSERT_EQ (user.size(), 3u);
    for (size_t i = 0; i < user.size(); ++i)
    {
        EXPECT_EQ (user[i].name, "Stored " + std::to_string (i));
        EXPECT_EQ (user[i].loadKey, user[i].name);
        EXPECT_EQ (user[i].pluginIds, std::vector<std::string> { clapId });
        EXPECT_EQ (user[i].flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
        EXPECT_EQ (std::filesystem::path (user[i].location).parent_path(), std::filesystem::path (folder->location));
    }

    auto instance = createActive ({}, 48000.0, 256);
    ASSERT_NE (instance, nullptr);
    const auto drive = parameter (*instance, "drive");
    const auto before = instance->calls().valueRescans;
    ASSERT_TRUE (load (*instance, user[2]));
    instance->idle();
    double value = 0;
    ASSERT_TRUE (instance->value (drive.id, value));
    EXPECT_NEAR (value, 0.003, 1.0e-6) << "the writer stores drive (i + 1) / 1000";
    EXPECT_GE (instance->calls().valueRescans - before, 1);

    auto gone = user[0];
    gone.loadKey = "Deleted meanwhile";
    EXPECT_FALSE (load (*instance, gone));
    EXPECT_EQ (instance->calls().presetLoadErrors.size(), 1u);
    ASSERT_TRUE (instance->value (drive.id, value));
    EXPECT_NEAR (value, 0.003, 1.0e-6);

    auto noProgram = user[0];
    noProgram.locationKind = CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN;
    noProgram.location.clear();
    noProgram.loadKey = "33";
    EXPECT_FALSE (load (*instance, noProgram));
}

// CLAP lets a host load a state on the main thread while its audio thread processes. A state
// with another factor switches the oversampler, which the block and the restore keep apart
// with the callback lock (the engine tests check that a block waits for it): here the two
// threads run against each other through the wrapper without a deadlock or a bad sample,
// and the last state's factor is the one in effect.
TEST_F (ClapPlugin, StateLoadsWhileTheAudioThreadProcesses)
{
    std::vector<std::vector<uint8_t>> states;
    for (const double factor : { 0.0, 4.0 })
    {
        auto source = createActive ({ { "oversampling", factor }, { "drive", 0.6 }, { "opto", 0.5 } }, 48000.0, 64);
        ASSERT_NE (source, nullptr);
        states.push_back (source->saveState());
    }

    auto instance = createActive ({}, 48000.0, 64);
    ASSERT_NE (instance, nullptr);
    const auto* state = instance->extension<clap_plugin_state> (CLAP_EXT_STATE);
    ASSERT_NE (state, nullptr);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, badSamples { 0 };
    std::thread audio ([&]
                       {
                           const auto input = makeTestSignal (48000.0, 0.1);
                           std::vector<float> left (64), right (64);
                           float* out[] = { left.data(), right.data() };
                           for (int start = 0; running; start = (start + 64) % (input.numFrames() - 64))
                           {
                               const float* in[] = { input.channels[0].data() + start, input.channels[1].data() + start };
                               instance->runBlock (in, out, 2, 64);
                               for (const auto* channel : out)
                                   for (int i = 0; i < 64; ++i)
                                       if (! std::isfinite (channel[i]) || std::abs (channel[i]) > 16.0f)
                                           ++badSamples;
                               ++blocks;
                           }
                       });

    for (int i = 0; i < 40; ++i)
    {
        const auto& bytes = states[(size_t) i % 2];
        ASSERT_TRUE (claphost::loadStateFromBytes (instance->getPlugin(), state, bytes));
        const auto target = blocks + 3;
        while (blocks < target)
            std::this_thread::yield();
    }

    running = false;
    audio.join();
    EXPECT_EQ (badSamples, 0);

    instance->idle();
    EXPECT_EQ (instance->latency(), (uint32_t) pluginfacts::latencySamples[4]) << "the last state's 16x";
}

//==============================================================================
// Qtractor finds CLAP plug-ins through its scanner, which takes "CLAP:<file>" lines on its
// standard input and writes one line per plug-in it can create.
TEST (QtractorScanner, FindsThePlugInAndItsParameters)
{
    // Debian keeps it in the architecture's library folder.
    std::string scanner;
    for (const auto& folder : std::filesystem::directory_iterator ("/usr/lib"))
        if (std::filesystem::exists (folder.path() / "qtractor/qtractor_plugin_scan"))
            scanner = (folder.path() / "qtractor/qtractor_plugin_scan").string();
    if (scanner.empty())
        FAIL() << "Qtractor's scanner is not installed: install Debian's qtractor package (scripts/install-deps.sh)";

    const auto run = runProcess ({ findOnPath ("sh"), "-c", "printf 'CLAP:%s\\n' \"$1\" | \"$2\"", "sh", clapPlugin(), scanner }, 120.0,
                                 { "QT_QPA_PLATFORM=offscreen" });
    ASSERT_TRUE (run.succeeded()) << "the scanner " << run.describe();
    // Its line: format, name, audio ins:outs, MIDI ins:outs, parameters in:out, what it offers.
    EXPECT_NE (run.output.find ("CLAP|Vesk Q84D|2:2|0:0|11:0|"), std::string::npos) << run.output;
    EXPECT_NE (run.output.find ("GUI"), std::string::npos) << "the scanner sees no editor: " << run.output;
}
} // namespace
