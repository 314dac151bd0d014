// The built LV2 bundle, loaded from disk by lilv (the library most Linux hosts use) and
// by Debian's lv2ls, lv2info and lv2apply: its ports, its latency report, its presets, its
// state (also as the first LV2 release saved it), and its audio against the offline renderer.

#include "common/BuiltArtefacts.h"
#include "common/PluginFacts.h"
#include "common/Renderer.h"
#include "common/Subprocess.h"
#include "common/TestSignal.h"
#include "lv2/LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <tuple>

namespace
{
using namespace hosttest;

constexpr double sampleRate = 48000.0;

// The output trim's port carries the level the user sees; the plug-in stores it 9.98 dB lower.
constexpr float outputTrimOffsetDb = 9.98f;

// A parameter's range and default as its port describes them: the user's units.
float portValueOf (const pluginfacts::Parameter& parameter, float plainValue)
{
    // Only the output trim differs between its stored plain value and its port value, by a fixed
    // offset: a plain 0 becomes 9.98 on the port, and a drive of 0.5 stays 0.5. Every expected
    // range, default and preset value in these tests goes through this before it is compared with
    // a port.
    return std::string (parameter.id) == "output" ? plainValue + outputTrimOffsetDb : plainValue;
}

// Joins the fixture folder given by the macro and a relative name with a slash; the name may
// include subfolders, as the first-release tests use with "release-1.0-session/state.ttl".
std::string fixture (const std::string& name) { return std::string (VESK_LV2_FIXTURES) + "/" + name; }

// Shares one loaded bundle across every test of a suite and hands each test fresh instances
// through instantiate, so no parameter change, state restore or block run leaks from one test into
// the next.
class Lv2Bundle : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The derived fixtures reuse this static member, so each suite built on this class loads
        // the bundle once before its first test and releases it after its last.
        bundle = std::make_unique<lilvhost::Bundle> (lv2Bundle(), pluginfacts::lv2Uri);
    }

    static void TearDownTestSuite() { bundle.reset(); }

    void SetUp() override
    {
        // A fatal failure in SetUp stops gtest from running the test body, so a bundle that did
        // not load reports its own error once per test instead of letting the body use a broken
        // bundle.
        ASSERT_TRUE (bundle->isLoaded()) << bundle->error();
    }

    // Null, with a failure, when lilv cannot instantiate the plug-in.
    static std::unique_ptr<lilvhost::Instance> instantiate (int blockLength = 512)
    {
        // Returns null after a non-fatal failure rather than asserting, because gtest's ASSERT
        // macros only work in functions returning void; every caller follows with ASSERT_NE to
        // stop on null.
        auto instance = std::make_unique<lilvhost::Instance> (*bundle, sampleRate, blockLength);
        if (instance->isReady())
            return instance;

        ADD_FAILURE() << instance->error();
        return {};
    }

    // Runs one short block so that queued changes reach the plug-in.
    static void runOneBlock (lilvhost::Instance& instance, int frames = 64)
    {
        // Both input channels point at the same silent buffer and the output is thrown away: the
        // block exists only so that values set since the last run, and the latency port they
        // update, take effect.
        std::vector<float> silence ((size_t) frames, 0.0f);
        std::vector<float> left ((size_t) frames), right ((size_t) frames);
        const float* in[] = { silence.data(), silence.data() };
        float* out[] = { left.data(), right.data() };
        instance.runBlock (in, out, frames);
    }

    // Owned here and reset in TearDownTestSuite; every instance made by instantiate holds a
    // reference to it, so instances must not outlive the suite.
    static std::unique_ptr<lilvhost::Bundle> bundle;
};

std::unique_ptr<lilvhost::Bundle> Lv2Bundle::bundle;

//==============================================================================
TEST_F (Lv2Bundle, DescribesThePlugInUnderItsAbsoluteUri)
{
    const auto uri = bundle->getPluginUri();
    // rfind starting at position 0 can only match at position 0, so this is a starts-with test on
    // the URI.
    EXPECT_EQ (uri.rfind ("https://", 0), 0u) << uri;
    EXPECT_EQ (bundle->getName(), pluginfacts::name);
    EXPECT_TRUE (lilv_plugin_verify (bundle->getPlugin())) << "lilv finds the description incomplete";

    // The binary the description names is inside the bundle.
    const auto* library = lilv_plugin_get_library_uri (bundle->getPlugin());
    ASSERT_NE (library, nullptr);
    // lilv allocates the returned path, so it is copied into the filesystem path first and only
    // then released with lilv_free.
    char* libraryPath = lilv_file_uri_parse (lilv_node_as_uri (library), nullptr);
    ASSERT_NE (libraryPath, nullptr);
    const std::filesystem::path binary (libraryPath);
    lilv_free (libraryPath);
    EXPECT_TRUE (std::filesystem::is_regular_file (binary)) << binary << " is missing";
    // canonical resolves relative parts and links on both sides, so the comparison holds however
    // the bundle path was spelled; it throws if either folder does not exist.
    EXPECT_EQ (std::filesystem::canonical (binary.parent_path()), std::filesystem::canonical (lv2Bundle()));

    // Every feature it insists on is one a host can be expected to offer.
    for (const auto& feature : bundle->getRequiredFeatures())
        EXPECT_TRUE (feature == "http://lv2plug.in/ns/ext/urid#map"
                     || feature == "http://lv2plug.in/ns/ext/options#options"
                     || feature == "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength")
            << "unexpected required feature " << feature;
}

TEST_F (Lv2Bundle, DeclaresOneControlPortPerParameterInTheHostsOrder)
{
    const auto described = bundle->getParameters();
    // Fatal so that the indexed loop below never reads past the end of either vector when the
    // counts differ.
    ASSERT_EQ (described.size(), pluginfacts::parameters.size());

    for (size_t i = 0; i < described.size(); ++i)
    {
        const auto& expected = pluginfacts::parameters[i];
        const auto& port = described[i];
        SCOPED_TRACE (expected.id);

        // Sessions store a port's value under its symbol: the parameter's ID, for good.
        EXPECT_EQ (port.id, expected.id);
        EXPECT_EQ (port.label, expected.name);
        ASSERT_TRUE (port.hasRange);
        // The description writes decimal text; six significant digits are all it keeps.
        EXPECT_NEAR (port.minimum, portValueOf (expected, expected.minimum), 1.0e-4);
        EXPECT_NEAR (port.maximum, portValueOf (expected, expected.maximum), 1.0e-4);
        EXPECT_NEAR (port.defaultValue, portValueOf (expected, expected.defaultValue), 1.0e-4);

        // Only parameters labelled "dB" get their unit checked; the other parameters' units are
        // not compared.
        if (std::string (expected.label) == "dB")
        {
            EXPECT_EQ (port.unit, "http://lv2plug.in/ns/extensions/units#db");
        }
    }

    // The output trim shows what the user sees, -18 .. +18 dB around 0.
    EXPECT_FLOAT_EQ (described[8].minimum, -18.0f);
    EXPECT_FLOAT_EQ (described[8].maximum, 18.0f);
    EXPECT_FLOAT_EQ (described[8].defaultValue, 0.0f);

    // A host offers the factor as a menu and the switch as a check box.
    using Points = std::vector<std::pair<float, std::string>>;
    // Builds the expected menu: entry i carries the value i, so the second oversampling text sits
    // at 1.0 and the fifth at 4.0.
    Points oversampling;
    for (size_t i = 0; i < pluginfacts::oversamplingTexts.size(); ++i)
        oversampling.emplace_back ((float) i, pluginfacts::oversamplingTexts[i]);
    EXPECT_EQ (described[9].scalePoints, oversampling);
    // Both flags are needed for a host to treat the port as a menu of whole-number choices rather
    // than a free slider.
    EXPECT_TRUE (described[9].enumeration && described[9].integer);
    EXPECT_TRUE (described[10].toggled);
    EXPECT_EQ (described[10].scalePoints, (Points { { 0.0f, "Off" }, { 1.0f, "On" } }));
}

// Each entry of the oversampling menu, as a host sends it, selects its own factor.
TEST_F (Lv2Bundle, EachOversamplingMenuEntrySelectsItsFactor)
{
    // Searches for the oversampling port and returns once it is handled, so the FAIL at the end is
    // reached only when no port has that ID.
    for (const auto& p : bundle->getParameters())
    {
        if (p.id != "oversampling")
            continue;

        // Equal sizes tie each menu entry to exactly one expected latency, so the index i is valid
        // in both vectors.
        ASSERT_EQ (p.scalePoints.size(), pluginfacts::latencySamples.size());
        for (size_t i = 0; i < p.scalePoints.size(); ++i)
        {
            SCOPED_TRACE (p.scalePoints[i].second);
            // A fresh instance per entry makes sure the latency read belongs to this entry and not
            // to one set earlier.
            auto instance = instantiate();
            ASSERT_NE (instance, nullptr);
            // Sends the scale point's own value, exactly what a host would send when the user
            // picks that menu entry.
            ASSERT_TRUE (instance->setParameter ("oversampling", p.scalePoints[i].first));
            runOneBlock (*instance);
            EXPECT_EQ (instance->latency(), (float) pluginfacts::latencySamples[i]);
        }
        return;
    }
    FAIL() << "the description has no oversampling parameter";
}

// Control ports only: a host that drives nothing else (lv2apply, jalv's console, small
// embedded hosts) can use every part of the plug-in.
TEST_F (Lv2Bundle, HasStereoAudioPortsControlPortsOnlyAndALatencyPort)
{
    const auto* plugin = bundle->getPlugin();
    auto* world = bundle->getWorld();

    // Counts ports that belong to both classes: lilv takes a null-terminated list of class nodes,
    // and the two temporary nodes are freed before the count is returned.
    const auto count = [&] (const char* a, const char* b)
    {
        LilvNode* first = lilv_new_uri (world, a);
        LilvNode* second = lilv_new_uri (world, b);
        const auto n = lilv_plugin_get_num_ports_of_class (plugin, first, second, nullptr);
        lilv_node_free (first);
        lilv_node_free (second);
        return n;
    };

    EXPECT_EQ (count (LV2_CORE__AudioPort, LV2_CORE__InputPort), 2u);
    EXPECT_EQ (count (LV2_CORE__AudioPort, LV2_CORE__OutputPort), 2u);
    EXPECT_EQ (count (LV2_ATOM__AtomPort, LV2_CORE__InputPort), 0u);
    EXPECT_EQ (count (LV2_ATOM__AtomPort, LV2_CORE__OutputPort), 0u);
    // Eleven parameters, the host's bypass and its free-wheeling flag.
    EXPECT_EQ (count (LV2_CORE__ControlPort, LV2_CORE__InputPort), 13u);
    // The latency and the six meter readings.
    EXPECT_EQ (count (LV2_CORE__ControlPort, LV2_CORE__OutputPort), 7u);
    // 2 + 2 + 0 + 0 + 13 + 7 is 24, so matching the total proves the plug-in has no port of any
    // other kind.
    EXPECT_EQ (lilv_plugin_get_num_ports (plugin), 24u);

    LilvNode* latency = lilv_new_uri (world, LV2_CORE__latency);
    LilvNode* output = lilv_new_uri (world, LV2_CORE__OutputPort);
    // Looks the latency port up by its designation on an output port, the way a host finds it,
    // rather than by symbol.
    const auto* latencyPort = lilv_plugin_get_port_by_designation (plugin, output, latency);
    EXPECT_NE (latencyPort, nullptr) << "no output port designated lv2:latency";
    EXPECT_TRUE (lilv_plugin_has_latency (plugin));
    lilv_node_free (latency);
    lilv_node_free (output);

    LilvNode* enabled = lilv_new_uri (world, LV2_CORE__enabled);
    LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);
    // The bypass is found by the lv2:enabled designation on an input port, which
    // TheHostsBypassPassesAudioThroughUntouched later drives through the "enabled" symbol.
    EXPECT_NE (lilv_plugin_get_port_by_designation (plugin, input, enabled), nullptr) << "no bypass port";
    lilv_node_free (enabled);
    lilv_node_free (input);
}

TEST_F (Lv2Bundle, ExportsTheFactoryProgramsAsPresetsInOrder)
{
    const auto presets = bundle->getPresets();
    ASSERT_EQ (presets.size(), pluginfacts::programNames.size());

    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ (presets[i].label, pluginfacts::programNames[i]) << presets[i].uri;
}

//==============================================================================
TEST_F (Lv2Bundle, LatencyPortReportsEachOversamplingFactor)
{
    // Five choices, used as an index into both the menu texts and the expected latencies.
    for (int choice = 0; choice < 5; ++choice)
    {
        SCOPED_TRACE (pluginfacts::oversamplingTexts[(size_t) choice]);
        auto instance = instantiate();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->setParameter ("oversampling", (float) choice));
        // The latency port only reflects the new factor after a block has run, so it is read after
        // runOneBlock and not straight after setParameter.
        runOneBlock (*instance);
        EXPECT_EQ (instance->latency(), (float) pluginfacts::latencySamples[(size_t) choice]);
    }
}

TEST_F (Lv2Bundle, LatencyPortFollowsAChangeOfFactorWhileProcessing)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    runOneBlock (*instance);
    // Read after one block with nothing set, so this checks the default factor's latency at index
    // 2.
    EXPECT_EQ (instance->latency(), (float) pluginfacts::latencySamples[2]) << "the default factor is 4x";

    // The sequence moves up and down and returns to 0 twice; reading again after a second block
    // checks that the reported value stays put and is not just a one-block echo of the change.
    for (const int choice : { 0, 4, 1, 3, 0, 2 })
    {
        SCOPED_TRACE (pluginfacts::oversamplingTexts[(size_t) choice]);
        ASSERT_TRUE (instance->setParameter ("oversampling", (float) choice));
        runOneBlock (*instance);
        EXPECT_EQ (instance->latency(), (float) pluginfacts::latencySamples[(size_t) choice]);
        runOneBlock (*instance);
        EXPECT_EQ (instance->latency(), (float) pluginfacts::latencySamples[(size_t) choice]);
    }
}

// With the mix at 0 the output is the dry path alone, which is delayed by exactly the
// latency the host was told: the report and the audio agree.
TEST_F (Lv2Bundle, DryPathIsDelayedByExactlyTheReportedLatency)
{
    const auto input = makeTestSignal (sampleRate, 0.3);
    // 0.05 × 48000 + 64 gives 2464 frames skipped before comparing. Starting there also keeps i -
    // latency non-negative, which needs every expected latency to be at most 2464.
    const int settled = (int) (0.05 * sampleRate) + 64; // past the mixer's 50 ms ramp

    for (int choice = 0; choice < 5; ++choice)
    {
        SCOPED_TRACE (pluginfacts::oversamplingTexts[(size_t) choice]);
        auto instance = instantiate (256);
        ASSERT_NE (instance, nullptr);
        instance->setParameter ("oversampling", (float) choice);
        instance->setParameter ("mix", 0.0f);
        const auto output = instance->process (input, 256);

        const auto latency = (int) instance->latency();
        EXPECT_EQ (latency, pluginfacts::latencySamples[(size_t) choice]);

        int mismatches = 0;
        // Exact float inequality: a dry path that was scaled or filtered at all, even slightly,
        // counts as a mismatch.
        for (size_t c = 0; c < 2; ++c)
            for (int i = settled; i < input.numFrames(); ++i)
                if (output.channels[c][(size_t) i] != input.channels[c][(size_t) (i - latency)])
                    ++mismatches;
        EXPECT_EQ (mismatches, 0) << "the dry signal is not the input delayed by " << latency << " samples";
    }
}

TEST_F (Lv2Bundle, PowerOffPassesAudioThroughUntouched)
{
    const auto input = makeTestSignal (sampleRate, 0.3);
    auto instance = instantiate (512);
    ASSERT_NE (instance, nullptr);
    // Power is switched off while drive and input gain are pushed high, so any processing that
    // leaked through would make the output differ from the input.
    instance->setParameter ("power", 0.0f);
    instance->setParameter ("drive", 1.0f);
    instance->setParameter ("input", 12.0f);

    const auto output = instance->process (input, 512);
    const auto difference = compareAudio (input, output);
    EXPECT_TRUE (difference.identical) << difference.summary;
}

//==============================================================================
TEST_F (Lv2Bundle, PresetAppliesItsFactoryProgramThroughTheStateApi)
{
    const auto presets = bundle->getPresets();
    // Checks that the program index is inside the preset list before indexing it.
    ASSERT_GT (presets.size(), (size_t) pluginfacts::masterLiftProgram);
    const auto& masterLift = presets[(size_t) pluginfacts::masterLiftProgram];
    ASSERT_EQ (masterLift.label, "Master Lift");

    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    std::string error;
    ASSERT_TRUE (instance->applyPreset (masterLift.uri, error)) << error;
    // applyPreset only queues the preset's values; this block lets them reach both the ports and
    // the plug-in before the ports are read.
    runOneBlock (*instance);

    // The preset sets the host's ports to the program's values, in the user's units.
    const std::map<std::string, float> expected { { "input", -1.0f }, { "drive", 0.14f }, { "low", 0.6f },
                                                  { "presence", 0.3f }, { "air", 1.2f }, { "opto", 0.2f },
                                                  { "speed", 0.18f }, { "mix", 0.95f },
                                                  { "output", -0.2f }, { "oversampling", 4.0f }, { "power", 1.0f } };
    // Each expected value is a port value, in the user's units; oversampling 4.0 is the menu's
    // fifth entry.
    for (const auto& [id, value] : expected)
    {
        const auto port = instance->control (id);
        ASSERT_TRUE (port.has_value()) << id;
        EXPECT_NEAR (*port, value, 1.0e-5) << id;
    }

    // A second block before reading the latency, matching the pattern elsewhere in which latency
    // is read after the factor has been applied by a run.
    runOneBlock (*instance);
    EXPECT_EQ (instance->latency(), (float) pluginfacts::latencySamples[4]) << "Master Lift runs at 16x";
}

// The meters the editor shows are output ports, so a host's generic controls show them.
TEST_F (Lv2Bundle, MeterPortsFollowTheSignal)
{
    auto instance = instantiate (512);
    ASSERT_NE (instance, nullptr);
    // Confirms every meter symbol exists before the dereferences below, which would otherwise read
    // an empty optional.
    for (const auto* meter : { "input_level_left", "input_level_right", "output_level_left", "output_level_right",
                               "gain_reduction", "lamp_level" })
        ASSERT_TRUE (instance->control (meter).has_value()) << meter;

    instance->setParameter ("drive", 1.0f);
    instance->setParameter ("opto", 1.0f);
    instance->process (makeTestSignal (sampleRate, 0.5), 512);

    // Thresholds only prove that the meters moved with a half-second signal at full drive and
    // opto; lamp_level is also held to the range 0 .. 1.
    EXPECT_GT (*instance->control ("input_level_left"), 0.01f);
    EXPECT_GT (*instance->control ("output_level_right"), 0.01f);
    EXPECT_GT (*instance->control ("gain_reduction"), 0.0f);
    EXPECT_GT (*instance->control ("lamp_level"), 0.0f);
    EXPECT_LE (*instance->control ("lamp_level"), 1.0f);

    auto silent = instantiate (512);
    ASSERT_NE (silent, nullptr);
    runOneBlock (*silent);
    // A fresh instance that has only seen silence must report exactly zero, not a small residue.
    EXPECT_EQ (*silent->control ("input_level_left"), 0.0f);
    EXPECT_EQ (*silent->control ("output_level_left"), 0.0f);
}

// The host's bypass passes the input through untouched, whatever the settings.
TEST_F (Lv2Bundle, TheHostsBypassPassesAudioThroughUntouched)
{
    const auto input = makeTestSignal (sampleRate, 0.3);
    auto instance = instantiate (512);
    ASSERT_NE (instance, nullptr);
    instance->setParameter ("drive", 1.0f);
    instance->setParameter ("input", 12.0f);
    // setControl writes a port by symbol; "enabled" is the bypass port rather than a parameter,
    // and 0 turns the plug-in off.
    ASSERT_TRUE (instance->setControl ("enabled", 0.0f));

    const auto difference = compareAudio (input, instance->process (input, 512));
    EXPECT_TRUE (difference.identical) << difference.summary;
}

// A port the host never touched does not override what a restore or the editor set: only a
// port whose value changed since the last block is applied.
TEST_F (Lv2Bundle, AnUnchangedPortLeavesARestoredStateAlone)
{
    auto source = instantiate();
    ASSERT_NE (source, nullptr);
    source->setParameter ("drive", 0.6f);
    source->setParameter ("mix", 0.3f);
    runOneBlock (*source);
    // The source ran a block first, so the saved state already contains drive 0.6 and mix 0.3.
    LilvState* saved = source->saveState();
    ASSERT_NE (saved, nullptr);

    // The state alone, as a host that keeps no port values would hand it back.
    auto& urids = bundle->getUrids();
    TemporaryFolder folder;
    // lilv_state_save returns 0 on success and writes state.ttl into the folder under the given
    // subject URI, which the load below must name again.
    ASSERT_EQ (lilv_state_save (bundle->getWorld(), urids.mapFeatureData(), urids.unmapFeatureData(), saved,
                                "urn:vesk:state-only", folder.path().c_str(), "state.ttl"), 0);
    lilv_state_free (saved);

    std::string text;
    {
        std::ifstream in (folder.file ("state.ttl"));
        text.assign ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    }
    // Drop the port values, keep the state.
    const auto ports = text.find ("lv2:port");
    const auto state = text.find ("state:state");
    ASSERT_TRUE (ports != std::string::npos && state != std::string::npos && ports < state);
    text.erase (ports, state - ports);
    {
        std::ofstream out (folder.file ("state.ttl"), std::ios::trunc);
        out << text;
    }

    LilvNode* subject = lilv_new_uri (bundle->getWorld(), "urn:vesk:state-only");
    LilvState* loaded = lilv_state_new_from_file (bundle->getWorld(), urids.mapFeatureData(), subject,
                                                  folder.file ("state.ttl").c_str());
    lilv_node_free (subject);
    ASSERT_NE (loaded, nullptr);

    auto restored = instantiate();
    ASSERT_NE (restored, nullptr);
    // The file now has no port values, so the restored instance's mix port keeps its default of
    // 1.0 while the plug-in's own state holds mix 0.3.
    restored->restoreState (loaded);
    lilv_state_free (loaded);
    EXPECT_FLOAT_EQ (*restored->control ("mix"), 1.0f) << "the host's port keeps its default";

    auto reference = instantiate();
    ASSERT_NE (reference, nullptr);
    reference->setParameter ("drive", 0.6f);
    reference->setParameter ("mix", 0.3f);

    const auto input = makeTestSignal (sampleRate, 0.3);
    // Matching a hand-set reference shows that the unchanged mix port, still at 1.0, did not
    // replace the restored 0.3 on the first block.
    const auto difference = compareAudio (reference->process (input, 512), restored->process (input, 512));
    EXPECT_TRUE (difference.identical) << "the ports' defaults overrode the restored state: " << difference.summary;

    // A port the host then changes is applied.
    restored->setParameter ("mix", 0.0f);
    reference->setParameter ("mix", 0.0f);
    const auto later = compareAudio (reference->process (input, 512), restored->process (input, 512));
    EXPECT_TRUE (later.identical) << later.summary;
}

// A host saves the plug-in's state with its session, as a Turtle file through lilv, and
// restores it into a new instance: the parameters and the sound come back.
TEST_F (Lv2Bundle, StateSurvivesTheWrapperAndASessionFile)
{
    // Power, presence and air are left out, so they keep their defaults in the original, the
    // restored and the reference instance alike.
    const std::vector<std::pair<std::string, float>> settings {
        { "input", 4.5f }, { "drive", 0.42f }, { "low", -3.0f }, { "opto", 0.6f }, { "speed", 0.3f },
        { "mix", 0.7f }, { "output", -2.0f }, { "oversampling", 1.0f },
    };

    auto original = instantiate();
    ASSERT_NE (original, nullptr);
    for (const auto& [id, value] : settings)
        original->setParameter (id, value);
    runOneBlock (*original);

    LilvState* saved = original->saveState();
    ASSERT_NE (saved, nullptr);

    TemporaryFolder folder;
    auto& urids = bundle->getUrids();
    ASSERT_EQ (lilv_state_save (bundle->getWorld(), urids.mapFeatureData(), urids.unmapFeatureData(), saved,
                                "urn:vesk:session-state", folder.path().c_str(), "state.ttl"),
               0);
    lilv_state_free (saved);

    LilvNode* subject = lilv_new_uri (bundle->getWorld(), "urn:vesk:session-state");
    LilvState* loaded = lilv_state_new_from_file (bundle->getWorld(), urids.mapFeatureData(), subject,
                                                  folder.file ("state.ttl").c_str());
    lilv_node_free (subject);
    ASSERT_NE (loaded, nullptr) << "lilv cannot read the saved session file";

    auto restored = instantiate();
    ASSERT_NE (restored, nullptr);
    restored->restoreState (loaded);
    lilv_state_free (loaded);
    // Runs a block so that the restored values reach the ports and the latency report before they
    // are read.
    runOneBlock (*restored);

    for (const auto& [id, value] : settings)
    {
        const auto port = restored->control (id);
        ASSERT_TRUE (port.has_value()) << id;
        EXPECT_NEAR (*port, value, 1.0e-5) << id << ": the session keeps the port's value";
    }
    // Oversampling was set to 1.0, the menu's second entry, so the expected latency is at index 1.
    EXPECT_EQ (restored->latency(), (float) pluginfacts::latencySamples[1]) << "the restored 2x factor";

    // Same sound as an instance set up by hand, from the first sample on.
    auto reference = instantiate();
    ASSERT_NE (reference, nullptr);
    for (const auto& [id, value] : settings)
        reference->setParameter (id, value);
    // The reference runs one silent block too, so both instances reach the compared signal after
    // the same history.
    runOneBlock (*reference);

    const auto input = makeTestSignal (sampleRate, 0.4);
    // Both have processed one silent block; start both from there.
    const auto difference = compareAudio (reference->process (input, 512), restored->process (input, 512));
    EXPECT_TRUE (difference.identical) << difference.summary;
}

//==============================================================================
// A port that holds NaN, an infinity or an absurd number, for every parameter: the plug-in
// keeps the value it had (a finite one goes to the end of the range), and once the host sets a
// normal value again it sounds exactly like an instance that only ever had good values.
struct Lv2BadValue
{
    const char* name;
    float value;
};

// Three non-finite and two finite but far out-of-range values; each parameter is tried with all
// five.
const Lv2BadValue lv2BadValues[] = {
    { "NaN", std::numeric_limits<float>::quiet_NaN() }, { "PlusInfinity", std::numeric_limits<float>::infinity() },
    { "MinusInfinity", -std::numeric_limits<float>::infinity() }, { "Plus1e30", 1.0e30f }, { "Minus1e30", -1.0e30f },
};

// Parameterised by a parameter and a bad value, while still sharing the suite's loaded bundle
// through Lv2Bundle.
class Lv2BadParameterValue : public Lv2Bundle, public testing::WithParamInterface<std::tuple<pluginfacts::Parameter, Lv2BadValue>>
{
};

TEST_P (Lv2BadParameterValue, IsKeptOutOfTheSoundAndTheReports)
{
    const auto& [parameter, bad] = GetParam();
    const std::string id = parameter.id;
    // A value before the bad one and one after it, both different from the default; power is
    // off before, so a bad value that switched it on would be heard.
    const auto before = id == "power" ? 0.0f : id == "oversampling" ? 3.0f
                      : portValueOf (parameter, parameter.minimum + 0.7f * (parameter.maximum - parameter.minimum));
    // Power goes from 0 before to 1 after; for a range of 0 .. 1 the value before would be 0.7 and
    // after 0.25, both run through portValueOf so the output trim gets its offset.
    const auto after = id == "power" ? 1.0f : portValueOf (parameter, parameter.minimum + 0.25f * (parameter.maximum - parameter.minimum));
    // What the plug-in should hold in the middle segment: NaN or an infinity keeps the value
    // before, while 1e30 or -1e30 maps to the range's maximum or minimum.
    const auto kept = ! std::isfinite (bad.value) ? before
                    : portValueOf (parameter, bad.value > 0.0f ? parameter.maximum : parameter.minimum);
    const auto segment = makeTestSignal (sampleRate, 0.12);

    // Renders three segments with identical surrounding settings: the value before, then an
    // optional middle value, then the value after, in 256-frame blocks on the same instance.
    const auto renderAround = [&] (lilvhost::Instance& instance, float middleValue, bool sendMiddle)
    {
        instance.setParameter ("drive", 0.5f);
        instance.setParameter ("opto", 0.7f);
        instance.setParameter ("speed", 0.5f);
        instance.setParameter ("oversampling", 1.0f);
        instance.setParameter (id, before);
        std::vector<Audio> parts { instance.process (segment, 256) };
        if (sendMiddle)
            instance.setParameter (id, middleValue);
        parts.push_back (instance.process (segment, 256));
        instance.setParameter (id, after);
        parts.push_back (instance.process (segment, 256));
        return parts;
    };

    auto withBadValue = instantiate (256);
    ASSERT_NE (withBadValue, nullptr);
    const auto heard = renderAround (*withBadValue, bad.value, true);

    for (const auto& part : heard)
        for (const auto& channel : part.channels)
            for (const float x : channel)
                // The circuit's own bound (twice 2.09, after the output coupling) and the signal's.
                ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 6.0f) << "a sample of " << x;

    auto reference = instantiate (256);
    ASSERT_NE (reference, nullptr);
    // The reference sends kept only when the bad value is finite; for NaN and infinities it sends
    // nothing, matching a plug-in that ignored the value.
    const auto expected = renderAround (*reference, kept, std::isfinite (bad.value));

    for (size_t part = 0; part < heard.size(); ++part)
    {
        const auto difference = compareAudio (expected[part], heard[part]);
        EXPECT_TRUE (difference.identical) << "part " << part << ": " << difference.summary;
    }
}

std::string badValueCaseName (const testing::TestParamInfo<std::tuple<pluginfacts::Parameter, Lv2BadValue>>& info)
{
    // Builds names such as "drive_NaN" from the parameter ID and the bad value's name, which gtest
    // requires to be unique.
    return std::string (std::get<0> (info.param).id) + "_" + std::get<1> (info.param).name;
}

// Combine pairs every parameter with every bad value, so the suite has five cases per parameter.
INSTANTIATE_TEST_SUITE_P (EveryParameter, Lv2BadParameterValue,
                          testing::Combine (testing::ValuesIn (pluginfacts::parameters), testing::ValuesIn (lv2BadValues)),
                          badValueCaseName);

//==============================================================================
// The command-line host against the same host in-process: the tool that the renderer
// comparison and the report use does what the library does.
TEST_F (Lv2Bundle, CommandLineHostRendersLikeTheLibrary)
{
    const auto program = lilvHostProgram();
    ASSERT_FALSE (program.empty());

    TemporaryFolder folder;
    const auto input = makeTestSignal (sampleRate, 0.4);
    std::string error;
    ASSERT_TRUE (writeWav (folder.file ("in.wav"), input, error)) << error;

    // Selects the preset by its label and changes mix afterwards with block 300, the same order
    // the in-process instance follows below.
    const auto run = runProcess ({ program, "--bundle", lv2Bundle(), "--in", folder.file ("in.wav"),
                                   "--out", folder.file ("out.wav"), "--block", "300",
                                   "--preset", "Mono Radio", "--set", "mix=0.4" },
                                 120.0);
    ASSERT_TRUE (run.succeeded()) << "vesk-lilv-host " << run.describe();

    Audio fromTool;
    ASSERT_TRUE (readWav (folder.file ("out.wav"), fromTool, error)) << error;

    auto instance = instantiate (300);
    ASSERT_NE (instance, nullptr);

    ASSERT_NE (instance, nullptr);
    const auto presets = bundle->getPresets();
    // Position 28 is only trusted after its label is checked, since the tool looks the preset up
    // by label.
    ASSERT_EQ (presets[28].label, "Mono Radio");
    ASSERT_TRUE (instance->applyPreset (presets[28].uri, error)) << error;
    instance->setParameter ("mix", 0.4f);

    // The instance runs the same input in 300-frame blocks, so any difference comes from the tool
    // itself and not from the block size.
    const auto difference = compareAudio (instance->process (input, 300), fromTool);
    EXPECT_TRUE (difference.identical) << difference.summary;
    EXPECT_NE (run.output.find ("latency 4"), std::string::npos) << run.output;
}

//==============================================================================
// The lilv host's raw output against the offline renderer's raw output, sample for
// sample, for the same settings.
struct RendererCase
{
    const char* name;
    std::vector<std::pair<std::string, float>> plainValues; // what the LV2 host sets its ports to
    std::vector<std::pair<std::string, std::string>> texts; // what the renderer is told
    // Null means no preset: the renderer request gets an empty name and the command gets no
    // --preset option.
    const char* preset;
    // Passed both to the renderer and to the tool's --block, so both run the plug-in in blocks of
    // the same length.
    int blockLength;
    double sampleRate;
};

// Lets gtest print a case by its name when it reports a failure, rather than dumping its raw
// contents.
std::ostream& operator<< (std::ostream& os, const RendererCase& c) { return os << c.name; }

class Lv2AgainstRenderer : public Lv2Bundle, public testing::WithParamInterface<RendererCase>
{
};

TEST_P (Lv2AgainstRenderer, OutputEqualsTheOfflineRenderer)
{
    const auto& c = GetParam();
    // Skips rather than fails when the renderer path is empty, so this build still runs the other
    // tests.
    if (renderer().empty())
        GTEST_SKIP() << "this build has no offline renderer (vesk-q84d-render); the comparison is pending";

    TemporaryFolder folder;
    const auto input = makeTestSignal (c.sampleRate, 0.6);
    std::string error;
    ASSERT_TRUE (writeWav (folder.file ("in.wav"), input, error)) << error;

    RenderRequest request;
    request.preset = c.preset != nullptr ? c.preset : "";
    request.settings = c.texts;
    request.blockLength = c.blockLength;
    Audio fromRenderer;
    ASSERT_TRUE (renderReference (request, folder.file ("in.wav"), folder.file ("renderer.wav"), fromRenderer, error))
        << error;

    // The host plays on through the tail as the renderer does.
    ASSERT_TRUE (writeWav (folder.file ("played.wav"), withSilenceAppended (input, fromRenderer.numFrames()), error)) << error;

    // The tool is fed the input with silence appended up to the renderer's length, so both outputs
    // hold the same number of frames and include the tail.
    std::vector<std::string> command { lilvHostProgram(), "--bundle", lv2Bundle(),
                                       "--in", folder.file ("played.wav"), "--out", folder.file ("lv2.wav"),
                                       "--block", std::to_string (c.blockLength) };
    if (c.preset != nullptr)
        command.insert (command.end(), { "--preset", c.preset });
    for (const auto& [id, value] : c.plainValues)
    {
        std::ostringstream setting;
        // Nine significant digits are enough for any float to read back as the same float, so
        // --set passes the exact value the case lists.
        setting.precision (9);
        setting << id << "=" << value;
        command.insert (command.end(), { "--set", setting.str() });
    }

    const auto run = runProcess (command, 300.0);
    ASSERT_TRUE (run.succeeded()) << "vesk-lilv-host " << run.describe();

    Audio fromLv2;
    ASSERT_TRUE (readWav (folder.file ("lv2.wav"), fromLv2, error)) << error;

    const auto difference = compareAudio (fromRenderer, fromLv2);
    EXPECT_TRUE (difference.identical) << difference.summary;
}

// Each case states a setting twice: as a port value for the LV2 host and as text for the renderer,
// for instance oversampling 3.0 against "8x". Block lengths run from 17 to 1000 across two sample
// rates.
INSTANTIATE_TEST_SUITE_P (
    Settings,
    Lv2AgainstRenderer,
    testing::Values (
        RendererCase { "Defaults", {}, {}, nullptr, 512, 48000.0 },
        RendererCase { "OneTimesHalfMix",
                       { { "oversampling", 0.0f }, { "mix", 0.5f }, { "drive", 0.4f }, { "input", 6.0f } },
                       { { "oversampling", "1x" }, { "mix", "50%" }, { "drive", "40%" }, { "input", "6" } },
                       nullptr, 256, 48000.0 },
        RendererCase { "TwoTimesBandsAndLdr",
                       { { "oversampling", 1.0f }, { "opto", 0.7f }, { "speed", 0.3f }, { "low", 4.0f }, { "air", -3.0f } },
                       { { "oversampling", "2x" }, { "opto", "70%" }, { "speed", "30%" }, { "low", "4" }, { "air", "-3" } },
                       nullptr, 64, 44100.0 },
        RendererCase { "EightTimesOutputTrim",
                       { { "oversampling", 3.0f }, { "presence", 5.0f }, { "output", -6.0f } },
                       { { "oversampling", "8x" }, { "presence", "5" }, { "output", "-6" } },
                       nullptr, 1000, 48000.0 },
        RendererCase { "SixteenTimesOddBlocks",
                       { { "oversampling", 4.0f }, { "drive", 0.8f }, { "opto", 0.5f } },
                       { { "oversampling", "16x" }, { "drive", "80%" }, { "opto", "50%" } },
                       nullptr, 17, 48000.0 },
        RendererCase { "PresetSilverGlue", {}, {}, "Silver Glue", 512, 48000.0 },
        RendererCase { "PresetMonoRadio", {}, {}, "Mono Radio", 128, 48000.0 },
        RendererCase { "PresetMasterDensity", {}, {}, "Master Density", 480, 44100.0 },
        RendererCase { "PresetWithAChange", { { "mix", 0.25f } }, { { "mix", "25%" } }, "Drum Crush Parallel", 512, 48000.0 },
        RendererCase { "PowerOff", { { "power", 0.0f } }, { { "power", "Off" } }, nullptr, 512, 48000.0 }),
    [] (const testing::TestParamInfo<RendererCase>& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// Debian's lilv-utils read the bundle from LV2_PATH the way every lilv host finds it.
class Lv2Tools : public testing::Test
{
protected:
    // Returns an empty path after a non-fatal failure, so each test using it returns early instead
    // of running a missing program.
    static std::string tool (const char* name)
    {
        const auto path = findOnPath (name);
        if (path.empty())
            ADD_FAILURE() << name << " is not installed: install Debian's lilv-utils package (scripts/install-deps.sh)";
        return path;
    }

    static std::vector<std::string> lv2Path()
    {
        // LV2_PATH names the folder that contains the bundle, not the bundle itself, since the
        // tools scan that folder for bundles.
        const auto folder = std::filesystem::path (lv2Bundle()).parent_path().string();
        return { "LV2_PATH=" + folder };
    }
};

TEST_F (Lv2Tools, Lv2lsListsThePlugInByItsAbsoluteUri)
{
    const auto lv2ls = tool ("lv2ls");
    if (lv2ls.empty())
        return;

    const auto run = runProcess ({ lv2ls }, 60.0, lv2Path());
    ASSERT_TRUE (run.succeeded()) << "lv2ls " << run.describe();

    std::istringstream lines (run.output);
    std::vector<std::string> uris;
    // Blank lines are dropped, so the expectation below demands exactly one listed URI and nothing
    // else.
    for (std::string line; std::getline (lines, line);)
        if (! line.empty())
            uris.push_back (line);

    EXPECT_EQ (uris, std::vector<std::string> { pluginfacts::lv2Uri }) << run.output;
}

TEST_F (Lv2Tools, Lv2infoShowsTheLatencyPortAndTheElevenParameters)
{
    const auto lv2info = tool ("lv2info");
    if (lv2info.empty())
        return;

    const auto run = runProcess ({ lv2info, pluginfacts::lv2Uri }, 60.0, lv2Path());
    ASSERT_TRUE (run.succeeded()) << "lv2info " << run.describe();
    // These substrings include the tool's column padding, so they match its exact output layout.
    EXPECT_NE (run.output.find ("Name:              Vesk Q84D"), std::string::npos) << run.output;
    EXPECT_NE (run.output.find ("Has latency:       yes"), std::string::npos) << run.output;
    EXPECT_NE (run.output.find ("Symbol:      latency"), std::string::npos) << run.output;
    EXPECT_NE (run.output.find ("lv2core#reportsLatency"), std::string::npos) << run.output;

    for (const auto* name : pluginfacts::programNames)
        EXPECT_NE (run.output.find (std::string (" ") + name + "\n"), std::string::npos) << "preset " << name;

    // Every parameter is a control port under its own symbol.
    for (const auto& p : pluginfacts::parameters)
        EXPECT_NE (run.output.find (std::string ("Symbol:      ") + p.id + "\n"), std::string::npos) << p.id;
}

//==============================================================================
// Sessions and presets the first LV2 release saved (the whole state in one text under its
// StateString key, no parameter ports): they open with the same sound. Both were written by
// that release through lilv: "Mono Radio", then drive 42 %, mix 70 %, output -2 dB and 2x.
class Lv2FirstReleaseFiles : public Lv2Bundle
{
protected:
    // Restores the given state and compares its output with the renderer told the same program and
    // changes, so both the first-release session and the preset must reproduce that setup exactly.
    static void expectTheSavedSound (const LilvState* state)
    {
        ASSERT_NE (state, nullptr);
        auto restored = instantiate (512);
        ASSERT_NE (restored, nullptr);
        restored->restoreState (state);

        TemporaryFolder folder;
        const auto input = makeTestSignal (sampleRate, 0.5);
        std::string error;
        ASSERT_TRUE (writeWav (folder.file ("in.wav"), input, error)) << error;

        RenderRequest request;
        request.preset = "Mono Radio";
        request.settings = { { "drive", "42%" }, { "mix", "70%" }, { "output", "-2" }, { "oversampling", "2x" } };
        request.blockLength = 512;
        Audio fromRenderer;
        ASSERT_TRUE (renderReference (request, folder.file ("in.wav"), folder.file ("renderer.wav"), fromRenderer, error))
            << error;

        // Plays through the renderer's tail, so the sample counts match, and reads the latency
        // after processing to confirm the restored 2x factor.
        const auto played = restored->process (withSilenceAppended (input, fromRenderer.numFrames()), 512);
        EXPECT_EQ (restored->latency(), (float) pluginfacts::latencySamples[1]);
        const auto difference = compareAudio (fromRenderer, played);
        EXPECT_TRUE (difference.identical) << difference.summary;
    }
};

TEST_F (Lv2FirstReleaseFiles, ASessionOpensWithTheSavedSound)
{
    auto& urids = bundle->getUrids();
    LilvNode* subject = lilv_new_uri (bundle->getWorld(), "urn:vesk:old-session");
    LilvState* state = lilv_state_new_from_file (bundle->getWorld(), urids.mapFeatureData(), subject,
                                                 fixture ("release-1.0-session/state.ttl").c_str());
    lilv_node_free (subject);
    expectTheSavedSound (state);
    lilv_state_free (state);
}

TEST_F (Lv2FirstReleaseFiles, AUserPresetAppliesTheSavedSound)
{
    auto& urids = bundle->getUrids();
    // The subject must be the URI the fixture file uses for its preset, or lilv finds no state in
    // that file.
    LilvNode* subject = lilv_new_uri (bundle->getWorld(), "file:///old-radio-edit.preset.lv2/Old-Radio-Edit.ttl");
    LilvState* state = lilv_state_new_from_file (bundle->getWorld(), urids.mapFeatureData(), subject,
                                                 fixture ("release-1.0-preset.lv2/Old-Radio-Edit.ttl").c_str());
    lilv_node_free (subject);
    ASSERT_NE (state, nullptr);
    EXPECT_STREQ (lilv_state_get_label (state), "Old Radio Edit");
    expectTheSavedSound (state);
    lilv_state_free (state);
}

// A state whose block the plug-in's reader refuses (damaged, another plug-in's) changes
// nothing: the instance sounds as before.
TEST_F (Lv2FirstReleaseFiles, ARefusedStateChangesNothing)
{
    TemporaryFolder folder;
    {
        std::ofstream out (folder.file ("state.ttl"));
        // A minimal preset for this plug-in whose state text is one the plug-in's reader refuses;
        // lilv still parses the file, as the assert below checks.
        out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "<urn:vesk:damaged> a pset:Preset ; lv2:appliesTo <" << pluginfacts::lv2Uri << "> ;\n"
               "    state:state [ <" << pluginfacts::lv2Uri << ":StateString> \"12.garbage-not-a-state\" ] .\n";
    }
    auto& urids = bundle->getUrids();
    LilvNode* subject = lilv_new_uri (bundle->getWorld(), "urn:vesk:damaged");
    LilvState* damaged = lilv_state_new_from_file (bundle->getWorld(), urids.mapFeatureData(), subject,
                                                   folder.file ("state.ttl").c_str());
    lilv_node_free (subject);
    ASSERT_NE (damaged, nullptr);

    auto instance = instantiate();
    auto reference = instantiate();
    ASSERT_TRUE (instance != nullptr && reference != nullptr);
    // Both instances get the same settings and one block, so they are identical before the refused
    // state reaches one of them.
    for (auto* each : { instance.get(), reference.get() })
    {
        each->setParameter ("drive", 0.6f);
        each->setParameter ("oversampling", 1.0f);
        runOneBlock (*each);
    }
    instance->restoreState (damaged);
    lilv_state_free (damaged);

    const auto input = makeTestSignal (sampleRate, 0.3);
    const auto difference = compareAudio (reference->process (input, 512), instance->process (input, 512));
    EXPECT_TRUE (difference.identical) << difference.summary;
    // The refused state must leave the 2x factor in place as well as the sound.
    EXPECT_EQ (instance->latency(), (float) pluginfacts::latencySamples[1]);
}

//==============================================================================
// Debian's lv2apply drives control ports only: it renders through the bundle exactly as the
// offline renderer does.
class Lv2Apply : public Lv2Tools, public testing::WithParamInterface<const char*>
{
};

TEST_P (Lv2Apply, RendersAsTheOfflineRendererDoes)
{
    const auto lv2apply = tool ("lv2apply");
    // Unlike the other tool tests, a missing lv2apply is fatal here.
    ASSERT_FALSE (lv2apply.empty());
    const std::string factor = GetParam();
    // lv2apply takes port values, so each factor text maps to its menu index: "4x" becomes 2.
    const std::map<std::string, std::string> choice { { "1x", "0" }, { "4x", "2" }, { "16x", "4" } };

    TemporaryFolder folder;
    const auto input = makeTestSignal (sampleRate, 0.5);
    std::string error;
    ASSERT_TRUE (writeWav (folder.file ("in.wav"), input, error)) << error;

    // lv2apply runs the plug-in one frame at a time.
    RenderRequest request;
    request.settings = { { "drive", "45%" }, { "oversampling", factor } };
    // A block length of 1 matches lv2apply, which runs the plug-in one frame at a time.
    request.blockLength = 1;
    Audio fromRenderer;
    ASSERT_TRUE (renderReference (request, folder.file ("in.wav"), folder.file ("renderer.wav"), fromRenderer, error))
        << error;
    ASSERT_TRUE (writeWav (folder.file ("played.wav"), withSilenceAppended (input, fromRenderer.numFrames()), error)) << error;

    // -c sets a control port by symbol; drive 0.45 is the port value for the renderer's "45%".
    const auto run = runProcess ({ lv2apply, "-i", folder.file ("played.wav"), "-o", folder.file ("lv2apply.wav"),
                                   "-c", "drive", "0.45", "-c", "oversampling", choice.at (factor), pluginfacts::lv2Uri },
                                 120.0, lv2Path());
    ASSERT_TRUE (run.succeeded()) << "lv2apply " << run.describe();

    Audio fromLv2apply;
    ASSERT_TRUE (readWav (folder.file ("lv2apply.wav"), fromLv2apply, error)) << error;
    const auto difference = compareAudio (fromRenderer, fromLv2apply);
    EXPECT_TRUE (difference.identical) << difference.summary;
}

// Three factors give cases named "At1x", "At4x" and "At16x".
INSTANTIATE_TEST_SUITE_P (Factors, Lv2Apply, testing::Values ("1x", "4x", "16x"),
                          [] (const testing::TestParamInfo<const char*>& testCase) { return std::string ("At") + testCase.param; });
} // namespace
