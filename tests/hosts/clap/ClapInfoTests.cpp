// clap-info, CLAP's own command-line inspector, on the built .clap: it creates the plug-in,
// activates it and reports what a CLAP host sees as JSON. Its report must agree with the
// product's published facts and with what our own CLAP host finds.

#include "common/BuiltArtefacts.h"
#include "common/PluginFacts.h"
#include "common/Subprocess.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

namespace
{
using namespace hosttest;

// The documented parameter-ID rule, computed here independently: the framework's 32-bit
// string hash of the parameter's string ID, as clap-info prints it.
std::string expectedIdText (const char* stringId)
{
    // Arithmetic wraps modulo 2^32 as unsigned. For example, "ab" gives 31 × 97 + 98 = 3105,
    // printed as "0xc21".
    uint32_t hash = 0;
    for (const auto* c = stringId; *c != 0; ++c)
        hash = 31u * hash + (uint32_t) (unsigned char) *c;
    char text[16];
    // The hex is lower-case with no leading zeros. Sixteen characters hold "0x", up to eight
    // digits and the terminator.
    std::snprintf (text, sizeof (text), "0x%x", hash);
    return text;
}

// Gathers an array's items into a set, so a comparison ignores order and duplicates. A null or
// missing value gives an empty set.
std::set<std::string> strings (const Json::Value& array)
{
    std::set<std::string> result;
    for (const auto& item : array)
        result.insert (item.asString());
    return result;
}

class ClapInfo : public testing::Test
{
protected:
    // clap-info runs once for the whole suite. A failure is stored in problem rather than asserted
    // here, so every test reports it from its own SetUp.
    static void SetUpTestSuite()
    {
        const auto run = runProcess ({ VESK_CLAP_INFO, clapPlugin() }, 120.0);
        if (! run.succeeded())
        {
            problem = "clap-info " + run.describe();
            return;
        }

        // clap-info writes its JSON to standard output; anything the plug-in logs comes first.
        const auto start = run.output.find ("{\n");
        Json::CharReaderBuilder builder;
        // When no "{\n" is found, the whole output is parsed, and the parse error below then shows
        // all of it.
        std::istringstream stream (start == std::string::npos ? run.output : run.output.substr (start));
        std::string errors;
        if (! Json::parseFromStream (builder, stream, &report, &errors))
            problem = "clap-info's report is not JSON: " + errors + "\n" + run.output;
    }

    void SetUp() override
    {
        // Asserting here stops each test before it reads an empty report or one with a different
        // plug-in count, which keeps index 0 in plugin() meaningful.
        ASSERT_TRUE (problem.empty()) << problem;
        ASSERT_EQ (report["plugin_count"].asInt(), 1);
    }

    static const Json::Value& plugin() { return report["plugins"][0]; }
    // On a const Json::Value a missing key yields a null value. An absent extension therefore
    // reads as 0, false or "" and fails the expectations instead of throwing.
    static const Json::Value& extension (const char* name) { return plugin()["extensions"][name]; }

    static Json::Value report;
    static std::string problem;
};

Json::Value ClapInfo::report;
std::string ClapInfo::problem;

TEST_F (ClapInfo, DescribesTheEffect)
{
    const auto& descriptor = plugin()["descriptor"];
    EXPECT_EQ (descriptor["id"].asString(), "com.veskaudio.q84d");
    EXPECT_EQ (descriptor["name"].asString(), pluginfacts::name);
    EXPECT_EQ (descriptor["vendor"].asString(), "Vesk Audio");
    EXPECT_EQ (descriptor["version"].asString(), "1.0.0");
    EXPECT_EQ (descriptor["description"].asString(), "Optical saturator");
    // The features are compared as sets, so clap-info may list them in any order.
    EXPECT_EQ (strings (descriptor["features"]), (std::set<std::string> { "audio-effect", "distortion", "stereo", "mono" }));
}

TEST_F (ClapInfo, ListsTheElevenParametersWithTheirIdsRangesAndFlags)
{
    const auto& params = extension ("clap.params");
    ASSERT_TRUE (params["implemented"].asBool());
    const auto& info = params["param-info"];
    // The sizes are checked first so that parameters[i] below stays in range. The loop then
    // requires clap-info to list the parameters in pluginfacts' order.
    ASSERT_EQ (info.size(), pluginfacts::parameters.size());

    for (Json::ArrayIndex i = 0; i < info.size(); ++i)
    {
        const auto& expected = pluginfacts::parameters[i];
        const auto& p = info[i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (p["name"].asString(), expected.name);
        EXPECT_EQ (p["id"].asString(), expectedIdText (expected.id));
        EXPECT_NEAR (p["values"]["min"].asDouble(), expected.minimum, 1.0e-6);
        EXPECT_NEAR (p["values"]["max"].asDouble(), expected.maximum, 1.0e-6);
        EXPECT_NEAR (p["values"]["default"].asDouble(), expected.defaultValue, 1.0e-6);
        // A newly created instance has had no parameter changed, so each current value must equal
        // its default.
        EXPECT_NEAR (p["values"]["current"].asDouble(), expected.defaultValue, 1.0e-6);

        const auto flags = strings (p["flags"]);
        // Only oversampling and power count as stepped. Every other parameter must carry "mod" and
        // not "stepped", and all of them must carry "auto".
        const bool continuous = std::string (expected.id) != "oversampling" && std::string (expected.id) != "power";
        EXPECT_TRUE (flags.count ("auto"));
        EXPECT_EQ (flags.count ("mod") == 1, continuous);
        EXPECT_EQ (flags.count ("stepped") == 1, ! continuous);
    }
}

TEST_F (ClapInfo, ShowsStereoPortsNoNotePortsLatencyTailStateAndAnX11Editor)
{
    const auto& ports = extension ("clap.audio-ports");
    ASSERT_EQ (ports["input-port-count"].asInt(), 1);
    ASSERT_EQ (ports["output-port-count"].asInt(), 1);
    for (const auto* side : { "input-ports", "output-ports" })
    {
        EXPECT_EQ (ports[side][0]["channel-count"].asInt(), 2) << side;
        EXPECT_EQ (ports[side][0]["port-type"].asString(), "stereo") << side;
    }

    const auto& notePorts = extension ("clap.note-ports");
    EXPECT_EQ (notePorts["input-port-count"].asInt(), 0);
    EXPECT_EQ (notePorts["output-port-count"].asInt(), 0);

    // Activated with the default 4x factor.
    EXPECT_EQ (extension ("clap.latency")["latency"].asInt(), pluginfacts::latencySamples[2]);
    // The tail is in samples, so its value depends on the rate clap-info activated at. Both 44.1
    // and 48 kHz are accepted. For 0.65 s, lround gives 28665 or 31200.
    const auto tail = extension ("clap.tail")["tail"].asInt();
    EXPECT_TRUE (tail == std::lround (pluginfacts::tailSeconds * 44100.0) || tail == std::lround (pluginfacts::tailSeconds * 48000.0))
        << "a tail of " << tail << " samples is not 0.65 s at 44.1 or 48 kHz";

    // This is only a lower bound on the saved state's size; its content is not checked here.
    EXPECT_GT (extension ("clap.state")["bytes-written"].asInt(), 9);
    // x11 must be among the supported APIs; other APIs may be listed too.
    EXPECT_TRUE (strings (extension ("clap.gui")["api_supported"]).count ("x11"));
}
} // namespace
