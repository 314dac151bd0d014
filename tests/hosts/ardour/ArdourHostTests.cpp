// Ardour, headless: its Lua session tool with the "None (Dummy)" audio backend inserts the
// built VST3 and LV2 after a test signal generator, applies a program and parameter settings,
// saves the session, reopens it, and exports the track with and without the plug-in. The
// reopened plug-in must hold what was saved, and the export must equal the offline renderer's
// output for the same settings and the exported input.
//
// Two Ardours run the same scenarios: 7.3, Debian 12's ardour on this machine, and 8.12,
// Debian 13's, inside a Debian 13 root that scripts/ardour8-host-tests.sh prepares and names
// in VESK_ARDOUR8_ROOT. The root's Ardour runs through run-in-root.sh with this test's
// folders bound at the same paths; the renderer and the comparisons stay out here.
//
// A reopened session must also open clean: a small library preloaded into Ardour
// (SessionProbe.cpp) says when and by what the session was marked modified.
//
// Everything runs under a throw-away HOME: Ardour's configuration, its plug-in caches, the
// bundles and the sessions.

#include "common/BuiltArtefacts.h"
#include "common/PluginFacts.h"
#include "common/Renderer.h"
#include "common/StateBlocks.h"
#include "common/Subprocess.h"
#include "common/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace hosttest;

namespace
{
const std::string sourceFolder = VESK_ARDOUR_TEST_SOURCE_DIR;
const std::string sessionProbe = VESK_ARDOUR_SESSION_PROBE;

// Samples at 48 kHz: two seconds of the generator's programme.
constexpr int exportFrames = 96000;

// Ardour plays silence through the plug-in from the moment the session opens until the
// export starts, so the plug-in meets the programme settled; the renderer is given this much
// silence first to settle the same way (the mix moves to the program's value over 50 ms).
constexpr int settlingFrames = 9600;

// Ardour 7.3's export now and then crashes inside Ardour, with or without a plug-in, and
// for either format: on this two-core machine about one attempt in three crashed during or
// after its export (double free, or a segmentation fault after "export-done"). Six attempts
// per phase keep a whole CI run's chance of an Ardour-only failure well below 1%.
constexpr int exportAttempts = 6;

// "Tape Kiss", program 7, with the lamp drive turned up to 50 % afterwards: the plain values
// of the factory table (output stored 9.98 dB below what the user sees), in parameter order.
constexpr std::array<float, 11> editedTapeKiss { -0.5f, 0.5f, 0.5f, -0.1f, 0.3f, 0.28f, 0.4f, 0.78f, -0.5f - 9.98f, 3.0f, 1.0f };
constexpr int driveIndex = 1;

// The same played at 4x (choice 2 of 1x, 2x, 4x, 8x, 16x).
constexpr int oversamplingIndex = 9;
constexpr std::array<float, 11> editedTapeKissAt4x { -0.5f, 0.5f, 0.5f, -0.1f, 0.3f, 0.28f, 0.4f, 0.78f, -0.5f - 9.98f, 2.0f, 1.0f };

// A user preset holding that and "When rendering: 16x" in the plug-in's state.
const std::string renderAt16xPreset = "Render At 16x";

float normalised (int index, float plain)
{
    const auto& parameter = pluginfacts::parameters[(size_t) index];
    return (plain - parameter.minimum) / (parameter.maximum - parameter.minimum);
}

// What the session script does before saving.
struct Scenario
{
    std::string settings;         // "index=value,..." applied after the program, in the format's units
    bool sameCycle = false;       // the settings follow the program within one process cycle
    std::string automation;       // "Touch": every control armed before saving
    std::string preset;           // a user preset's label, loaded after the settings; none: the program stays
};

struct Format
{
    std::string name;       // "VST3" or "LV2"
    std::string pluginId;   // what Ardour knows the plug-in by
    std::string bundle;
    std::string installFolder;
    bool normalisedValues;  // the VST3 carries 0..1; the LV2's ports carry what the user sees

    // A plain value (the output trim stored 9.98 dB below what the user sees) as this format
    // carries it to Ardour.
    float hostValue (int index, float plain) const
    {
        if (normalisedValues)
            return normalised (index, plain);
        return std::string (pluginfacts::parameters[(size_t) index].id) == "output" ? plain + 9.98f : plain;
    }
};

// One Ardour: where its programs are, and how they are started.
struct Ardour
{
    std::string name;           // "Ardour7", "Ardour8"
    std::string luaTool;        // the Lua session tool
    std::string libraries;      // its library folder, which also holds the VST3 scanner
    std::string configFolder;   // under HOME
    std::string rootVariable;   // empty: this machine's; else the variable naming the root it runs in

    std::string vst3Scanner() const { return libraries + "/ardour-vst3-scanner"; }
};

bool copyInto (const std::string& source, const std::string& folder, std::string& error)
{
    const auto result = runProcess ({ findOnPath ("mkdir"), "-p", folder }, 30);
    const auto copy = runProcess ({ findOnPath ("cp"), "-r", source, folder + "/" }, 60);

    if (result.succeeded() && copy.succeeded())
        return true;

    error = "could not copy " + source + " to " + folder + ": " + copy.describe();
    return false;
}

// The "vesk: WHAT INDEX VALUE" lines a run printed, by index; the last line of an index counts.
std::map<int, float> reportedParameters (const std::string& output, const std::string& what = "parameter")
{
    std::map<int, float> values;
    std::istringstream lines (output);
    const auto pattern = "vesk: " + what + " %d %f";

    for (std::string line; std::getline (lines, line);)
    {
        int index = 0;
        float value = 0.0f;

        if (std::sscanf (line.c_str(), pattern.c_str(), &index, &value) == 2)
            values[index] = value;
    }

    return values;
}

// What the preloaded probe said when the session closed.
struct ProbeReport
{
    bool found = false;
    int modified = 0;
    long pluginStateChanges = 0, hostPropertySets = 0;
};

ProbeReport closingReport (const std::string& output)
{
    ProbeReport report;
    const auto at = output.rfind ("vesk-probe: closing");

    if (at != std::string::npos)
        report.found = std::sscanf (output.c_str() + at, "vesk-probe: closing modified=%d plugin-state-changes=%ld host-property-sets=%ld",
                                    &report.modified, &report.pluginStateChanges, &report.hostPropertySets) == 3;

    return report;
}

// The "vesk: control NAME VALUE STATE EVENTS" lines of a run.
struct ControlLine
{
    std::string name;
    float value = 0.0f;
    int automationState = 0, events = 0;
};

std::vector<ControlLine> reportedControls (const std::string& output)
{
    std::vector<ControlLine> controls;
    std::istringstream lines (output);

    for (std::string line; std::getline (lines, line);)
    {
        char name[512] = {};
        ControlLine control;

        if (std::sscanf (line.c_str(), "vesk: control %511s %f %d %d", name, &control.value, &control.automationState, &control.events) == 4)
        {
            control.name = name;
            controls.push_back (control);
        }
    }

    return controls;
}

// A .vstpreset as the format's SDK writes one, little-endian: the header with the class ID in
// hex, the component's state as its only chunk, then the chunk list the header points at.
std::vector<uint8_t> vstPreset (const std::string& classId, const std::vector<uint8_t>& componentState)
{
    std::vector<uint8_t> file;
    const auto put = [&file] (const std::string& bytes) { file.insert (file.end(), bytes.begin(), bytes.end()); };
    const auto putInt = [&file] (uint64_t value, size_t bytes)
    {
        for (size_t i = 0; i < bytes; ++i)
            file.push_back ((uint8_t) (value >> (8 * i)));
    };

    put ("VST3");
    putInt (1, 4);
    put (classId);
    const auto listOffsetAt = file.size();
    putInt (0, 8);

    const auto stateOffset = file.size();
    file.insert (file.end(), componentState.begin(), componentState.end());

    const auto listOffset = file.size();
    put ("List");
    putInt (1, 4);
    put ("Comp");
    putInt (stateOffset, 8);
    putInt (componentState.size(), 8);

    for (size_t i = 0; i < 8; ++i)
        file[listOffsetAt + i] = (uint8_t) ((uint64_t) listOffset >> (8 * i));
    return file;
}

std::string base64 (const std::vector<uint8_t>& bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;

    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const auto left = bytes.size() - i;
        const uint32_t group = (uint32_t) bytes[i] << 16 | (left > 1 ? (uint32_t) bytes[i + 1] << 8 : 0u) | (left > 2 ? (uint32_t) bytes[i + 2] : 0u);
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += left > 1 ? digits[(group >> 6) & 63] : '=';
        text += left > 2 ? digits[group & 63] : '=';
    }

    return text;
}

bool writeFile (const std::string& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary);
    out << text;
    return out.good();
}

std::string lastLines (const std::string& text, int count)
{
    auto start = text.size();

    for (int found = 0; start > 0 && found <= count; --start)
        if (text[start - 1] == '\n')
            ++found;

    return text.substr (start);
}

class ArdourSession : public testing::Test
{
protected:
    // Which Ardour and which format; set by the parameterised fixture before SetUp.
    virtual const Ardour& ardour() const = 0;

    void SetUp() override
    {
        if (! ardour().rootVariable.empty())
        {
            const char* folder = std::getenv (ardour().rootVariable.c_str());
            root = folder != nullptr ? folder : "";
            ASSERT_FALSE (root.empty()) << ardour().name << " runs in a Debian 13 root named by " << ardour().rootVariable
                                        << ": scripts/ardour8-host-tests.sh prepares it and runs these tests";
            ASSERT_EQ (access ((root + "/usr/bin/" + ardour().luaTool).c_str(), X_OK), 0) << ardour().luaTool << " is missing in the root " << root;
            ASSERT_EQ (access ((root + ardour().vst3Scanner()).c_str(), X_OK), 0) << ardour().vst3Scanner() << " is missing in the root " << root;
            runner = findOnPath ("bash");
            luaSession = "/usr/bin/" + ardour().luaTool;
        }
        else
        {
            luaSession = findOnPath (ardour().luaTool);
            ASSERT_FALSE (luaSession.empty()) << "Ardour's Lua session tool (" << ardour().luaTool << ") is not installed: install Debian's ardour (scripts/install-deps.sh)";
            ASSERT_EQ (access (ardour().vst3Scanner().c_str(), X_OK), 0) << ardour().vst3Scanner() << " is missing";
        }

        std::string error;
        ASSERT_TRUE (copyInto (sourceFolder + "/test-signal.lua", home.file (ardour().configFolder + "/scripts"), error)) << error;
        ASSERT_TRUE (copyInto (sourceFolder + "/float-wav.preset", home.file (ardour().configFolder + "/export"), error)) << error;
    }

    // Runs one of Ardour's programs with environment added: here, or inside the root, where
    // the environment travels as arguments so that nothing else of this process goes in.
    ProcessResult runArdour (const std::vector<std::string>& command, double timeoutSeconds, const std::vector<std::string>& environment) const
    {
        if (root.empty())
            return runProcess (command, timeoutSeconds, environment);

        std::vector<std::string> inRoot { runner, sourceFolder + "/run-in-root.sh", root };
        for (const auto& folder : { home.path(), work.path(), sourceFolder, std::filesystem::path (sessionProbe).parent_path().string() })
            inRoot.insert (inRoot.end(), { "--bind", folder });
        inRoot.push_back ("--");
        inRoot.insert (inRoot.end(), environment.begin(), environment.end());
        inRoot.insert (inRoot.end(), command.begin(), command.end());
        auto result = runProcess (inRoot, timeoutSeconds);

        // Ardour 8.12's session tool now and then aborts in its own teardown, after the script
        // has finished ("vesk: done") and with or without a session or plug-in: a thread of
        // Ardour's is cancelled inside a catch-all. Everything the test reads exists by then.
        // That one abort counts as the end it follows, and is said in the log.
        const std::string done = "vesk: done\n", exitFault = "FATAL: exception not rethrown\n";
        const auto doneAt = result.output.rfind (done);
        const auto tail = doneAt == std::string::npos ? std::string() : result.output.substr (doneAt + done.size());

        if (result.signal == SIGABRT && doneAt != std::string::npos && tail == exitFault)
        {
            std::cout << "[ ardour   ] " << ardour().name << " aborted on its way out after the script had finished (\"" << exitFault.substr (0, exitFault.size() - 1)
                      << "\"); counted as a clean end" << std::endl;
            result.signal = 0;
            result.exitCode = 0;
        }

        return result;
    }

    std::vector<std::string> environment (const std::string& phase, const Format& format, const Scenario& scenario, bool exports) const
    {
        return { "HOME=" + home.path(),
                 "LV2_PATH=" + home.file (".lv2"),
                 "LD_PRELOAD=" + sessionProbe,
                 "VESK_PHASE=" + phase,
                 "VESK_FORMAT=" + format.name,
                 "VESK_PLUGIN=" + format.pluginId,
                 "VESK_SESSION=" + work.file ("session"),
                 "VESK_EXPORT=" + (exports ? work.file ("export") : std::string()),
                 "VESK_FRAMES=" + std::to_string (exportFrames),
                 "VESK_SET=" + scenario.settings,
                 "VESK_SAME_CYCLE=" + std::string (scenario.sameCycle ? "1" : "0"),
                 "VESK_AUTOMATION=" + scenario.automation,
                 "VESK_PRESET=" + scenario.preset };
    }

    // One phase of the session script. A crash of Ardour once its export has started is
    // retried, a bounded number of times and each time said in the log; any other failure
    // (a script assertion, a crash before the export, a hang) fails at once.
    ProcessResult runPhase (const std::string& phase, const Format& format, const Scenario& scenario = {}, bool exports = false)
    {
        ProcessResult result;

        for (int attempt = 1; attempt <= exportAttempts; ++attempt)
        {
            runProcess ({ findOnPath ("rm"), "-rf", work.file ("export") }, 30);
            result = runArdour ({ luaSession, sourceFolder + "/session.lua" }, 300, environment (phase, format, scenario, exports));

            const auto crashedInExport = result.started && ! result.timedOut && result.signal != 0
                                      && result.output.find ("vesk: export-start") != std::string::npos;

            if (result.succeeded() || ! crashedInExport || attempt == exportAttempts)
                break;

            std::cout << "[ ardour   ] Ardour crashed during or after its export (" << result.describe() << "), attempt "
                      << attempt << " of " << exportAttempts << "; running the " << phase << " phase again. Its last words:\n"
                      << lastLines (result.output, 8) << std::endl;
        }

        // VESK_ARDOUR_SHOW=1 shows what each phase reported, for a look at the figures.
        if (const char* show = std::getenv ("VESK_ARDOUR_SHOW"); show != nullptr && std::string (show) == "1")
        {
            std::istringstream lines (result.output);
            for (std::string line; std::getline (lines, line);)
                if (line.rfind ("vesk", 0) == 0)
                    std::cout << "[ " << phase << " ] " << line << "\n";
            std::cout << std::flush;
        }

        return result;
    }

    void installBundle (const Format& format)
    {
        std::string error;
        ASSERT_TRUE (copyInto (format.bundle, home.file (format.installFolder), error)) << error;

        if (format.name == "VST3")
        {
            // A first start sets up Ardour's plug-in caches; the VST3 is then indexed with
            // Ardour's own scanner, which the Lua session tool does not run by itself.
            const auto firstStart = runArdour ({ luaSession, sourceFolder + "/session.lua" }, 120, environment ("none", format, {}, false));
            ASSERT_TRUE (firstStart.succeeded()) << firstStart.describe() << "\n" << firstStart.output;

            const auto installed = home.file (format.installFolder + "/" + pluginfacts::name + ".vst3");

            // Ardour keeps a scan only while the bundle is older than its cache file, by whole
            // seconds: a copy made in the same second as the scan made the session miss the
            // plug-in now and then. The copy is dated a minute back.
            namespace fs = std::filesystem;
            const auto aMinuteAgo = fs::file_time_type::clock::now() - std::chrono::minutes (1);
            fs::last_write_time (installed, aMinuteAgo);
            for (const auto& entry : fs::recursive_directory_iterator (installed))
                fs::last_write_time (entry.path(), aMinuteAgo);
            const auto scan = runArdour ({ ardour().vst3Scanner(), "-f", "-q", installed }, 120,
                                         { "HOME=" + home.path(), "LD_LIBRARY_PATH=" + ardour().libraries });
            ASSERT_TRUE (scan.succeeded()) << "Ardour's VST3 scanner refused the bundle: " << scan.describe() << "\n" << scan.output;
        }
    }

    // The renderer's state for edited Tape Kiss at 4x with "When rendering" at 16x.
    void saveRenderAt16xState (std::vector<uint8_t>& block)
    {
        std::string error;
        ASSERT_TRUE (saveRendererState ({ { "drive", "50%" }, { "oversampling", "4x" } }, { "--preset", "Tape Kiss", "--render-oversampling", "16x" },
                                        work.path(), block, error))
            << error;
    }

    // An LV2 user preset labelled renderAt16xPreset holding the block, where Ardour's LV2_PATH
    // finds it.
    void installLv2Preset (const Format& format, const std::vector<uint8_t>& block)
    {
        const auto folder = home.file (".lv2/render-at-16x.preset.lv2");
        std::filesystem::create_directories (folder);
        const auto& uri = format.pluginId;
        ASSERT_TRUE (writeFile (folder + "/manifest.ttl",
                                "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                "<preset.ttl> a pset:Preset ; lv2:appliesTo <" + uri + "> ; rdfs:seeAlso <preset.ttl> .\n"));
        ASSERT_TRUE (writeFile (folder + "/preset.ttl",
                                lv2StateFile ("preset.ttl", uri, block)
                                + "<preset.ttl> <http://www.w3.org/2000/01/rdf-schema#label> \"" + renderAt16xPreset + "\" .\n"));
    }

    // The saved session's VST3 state replaced by the block, as Ardour keeps it: the base64 of a
    // .vstpreset stream in the plug-in's <chunk>.
    void replaceSessionVst3State (const Format& format, const std::vector<uint8_t>& block)
    {
        const auto path = work.file ("session/vesk.ardour");
        std::vector<uint8_t> bytes;
        ASSERT_TRUE (readBytes (path, bytes)) << "no session file " << path;
        std::string session (bytes.begin(), bytes.end());

        const std::string open = "<chunk>", close = "</chunk>";
        const auto from = session.find (open);
        ASSERT_NE (from, std::string::npos) << "the saved session holds no plug-in chunk:\n" << session;
        ASSERT_EQ (session.find (open, from + 1), std::string::npos) << "more than one chunk in the session";
        const auto to = session.find (close, from);
        ASSERT_NE (to, std::string::npos);

        const auto preset = vstPreset (format.pluginId, block);
        session.replace (from + open.size(), to - from - open.size(), base64 (preset));
        ASSERT_TRUE (writeFile (path, session));
    }

    // Creates and saves the session, then reopens it; the reopened run is returned in
    // reopened, and the track exported when exports is set.
    // beforeReopen, when given, runs on the saved session before it is reopened.
    void saveAndReopen (const Format& format, const Scenario& scenario, bool exports, const std::function<void()>& beforeReopen = {})
    {
        installBundle (format);
        if (HasFatalFailure())
            return;

        created = runPhase ("create", format, scenario);
        ASSERT_TRUE (created.succeeded() && created.output.find ("vesk: saved") != std::string::npos)
            << created.describe() << "\n" << created.output;

        if (beforeReopen)
        {
            beforeReopen();
            if (HasFatalFailure())
                return;
        }

        reopened = runPhase ("reopen", format, scenario, exports);
        ASSERT_TRUE (reopened.succeeded() && reopened.output.find ("vesk: done") != std::string::npos)
            << reopened.describe() << "\n" << reopened.output;
        const auto label = scenario.preset.empty() ? std::string ("Tape Kiss") : scenario.preset;
        EXPECT_NE (reopened.output.find ("vesk: reopened " + label), std::string::npos) << "the host's program name";
        ASSERT_TRUE (closingReport (reopened.output).found) << "the session probe was not loaded into Ardour:\n" << reopened.output;
    }

    // On insert, Ardour shows every parameter at the plug-in's default.
    void expectDefaultsOnInsert (const Format& format)
    {
        const auto values = reportedParameters (created.output, "default");
        ASSERT_EQ (values.size(), pluginfacts::parameters.size()) << created.output;

        for (int i = 0; i < (int) values.size(); ++i)
            EXPECT_NEAR (values.at (i), format.hostValue (i, pluginfacts::parameters[(size_t) i].defaultValue), 1.0e-5f)
                << pluginfacts::parameters[(size_t) i].id << " on insert";
    }

    // Tape Kiss with drive at 50 % (or these plain values), before saving and after reopening.
    void expectEditedTapeKiss (const Format& format, const std::array<float, 11>& plainValues = editedTapeKiss)
    {
        for (const auto* run : { &created, &reopened })
        {
            const auto values = reportedParameters (run->output);
            ASSERT_EQ (values.size(), plainValues.size()) << run->output;

            for (int i = 0; i < (int) plainValues.size(); ++i)
                EXPECT_NEAR (values.at (i), format.hostValue (i, plainValues[(size_t) i]), 1.0e-5f)
                    << pluginfacts::parameters[(size_t) i].id << (run == &reopened ? " after reopening" : " before saving");
        }
    }

    // Nothing marked the session modified while it opened and ran.
    void expectOpenedUnmodified()
    {
        const auto modifiedAt = reopened.output.find ("vesk-probe: modified");
        const auto checkedAt = reopened.output.find ("vesk: reopened");
        EXPECT_FALSE (modifiedAt < checkedAt) << "the session was marked modified while it opened:\n" << reopened.output.substr (modifiedAt, 200);
    }

    // Opened unmodified, and no control of the plug-in holds automation.
    void expectOpenedClean()
    {
        expectOpenedUnmodified();

        const auto controls = reportedControls (reopened.output);
        EXPECT_FALSE (controls.empty()) << reopened.output;

        for (const auto& control : controls)
            EXPECT_TRUE (control.automationState == 0 && control.events == 0)
                << control.name << " holds automation: state " << control.automationState << ", " << control.events << " events";
    }

    // The track's export holds the plug-in's output stream as it left the plug-in: the
    // generator sits on the same track before it, so Ardour's latency compensation does not
    // move the programme against the plug-in, and the reported latency stays in the stream,
    // as in the renderer's raw stream.
    void compareWithRenderer (const RenderRequest& request, const RenderRequest* unlike = nullptr)
    {
        Audio input, processed;
        std::string error;
        ASSERT_TRUE (readWav (work.file ("export/input/export.wav"), input, error)) << error;
        ASSERT_TRUE (readWav (work.file ("export/processed/export.wav"), processed, error)) << error;
        ASSERT_EQ (input.numFrames(), exportFrames);
        ASSERT_EQ (processed.numFrames(), exportFrames);

        Audio settledInput = input;
        for (auto& channel : settledInput.channels)
            channel.insert (channel.begin(), settlingFrames, 0.0f);

        const auto referenceInput = work.file ("reference-input.wav");
        ASSERT_TRUE (writeWav (referenceInput, settledInput, error)) << error;

        // The renderer's stream for the same span as the export.
        const auto renderedSpan = [&] (const RenderRequest& settings, const std::string& name, Audio& span)
        {
            Audio rendered;
            ASSERT_TRUE (renderReference (settings, referenceInput, work.file (name), rendered, error)) << error;
            ASSERT_GE (rendered.numFrames(), settlingFrames + exportFrames);

            span = processed;
            for (int c = 0; c < span.numChannels(); ++c)
                std::copy_n (rendered.channels[(size_t) c].begin() + settlingFrames, exportFrames, span.channels[(size_t) c].begin());
        };

        Audio expected;
        renderedSpan (request, "reference.wav", expected);
        if (HasFatalFailure())
            return;

        const auto difference = compareAudio (expected, processed);
        EXPECT_TRUE (difference.identical) << difference.summary << " (largest " << difference.largestDifference << ")";

        // Otherwise the comparison above could not tell the two apart.
        if (unlike != nullptr)
        {
            Audio other;
            renderedSpan (*unlike, "other.wav", other);
            if (! HasFatalFailure())
            {
                EXPECT_FALSE (compareAudio (other, processed).identical) << "the export is the same at both settings";
            }
        }
    }

    TemporaryFolder home, work;
    std::string luaSession, root, runner;
    ProcessResult created, reopened;
};

Ardour ardour7()
{
    return { "Ardour7", "ardour7-lua", "/usr/lib/ardour7", ".config/ardour7", {} };
}

Ardour ardour8()
{
    return { "Ardour8", "ardour8-lua", "/usr/lib/ardour8", ".config/ardour8", "VESK_ARDOUR8_ROOT" };
}

Format vst3()
{
    return { "VST3", "ABCDEF019182FAEB5665736B56713834", vst3Bundle(), ".vst3", true };
}

Format lv2()
{
    return { "LV2", pluginfacts::lv2Uri, lv2Bundle(), ".lv2", false };
}

std::string driveAtHalf (const Format& format)
{
    return std::to_string (driveIndex) + "=" + std::to_string (format.hostValue (driveIndex, editedTapeKiss[driveIndex]));
}

struct HostAndFormat
{
    Ardour ardour;
    Format format;
};

// The format only: the instantiation names the Ardour, and Ardour 7's test names stay as they were.
void PrintTo (const HostAndFormat& host, std::ostream* os) { *os << host.format.name; }

RenderRequest editedTapeKissReference()
{
    RenderRequest reference;
    reference.preset = "Tape Kiss";
    reference.settings = { { "drive", "50%" } };
    return reference;
}
} // namespace

class ArdourSessionPerFormat : public ArdourSession, public testing::WithParamInterface<HostAndFormat>
{
protected:
    const Ardour& ardour() const override { return GetParam().ardour; }
    const Format& format() const { return GetParam().format; }
};

TEST_P (ArdourSessionPerFormat, ShowsTheDefaultsReopensCleanWithTheProgramAndTheEditAndExportsAsTheRendererRenders)
{
    saveAndReopen (format(), { driveAtHalf (format()), false, {}, {} }, true);
    if (HasFatalFailure())
        return;

    expectDefaultsOnInsert (format());
    expectEditedTapeKiss (format());
    expectOpenedClean();
    compareWithRenderer (editedTapeKissReference());
}

// The host sends the program and the edit for one process cycle, program first: the edit wins.
TEST_P (ArdourSessionPerFormat, KeepsAnEditSentInTheSameCycleAsTheProgram)
{
    saveAndReopen (format(), { driveAtHalf (format()), true, {}, {} }, false);
    if (HasFatalFailure())
        return;

    expectEditedTapeKiss (format());
    expectOpenedClean();
}

// Every control armed in Touch keeps the plug-in's values (the host writes what it shows into
// the automation), the session keeps them, and it reopens unmodified and sounds as saved.
TEST_P (ArdourSessionPerFormat, TouchOnEveryControlKeepsTheValuesAndReopensUnmodified)
{
    saveAndReopen (format(), { driveAtHalf (format()), false, "Touch", {} }, true);
    if (HasFatalFailure())
        return;

    // Each of the eleven parameters (the VST3 also has the wrapper's bypass) is in Touch.
    const auto controls = reportedControls (reopened.output);
    for (const auto& parameter : pluginfacts::parameters)
    {
        auto name = std::string (parameter.name);
        std::replace (name.begin(), name.end(), ' ', '_');
        const auto found = std::find_if (controls.begin(), controls.end(), [&] (const ControlLine& c) { return c.name == name; });
        ASSERT_NE (found, controls.end()) << "no control " << name << ":\n" << reopened.output;
        EXPECT_EQ (found->automationState, 2) << name << " is not in Touch after reopening";
    }

    expectEditedTapeKiss (format());
    expectOpenedUnmodified();
    compareWithRenderer (editedTapeKissReference());
}

// The session plays at 4x and its plug-in's state says "When rendering: 16x". Ardour free-wheels
// its engine for an export, and then sets the LV2's lv2:freeWheeling port and hands the VST3
// kOffline in every process call: the export is the renderer's at 16x.
// The LV2 gets the state as the user would, from a preset. The VST3's is written into the saved
// session instead: Ardour 7.3 holds the plug-in's process lock while it loads a VST3 preset, and
// the controller's restart request on that state then waits on the same lock for ever.
TEST_P (ArdourSessionPerFormat, ExportsAtTheRenderFactorTheSessionsStateAsksFor)
{
    std::vector<uint8_t> block;
    saveRenderAt16xState (block);
    if (HasFatalFailure())
        return;

    const bool isVst3 = format().name == "VST3";
    if (! isVst3)
    {
        installLv2Preset (format(), block);
        if (HasFatalFailure())
            return;
    }

    const auto at4x = driveAtHalf (format()) + "," + std::to_string (oversamplingIndex) + "="
                    + std::to_string (format().hostValue (oversamplingIndex, editedTapeKissAt4x[oversamplingIndex]));
    saveAndReopen (format(), { at4x, false, {}, isVst3 ? std::string() : renderAt16xPreset }, true,
                   [&] { if (isVst3) replaceSessionVst3State (format(), block); });
    if (HasFatalFailure())
        return;

    if (! isVst3)
    {
        EXPECT_NE (created.output.find ("vesk: preset-loaded " + renderAt16xPreset), std::string::npos) << created.output;
    }
    expectEditedTapeKiss (format(), editedTapeKissAt4x);
    expectOpenedClean();

    auto atRender = editedTapeKissReference(), atPlayback = editedTapeKissReference();
    atRender.settings.emplace_back ("oversampling", "16x");
    atPlayback.settings.emplace_back ("oversampling", "4x");
    compareWithRenderer (atRender, &atPlayback);
}

// Ardour 7's instances keep their names from before Ardour 8 joined; Ardour 8's run only from
// scripts/ardour8-host-tests.sh, which hands them the root.
INSTANTIATE_TEST_SUITE_P (Formats, ArdourSessionPerFormat, testing::Values (HostAndFormat { ardour7(), vst3() }, HostAndFormat { ardour7(), lv2() }),
                          [] (const testing::TestParamInfo<HostAndFormat>& testCase) { return testCase.param.format.name; });
INSTANTIATE_TEST_SUITE_P (Ardour8, ArdourSessionPerFormat, testing::Values (HostAndFormat { ardour8(), vst3() }, HostAndFormat { ardour8(), lv2() }),
                          [] (const testing::TestParamInfo<HostAndFormat>& testCase) { return testCase.param.format.name; });
