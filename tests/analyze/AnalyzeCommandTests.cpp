// The analyzer's command line: the files it writes, and what it does with bad input.

#include "AnalyzeCommand.h"
#include "SheetDrawing.h"
#include "support/BashCompletion.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace
{
// Result of one in-process run. status stays -1 unless runCommandLine returns a value into it, and
// out and err hold everything written to the console's two streams.
struct AnalyzeRun
{
    int status = -1;
    std::string out, err;
};

// Each test gets its own empty folder, named after the test, under the temporary home. Counting
// the children of that folder then shows exactly what a run left behind.
class AnalyzeCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        folder = juce::File (testsupport::temporaryHome()).getChildFile ("analyze").getChildFile (test->name());
        // Delete before creating, so a folder left by an earlier run that stopped early cannot add
        // files to the counts.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Runs the analyzer inside the test process, with a Console bound to two string streams. Tests
    // can then read stdout and stderr without starting a process.
    static AnalyzeRun run (const juce::StringArray& arguments)
    {
        std::ostringstream out, err;
        render::Console console { out, err, false };
        AnalyzeRun result;
        result.status = analyze::runCommandLine (arguments, console);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    juce::File folder;
};
} // namespace

TEST_F (AnalyzeCommand, writesADecodableSheetAndEveryFigureAsJson)
{
    const auto sheet = file ("sheet.png");
    const auto json = file ("figures.json");
    // The title on stderr and in the JSON is built from the preset's name and the --set value,
    // written "mix = 80%".
    const auto result = run ({ "--out", sheet.getFullPathName(), "--json", json.getFullPathName(), "--preset", "Console Push",
                               "--set", "mix=80%" });
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_NE (result.err.find ("Console Push, mix = 80%: aliasing"), std::string::npos) << result.err;

    const auto image = juce::ImageFileFormat::loadFrom (sheet);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), analyze::sheetWidth);
    EXPECT_EQ (image.getHeight(), analyze::sheetHeight);
    EXPECT_EQ (analyze::sheetWidth, 1600); // as the help text says
    EXPECT_EQ (analyze::sheetHeight, 1200);

    const auto document = juce::JSON::parse (json);
    ASSERT_TRUE (document.isObject());
    EXPECT_EQ (document["title"].toString(), "Console Push, mix = 80%");
    EXPECT_EQ (document["tool"].toString(), juce::String ("vesk-q84d-analyze ") + VESK_VERSION);
    EXPECT_EQ (document["parameters"]["mix"].toString(), "80%");
    // Counts of the figures: 3 response curves of 31 points each, 10 harmonic levels, 24 transfer
    // steps, 3 tone bursts and 5 aliasing entries, the last of which (index 4) is the 16x one.
    EXPECT_EQ (document["frequencyResponse"].size(), 3);
    EXPECT_EQ (document["frequencyResponse"][0]["points"].size(), 31);
    EXPECT_EQ (document["harmonics"]["levelsDbfs"].size(), 10);
    EXPECT_EQ (document["transfer"].size(), 24);
    EXPECT_EQ (document["toneBursts"].size(), 3);
    ASSERT_EQ (document["aliasing"].size(), 5);
    EXPECT_EQ (document["aliasing"][4]["oversampling"].toString(), "16x");

    // Nothing but the two files: no temporary file left over.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// Status 1 is for a well-formed command whose values cannot be used: a bad value, an unknown
// parameter or preset, or a folder that does not exist. Status 2 is for a malformed command line.
// In every case the folder must stay empty.
TEST_F (AnalyzeCommand, badInputFailsBeforeMeasuringAndLeavesNoFile)
{
    const auto sheet = file ("sheet.png").getFullPathName();
    struct Case
    {
        juce::StringArray arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        { { "--out", sheet, "--set", "drive=loud" }, 1, "parameter \"drive\" cannot read \"loud\"" },
        { { "--out", sheet, "--set", "volume=3" }, 1, "unknown parameter \"volume\"" },
        { { "--out", sheet, "--preset", "No Such Preset" }, 1, "unknown preset \"No Such Preset\"" },
        { { "--out", file ("missing/sheet.png").getFullPathName() }, 1, "missing" },
        { { "--out", sheet, "--set" }, 2, "--set needs a value" },
        { { "--out", sheet, "--colour", "red" }, 2, "unknown option \"--colour\"" },
        { {}, 2, "nothing to write" },
        { { "--all-presets", folder.getFullPathName(), "--out", sheet }, 2, "leave out --out" },
        { { "--all-presets", folder.getFullPathName(), "--preset", "1" }, 2, "leave out --preset" },
        { { "--out", sheet, "--json", sheet }, 2, "the same file" },
    };
    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        EXPECT_EQ (result.status, c.status) << c.arguments.joinIntoString (" ");
        EXPECT_NE (result.err.find (c.message), std::string::npos) << result.err;
        // The folder is checked after each case, so a stray file is reported against the arguments
        // that made it.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.arguments.joinIntoString (" ");
    }

    // A file where the atlas's folder should be.
    ASSERT_TRUE (file ("taken").replaceWithText ("x"));
    // A plain file stands at the path the atlas would create as its folder.
    const auto result = run ({ "--all-presets", file ("taken").getFullPathName() });
    EXPECT_EQ (result.status, 1);
    EXPECT_NE (result.err.find ("is a file, not a folder"), std::string::npos) << result.err;
}

TEST_F (AnalyzeCommand, helpAndVersionAreCleanForManualPages)
{
    // --version must print exactly one line on stdout and nothing on stderr.
    const auto version = run ({ "--version" });
    EXPECT_EQ (version.status, 0);
    EXPECT_EQ (version.out, std::string ("vesk-q84d-analyze ") + VESK_VERSION + "\n");
    EXPECT_TRUE (version.err.empty());

    const auto help = run ({ "--help" });
    EXPECT_EQ (help.status, 0);
    EXPECT_EQ (help.out.rfind ("Usage: vesk-q84d-analyze ", 0), 0u) << help.out;
    // Each option must start a line with a two-space indent. The loop below does the same for
    // every entry from optionDefinitions, requiring a space after the name.
    for (const auto* option : { "--out", "--json", "--all-presets", "--preset", "--set", "--state", "--version" })
        EXPECT_NE (help.out.find (std::string ("\n  ") + option), std::string::npos) << option;
    for (const auto& definition : analyze::optionDefinitions())
        EXPECT_NE (help.out.find (("\n  " + definition.name + " ").toStdString()), std::string::npos) << definition.name;
}

TEST_F (AnalyzeCommand, bashCompletesFromTheOptionList)
{
    // The printed completion script is run through the test helper, with the test folder as the
    // working directory. The folder "sheets" and the file "settings.state" give file completion
    // two candidates that both start with "s".
    const auto printed = run ({ "--bash-completion" });
    ASSERT_EQ (printed.status, 0);
    ASSERT_TRUE (file ("sheets").createDirectory());
    ASSERT_TRUE (file ("settings.state").replaceWithText ("x"));

    struct
    {
        std::vector<std::string> words;
        std::vector<std::string> offered;
    } const cases[] = {
        { { "--all" }, { "--all-presets" } },
        { { "--set", "dr" }, { "drive=" } },
        { { "--state", "s" }, { "settings.state", "sheets" } },
        { { "--all-presets", "s" }, { "sheets" } },
        { { "--bits" }, {} }, // the renderer's, not the analyzer's
    };
    for (const auto& c : cases)
    {
        auto words = c.words;
        // The program name goes first, as bash passes it in the words of the line.
        words.insert (words.begin(), "vesk-q84d-analyze");
        auto offered = testsupport::bashCompletions (printed.out, words, folder.getFullPathName().toStdString());
        // Sorted, so the comparison does not depend on the order in which the completions come
        // back.
        std::sort (offered.begin(), offered.end());
        EXPECT_EQ (offered, c.offered) << c.words.front();
    }
}

TEST (AnalyzeSheetNames, namesCarryTheProgramNumberAndAPlainName)
{
    // Each name is the program number padded to two digits, then the name in lower case with every
    // run of other characters turned into one hyphen and trimmed at the ends: " Odd / Name! "
    // becomes "odd-name".
    EXPECT_EQ (analyze::sheetFileName (8, "Console Push"), "08-console-push.png");
    EXPECT_EQ (analyze::sheetFileName (27, "LoFi Cinema"), "27-lofi-cinema.png");
    EXPECT_EQ (analyze::sheetFileName (3, " Odd / Name! "), "03-odd-name.png");
}
