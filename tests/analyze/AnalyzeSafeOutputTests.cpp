// A measurement that fails, or is stopped, never destroys a file: run on the built analyzer.

#include "support/FolderSnapshot.h"
#include "support/TemporaryHome.h"
#include "support/ToolProcess.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace
{
// Each test gets a root holding "work" and "logs". work is seeded with an old sheet and old
// figures, so any overwrite or removal changes the snapshot. The logs sit outside work, so the
// tool's own logs never change it.
class AnalyzeSafeOutput : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        const auto root = juce::File (testsupport::temporaryHome()).getChildFile ("analyze-safe").getChildFile (test->name());
        root.deleteRecursively();
        folder = root.getChildFile ("work");
        logs = root.getChildFile ("logs");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (logs.createDirectory());
        ASSERT_TRUE (file ("sheet.png").replaceWithText ("yesterday's sheet"));
        ASSERT_TRUE (file ("figures.json").replaceWithText ("{ \"yesterday\": true }"));
    }

    // The parent of folder is the test's root, so this removes the logs as well.
    void TearDown() override { folder.getParentDirectory().deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }
    std::string log (const juce::String& name) const { return logs.getChildFile (name + ".log").getFullPathName().toStdString(); }
    testsupport::FolderSnapshot snapshot() const { return testsupport::FolderSnapshot::of (folder.getFullPathName().toStdString()); }

    // The command line for the built analyzer: the executable's path followed by the arguments.
    static std::vector<std::string> analyzer (const juce::StringArray& arguments)
    {
        std::vector<std::string> command { VESK_ANALYZE_EXECUTABLE };
        for (const auto& argument : arguments)
            command.push_back (argument.toStdString());
        return command;
    }

    juce::File folder, logs;
};
} // namespace

// Every case must exit with status 1, print its message, never reach the measuring step, and leave
// the work folder exactly as the snapshot recorded it.
TEST_F (AnalyzeSafeOutput, anOutputThatIsAnInputOrAnotherOutputIsRefused)
{
    ASSERT_TRUE (file ("s.state").replaceWithText ("a state block"));
    // A named pipe with mode 0644, used as a --json target that exists but is not a regular file.
    ASSERT_EQ (::mkfifo (path ("pipe.json").toRawUTF8(), 0644), 0);

    struct
    {
        const char* name;
        juce::StringArray arguments;
        const char* message;
    } const cases[] = {
        { "figures over the state read", { "--state", path ("s.state"), "--json", path ("s.state") }, "is also an input of this command: choose another file" },
        { "one name on FAT", { "--out", path ("sheet.png"), "--json", path ("SHEET.png") }, "name the same file" },
        { "figures over the atlas index", { "--all-presets", path ("atlas"), "--json", path ("atlas/Index.PNG") }, "name the same file" },
        { "nowhere to create a file", { "--out", "/proc/sheet.png" }, "cannot write \"/proc/sheet.png\"" },
        { "a pipe, not a file", { "--out", path ("sheet.png"), "--json", path ("pipe.json") }, "not a regular file" },
    };

    const auto before = snapshot();
    for (const auto& c : cases)
    {
        // Each case runs the real executable as a separate process, with its output logged under
        // the case's name.
        const auto run = testsupport::runTool (analyzer (c.arguments), log (c.name));
        EXPECT_TRUE (run.ending.exited) << c.name;
        EXPECT_EQ (run.ending.status, 1) << c.name << ": " << run.output;
        EXPECT_NE (run.output.find (c.message), std::string::npos) << c.name << ": " << run.output;
        // No "measuring" in the output shows that the refusal happened before any measurement
        // started.
        EXPECT_EQ (run.output.find ("measuring"), std::string::npos) << c.name << ": refused before measuring";
        EXPECT_EQ (snapshot(), before) << c.name;
    }
}

TEST_F (AnalyzeSafeOutput, aWriteThatFailsAfterMeasuringLeavesEveryFileAsItWas)
{
    // A file size limit far below a sheet, with its signal ignored so that writes fail as
    // they do on a full drive.
    std::string command = "trap '' XFSZ; ulimit -f 16; exec";
    for (const auto& argument : analyzer ({ "--out", path ("sheet.png"), "--json", path ("figures.json"), "--set", "drive=60%" }))
        command += " '" + argument + "'";

    const auto before = snapshot();
    const auto run = testsupport::runTool ({ "/bin/sh", "-c", command }, log ("limited"));
    EXPECT_TRUE (run.ending.exited);
    EXPECT_EQ (run.ending.status, 1) << run.output;
    EXPECT_NE (run.output.find ("cannot write"), std::string::npos) << run.output;
    // Both seeded files must still hold their old contents after the failed write.
    EXPECT_EQ (snapshot(), before);
}

TEST_F (AnalyzeSafeOutput, anInterruptedAtlasLeavesNoSheetAndNoFolder)
{
    const auto logFile = log ("atlas");
    const auto before = snapshot();
    // atlas/new does not exist yet, so the run must create two folders before it writes any sheet.
    testsupport::ToolProcess process (analyzer ({ "--all-presets", path ("atlas/new"), "--json", path ("figures.json") }), logFile);
    ASSERT_TRUE (process.started());

    // Once the second preset is being measured, the first sheet waits in a temporary file.
    for (int waited = 0; testsupport::readWholeFile (logFile).find ("[2/") == std::string::npos && waited < 300000; waited += 10)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_TRUE (process.isRunning()) << testsupport::readWholeFile (logFile);
    EXPECT_NE (before, snapshot()) << "the atlas's folders and first sheet exist";

    process.sendSignal (SIGTERM);
    const auto ending = process.wait (60.0);
    // The process must have ended by SIGTERM rather than by exiting. Even so, the folders it made
    // and the waiting sheet must be gone.
    EXPECT_FALSE (ending.exited);
    EXPECT_EQ (ending.signalNumber, SIGTERM);
    EXPECT_EQ (snapshot(), before);
}
