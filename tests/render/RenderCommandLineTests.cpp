/*
 * Checks the render tool's command line in three ways: parseCommandLine turns a token list into
 * options or an error, helpText must mention every option, and the bash completion script
 * completes from the option list. Parsing tests build tokens with split and check either the
 * resulting options or that the error holds an expected message. The completion fixture gets the
 * script by running runCommandLine with the completion option, then has
 * testsupport::bashCompletions run it against a fresh folder of files.
 */
#include "RenderCommand.h"
#include "RenderOptions.h"
#include "support/BashCompletion.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using render::parseCommandLine;

namespace
{
// The completion script as the tool prints it for the install, in a folder of files to complete.
class RenderCommandLineCompletion : public testing::Test
{
protected:
    // The folder is deleted before it is created so that files left by an interrupted run cannot
    // add candidates to the file completions. The script is captured from the out stream only
    // after the run returned 0.
    void SetUp() override
    {
        folder = juce::File (testsupport::temporaryHome()).getChildFile ("render-completion");
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        std::ostringstream out, err;
        render::Console console { out, err, false };
        ASSERT_EQ (render::runCommandLine ({ tools::bashCompletionOption }, console), 0);
        script = out.str();
    }

    // Removes the folder so the song.wav and sub entries made by a test are not left in the
    // temporary home.
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
    std::string script;
};

// Splits on spaces but keeps double-quoted text as one token, then strips the quotes. For example,
// --preset "Silver Glue" becomes the two tokens --preset and Silver Glue.
juce::StringArray split (const char* commandLine)
{
    auto tokens = juce::StringArray::fromTokens (commandLine, " ", "\"");
    for (auto& token : tokens)
        token = token.unquoted();
    return tokens;
}
} // namespace

TEST (RenderCommandLine, defaultsAndEveryOption)
{
    // A relative --out is resolved against the current working directory. Every other field keeps
    // its default.
    const auto plain = parseCommandLine (split ("--out a.wav"));
    ASSERT_TRUE (plain.ok()) << plain.error;
    EXPECT_EQ (plain.options.output, juce::File::getCurrentWorkingDirectory().getChildFile ("a.wav"));
    EXPECT_TRUE (plain.options.inputs.empty());
    EXPECT_EQ (plain.options.demoRate, 48000.0);
    EXPECT_EQ (plain.options.bits, 32);
    EXPECT_EQ (plain.options.blockSize, 512);
    EXPECT_TRUE (plain.options.compensateLatency);
    EXPECT_FALSE (plain.options.json);

    // Mixes the --opt=value and --opt value forms. The two --set entries are kept in the order
    // given.
    const auto full = parseCommandLine (split ("--in=/tmp/in.aiff --out /tmp/o.wav --bits 24 --block 8192 --preset \"Silver Glue\" "
                                               "--user-preset \"my mix\" --set mix=50% --set output=-3 --state /tmp/s.bin --save-state=/tmp/t.bin "
                                               "--no-latency-compensation --json"));
    ASSERT_TRUE (full.ok()) << full.error;
    const auto& o = full.options;
    EXPECT_EQ (o.inputs, std::vector<juce::File> { juce::File ("/tmp/in.aiff") });
    EXPECT_EQ (o.bits, 24);
    EXPECT_EQ (o.blockSize, 8192);
    EXPECT_EQ (o.preset, "Silver Glue");
    EXPECT_EQ (o.userPreset, "my mix");
    ASSERT_EQ (o.settings.size(), 2u);
    EXPECT_EQ (o.settings[0].id, "mix");
    EXPECT_EQ (o.settings[0].text, "50%");
    EXPECT_EQ (o.settings[1].text, "-3");
    EXPECT_EQ (o.stateFile, juce::File ("/tmp/s.bin"));
    EXPECT_EQ (o.saveStateFile, juce::File ("/tmp/t.bin"));
    EXPECT_FALSE (o.compensateLatency);
    EXPECT_TRUE (o.json);

    EXPECT_EQ (parseCommandLine (split ("--out a.wav --rate 96000")).options.demoRate, 96000.0);
    // 1 is the lowest block size accepted; the refusal cases cover 0 and 8193.
    EXPECT_EQ (parseCommandLine (split ("--out a.wav --block 1")).options.blockSize, 1);
    EXPECT_TRUE (parseCommandLine (split ("--help")).options.showHelp);
    // --list-presets parses without an output file.
    EXPECT_TRUE (parseCommandLine (split ("--list-presets")).ok());

    // In batch mode a relative --in is resolved against the working directory, an absolute one is
    // kept as given, and inputs stay in command-line order.
    const auto batch = parseCommandLine (split ("--in a.wav --out-dir /tmp/renders --in /tmp/takes --jobs 3"));
    ASSERT_TRUE (batch.ok()) << batch.error;
    EXPECT_TRUE (batch.options.isBatch());
    EXPECT_EQ (batch.options.outputFolder, juce::File ("/tmp/renders"));
    EXPECT_EQ (batch.options.inputs, (std::vector<juce::File> { juce::File::getCurrentWorkingDirectory().getChildFile ("a.wav"), juce::File ("/tmp/takes") }));
    EXPECT_EQ (batch.options.jobs, 3);
    // Without --jobs the count stays 0, although an explicit --jobs 0 is refused.
    EXPECT_EQ (parseCommandLine (split ("--out-dir d --in a.wav")).options.jobs, 0);
    EXPECT_TRUE (parseCommandLine (split ("--version")).options.showVersion);
    EXPECT_TRUE (parseCommandLine (split ("--version")).ok()) << "needs no output file";
}

TEST (RenderCommandLine, refusesWhatItCannotUse)
{
    // Each command line must fail to parse. Its error must contain the message rather than equal
    // it, so wording around the message may change.
    struct
    {
        const char* commandLine;
        const char* message;
    } const cases[] = {
        { "--out a.wav --block 0", "--block must be a whole number from 1 to 8192" },
        { "--out a.wav --block 8193", "--block must be a whole number from 1 to 8192" },
        { "--out a.wav --block 12abc", "--block must be a whole number from 1 to 8192" },
        { "--out a.wav --block -5", "--block must be a whole number from 1 to 8192" },
        { "--out a.wav --bits 8", "--bits must be 16, 24 or 32" },
        { "--out a.wav --rate fast", "--rate must be a sample rate" },
        { "--out a.wav --rate 100", "--rate must be a sample rate" },
        { "--out a.wav --in b.wav --rate 44100", "--rate applies to the demo signal only" },
        { "--out a.wav --set mix", "--set needs ID=TEXT" },
        { "--out a.wav --user-preset", "--user-preset needs a user preset name" },
        { "--out a.wav --user-preset=", "--user-preset needs a user preset name" },
        { "--out a.wav --in", "--in needs a file" },
        { "--out a.wav --frobnicate", "unknown option \"--frobnicate\"" },
        { "--out a.wav --json=yes", "--json takes no value" },
        { "--in b.wav", "no output file given" },
        { "--out a.wav --in b.wav --in c.wav", "several --in files need --out-dir DIR" },
        { "--out a.wav --out-dir d --in b.wav", "--out and --out-dir cannot be used together" },
        { "--out-dir d", "--out-dir needs at least one --in FILE or FOLDER" },
        { "--out-dir d --in b.wav --save-state s.state", "--save-state applies to a single render" },
        { "--out a.wav --jobs 2", "--jobs applies to renders with --out-dir" },
        { "--out-dir d --in b.wav --jobs 0", "--jobs must be a whole number from 1 to 256" },
        { "--out-dir d --in b.wav --jobs 257", "--jobs must be a whole number from 1 to 256" },
        { "--out-dir d --in b.wav --jobs two", "--jobs must be a whole number from 1 to 256" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parseCommandLine (split (c.commandLine));
        EXPECT_FALSE (parsed.ok()) << c.commandLine;
        EXPECT_TRUE (parsed.error.contains (c.message)) << c.commandLine << ": " << parsed.error;
    }
}

TEST (RenderCommandLine, helpDocumentsEveryOption)
{
    const auto help = render::helpText();
    for (const auto* option : { "--in", "--out", "--rate", "--bits", "--preset", "--user-preset", "--set", "--block", "--state",
                                "--save-state", "--out-dir", "--jobs", "--no-latency-compensation", "--json", "--list-presets", "--help", "--version" })
        EXPECT_TRUE (help.contains (juce::String (option) + " ")) << option;
    // Every definition's name must appear indented by two spaces and followed by a space. A
    // definition added without a help line therefore fails here.
    for (const auto& definition : render::optionDefinitions())
        EXPECT_TRUE (help.contains ("  " + definition.name + " ")) << definition.name;
}

TEST_F (RenderCommandLineCompletion, bashCompletesFromTheOptionList)
{
    // The sub folder and song.wav are the only entries, so file completions can be checked exactly
    // and folder-only completions must drop song.wav.
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("song.wav").replaceWithText ("x"));

    // The words follow the program name and the last one is being completed. Expected lists are in
    // sorted order. In the --out = s case the = is its own word and file completion still applies.
    // --block and --preset offer nothing.
    struct
    {
        std::vector<std::string> words;
        std::vector<std::string> offered;
    } const cases[] = {
        { { "--bi" }, { "--bits" } },
        { { "--out-d" }, { "--out-dir" } },
        { { "--in-" }, { "--in-place" } },
        { { "--bits", "" }, { "16", "24", "32" } },
        { { "--set", "ov" }, { "oversampling=" } },
        { { "--set", "p" }, { "power=", "presence=" } },
        { { "--in", "s" }, { "song.wav", "sub" } },
        { { "--out", "=", "s" }, { "song.wav", "sub" } },
        { { "--out-dir", "s" }, { "sub" } },
        { { "--block", "" }, {} },
        { { "--preset", "" }, {} },
    };
    for (const auto& c : cases)
    {
        auto words = c.words;
        // Puts the program name first, as bash gives it as word zero, so the script sees the same
        // word positions as on a real command line.
        words.insert (words.begin(), "vesk-q84d-render");
        auto offered = testsupport::bashCompletions (script, words, folder.getFullPathName().toStdString());
        // Sorted because the script's output order is not fixed, and the expected lists are
        // already sorted.
        std::sort (offered.begin(), offered.end());
        EXPECT_EQ (offered, c.offered) << c.words.front() << " " << c.words.back();
    }
}
