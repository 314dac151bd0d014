// A command that fails, or is stopped, never destroys a file: run on the built renderer.

#include "FrameworkCompatibility.h"
#include "OutputFiles.h"
#include "RenderFixture.h"
#include "support/FolderSnapshot.h"
#include "support/ToolProcess.h"

#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace
{
// Gives each test a one-second mono take, a logs folder beside the test folder, and helpers that
// run the built renderer as a separate process.
class RenderSafeOutput : public rendertest::RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        take = file ("take.wav");
        // The logs sit outside folder, so writing them never changes the snapshot a test compares
        // before and after each run.
        logs = folder.getSiblingFile (folder.getFileName() + "-logs");
        ASSERT_TRUE (logs.createDirectory());

        // A take of a second, whose render is far larger than the file size limit below.
        juce::AudioBuffer<float> audio (1, 48000);
        // A sine of 48000 samples at amplitude 0.4; written as 32-bit float at 48000 Hz, that is
        // 192000 bytes of samples.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.4f * std::sin (0.031f * (float) i));
        write (take, audio, 48000.0);
    }

    void TearDown() override
    {
        logs.deleteRecursively();
        RenderFixture::TearDown();
    }

    // One log path per case name, handed to runTool or ToolProcess.
    std::string log (const juce::String& name) const { return logs.getChildFile (name + ".log").getFullPathName().toStdString(); }

    static std::vector<std::string> renderer (const juce::StringArray& arguments)
    {
        // The built renderer comes first, then each argument as a word of its own, with no shell
        // in between.
        std::vector<std::string> command { VESK_RENDER_EXECUTABLE };
        for (const auto& argument : arguments)
            command.push_back (argument.toStdString());
        return command;
    }

    // Tests compare a snapshot taken before a run with one taken after, to check that the run left
    // the test folder as it was.
    testsupport::FolderSnapshot snapshot() const { return testsupport::FolderSnapshot::of (folder.getFullPathName().toStdString()); }

    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    juce::File take, logs;
};

// Replaces any existing file at link with a symbolic link to target; returns false when the link
// cannot be made.
bool linksWork (const juce::File& target, const juce::File& link)
{
    return target.createSymbolicLink (link, true);
}
} // namespace

TEST_F (RenderSafeOutput, anOutputThatIsAnInputOrAnotherOutputIsRefusedBeforeAnyWork)
{
    ASSERT_TRUE (file ("earlier.wav").replaceWithText ("an earlier render"));
    ASSERT_TRUE (file ("sub").createDirectory());
    ASSERT_TRUE (linksWork (take, file ("link.wav")));
    ASSERT_TRUE (file ("s.state").replaceWithText ("a state block"));
    // A named pipe, so the last case names an output that exists but is not a regular file.
    ASSERT_EQ (::mkfifo (path ("pipe.wav").toRawUTF8(), 0644), 0);

    // Each case gives the exit status, and a piece of the message, that the renderer must produce
    // when it refuses the command.
    struct
    {
        const char* name;
        juce::StringArray arguments;
        int status;
        const char* message;
    } const cases[] = {
        { "output is the input", { "--in", path ("take.wav"), "--out", path ("take.wav") }, 1, "is also an input of this command: to replace it, add --in-place" },
        { "in another letter case", { "--in", path ("take.wav"), "--out", path ("TAKE.WAV") }, 1, "is also an input" },
        { "input through a link", { "--in", path ("link.wav"), "--out", path ("take.wav") }, 1, "is also an input" },
        { "output through a link", { "--in", path ("take.wav"), "--out", path ("link.wav") }, 1, "is also an input" },
        { "output through ..", { "--in", path ("take.wav"), "--out", folder.getFullPathName() + "/sub/../take.wav" }, 1, "is also an input" },
        { "state over the state read", { "--state", path ("s.state"), "--out", path ("new.wav"), "--save-state", path ("s.state") }, 1, "is also an input" },
        { "two outputs, one path", { "--in", path ("take.wav"), "--out", path ("earlier.wav"), "--save-state", path ("earlier.wav") }, 2, "--out and --save-state name the same file" },
        { "two outputs, one name on FAT", { "--in", path ("take.wav"), "--out", path ("earlier.wav"), "--save-state", path ("Earlier.WAV") }, 1, "name the same file" },
        { "state where nothing can be created", { "--in", path ("take.wav"), "--out", path ("earlier.wav"), "--save-state", "/proc/x.state" }, 1, "cannot write \"/proc/x.state\"" },
        { "the reported case", { "--in", path ("take.wav"), "--out", path ("take.wav"), "--in-place", "--save-state", "/proc/x.state" }, 1, "cannot write \"/proc/x.state\"" },
        { "a pipe, not a file", { "--in", path ("take.wav"), "--out", path ("pipe.wav") }, 1, "not a regular file" },
    };

    // One snapshot serves every case: each refusal must leave the folder exactly as it was, so no
    // case can leave behind anything that would affect the next.
    const auto before = snapshot();
    for (const auto& c : cases)
    {
        const auto run = testsupport::runTool (renderer (c.arguments), log (c.name));
        // The process must end by exiting, not by a signal.
        EXPECT_TRUE (run.ending.exited) << c.name;
        EXPECT_EQ (run.ending.status, c.status) << c.name << ": " << run.output;
        // The message is looked for as a substring of everything the process printed, so a case
        // can give only part of it.
        EXPECT_NE (run.output.find (c.message), std::string::npos) << c.name << ": " << run.output;
        EXPECT_EQ (snapshot(), before) << c.name;
    }
}

TEST_F (RenderSafeOutput, inPlaceReplacesTheInputOnlyWithTheFinishedRender)
{
    // What the take renders to, from a copy of it.
    ASSERT_TRUE (take.copyFileTo (file ("copy.wav")));
    // The expected render comes from an in-process run on a copy, because the in-place run below
    // overwrites take.wav itself.
    ASSERT_EQ (run ({ "--in", path ("copy.wav"), "--out", path ("expected.wav"), "--preset", "3" }).status, 0);
    // Gives the take a distinct mode, 0640, so the check below can tell whether the replaced file
    // kept it.
    ASSERT_EQ (::chmod (take.getFullPathName().toRawUTF8(), 0640), 0);

    auto result = testsupport::runTool (renderer ({ "--in", path ("take.wav"), "--out", path ("take.wav"), "--in-place", "--preset", "3" }), log ("in-place"));
    ASSERT_EQ (result.ending.status, 0) << result.output;
    EXPECT_TRUE (take.hasIdenticalContentTo (file ("expected.wav")));
    struct stat info {};
    ASSERT_EQ (::stat (take.getFullPathName().toRawUTF8(), &info), 0);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type
    // bits of st_mode.
    EXPECT_EQ (info.st_mode & 07777, 0640u) << "the replaced file keeps its permissions";

    // Through a link the file it leads to is replaced, and the link stays a link.
    ASSERT_TRUE (file ("copy.wav").copyFileTo (take));
    ASSERT_TRUE (linksWork (take, file ("link.wav")));
    // The link is both input and output; with --in-place the render must land in take.wav, the
    // file the link points to.
    result = testsupport::runTool (renderer ({ "--in", path ("link.wav"), "--out", path ("link.wav"), "--in-place", "--preset", "3" }), log ("link"));
    ASSERT_EQ (result.ending.status, 0) << result.output;
    EXPECT_TRUE (file ("link.wav").isSymbolicLink());
    EXPECT_TRUE (take.hasIdenticalContentTo (file ("expected.wav")));

    juce::StringArray names;
    // Only the folder's direct children are listed, files and folders alike, so any temporary file
    // left here would add a name.
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (child.getFileName());
    // Sorted case-sensitively, so the list can be compared with one fixed string.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "copy.wav,expected.wav,link.wav,take.wav") << "no temporary file is left";
}

TEST_F (RenderSafeOutput, aWriteThatFailsAfterTheRenderLeavesEveryFileAsItWas)
{
    // The disk refuses the render: a file size limit far below it, with its signal ignored
    // so that writes fail as they do on a full drive.
    ASSERT_TRUE (file ("s.state").replaceWithText ("the state saved yesterday"));
    ASSERT_TRUE (file ("earlier.wav").replaceWithText ("an earlier render"));

    struct
    {
        const char* name;
        juce::StringArray arguments;
    } const cases[] = {
        { "in place, with a state", { "--in", path ("take.wav"), "--out", path ("take.wav"), "--in-place", "--save-state", path ("s.state") } },
        { "over an earlier render", { "--in", path ("take.wav"), "--out", path ("earlier.wav") } },
        { "a new file", { "--in", path ("take.wav"), "--out", path ("new.wav"), "--save-state", path ("new.state") } },
    };

    const auto before = snapshot();
    for (const auto& c : cases)
    {
        // trap '' XFSZ makes the shell ignore the signal sent when a file grows past the limit.
        // The renderer inherits that through exec, so its writes fail with an error instead of
        // killing it. ulimit -f 40 caps files at 40 blocks, far below the take's 192000 bytes of
        // samples. exec lets the renderer replace the shell, so its exit status is the one seen.
        std::string command = "trap '' XFSZ; ulimit -f 40; exec";
        for (const auto& argument : renderer (c.arguments))
            command += " '" + argument + "'";
        const auto run = testsupport::runTool ({ "/bin/sh", "-c", command }, log (c.name));
        EXPECT_TRUE (run.ending.exited) << c.name;
        // Status 1 and a "cannot write" message show that the failure was reported; the snapshot
        // check then shows that the take, the state and the earlier render are untouched and no
        // partial file stayed.
        EXPECT_EQ (run.ending.status, 1) << c.name << ": " << run.output;
        EXPECT_NE (run.output.find ("cannot write"), std::string::npos) << c.name << ": " << run.output;
        EXPECT_EQ (snapshot(), before) << c.name;
    }
}

TEST_F (RenderSafeOutput, anInterruptedRenderLeavesEveryFileAsItWas)
{
    ASSERT_TRUE (file ("earlier.wav").replaceWithText ("an earlier render"));
    ASSERT_TRUE (file ("s.state").replaceWithText ("the state saved yesterday"));
    // Does not exist yet: the batch case has to create it, and deeper inside it.
    const auto fresh = file ("fresh");
    // Sixty seconds of stereo at 48000 Hz, 2880000 frames, with the second channel at twice the
    // first channel's frequency.
    juce::AudioBuffer<float> minute (2, 60 * 48000);
    for (int i = 0; i < minute.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            minute.setSample (ch, i, 0.3f * std::sin (0.013f * (float) (i * (ch + 1))));
    write (file ("minute.wav"), minute, 48000.0);

    // Renders of many seconds: the signal comes long before the end.
    const juce::StringArray slow { "--set", "oversampling=16x", "--block", "16" };
    struct
    {
        const char* name;
        juce::StringArray arguments;
        juce::File appearsWhenChecked; // the signal is sent once this exists
    } const cases[] = {
        { "single render", { "--rate", "192000", "--out", path ("earlier.wav"), "--save-state", path ("s.state") }, {} },
        { "batch into new folders", { "--in", path ("minute.wav"), "--out-dir", fresh.getChildFile ("deeper").getFullPathName() }, fresh },
    };

    const auto before = snapshot();
    // Each case runs once with SIGTERM and once with SIGINT, and every run must leave the folder
    // as the first snapshot found it, so fresh must be gone again afterwards.
    for (const int signalNumber : { SIGTERM, SIGINT })
        for (const auto& c : cases)
        {
            // The signal number in the name keeps the logs of a case's two runs apart.
            const auto name = juce::String (c.name) + " " + juce::String (signalNumber);
            auto arguments = c.arguments;
            arguments.addArray (slow);
            testsupport::ToolProcess process (renderer (arguments), log (name));
            ASSERT_TRUE (process.started());

            // Runs only for a case with a file to wait for: it polls every 5 ms, for at most 60000
            // ms, until the batch has created fresh. The single render has an empty File and skips
            // the loop.
            for (int waited = 0; c.appearsWhenChecked != juce::File() && ! c.appearsWhenChecked.exists() && waited < 60000; waited += 5)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            // Another half second, so the render is well under way rather than still starting up.
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
            // Stops the test if the render has already ended, since a signal sent then would prove
            // nothing.
            ASSERT_TRUE (process.isRunning()) << name << ": finished before the signal";
            process.sendSignal (signalNumber);

            const auto ending = process.wait (60.0);
            // The process must end through the signal itself, with that signal's number, not by
            // exiting with a status.
            EXPECT_FALSE (ending.exited) << name;
            EXPECT_EQ (ending.signalNumber, signalNumber) << name << ": " << testsupport::readWholeFile (log (name));
            EXPECT_EQ (snapshot(), before) << name;
        }
}

TEST_F (RenderSafeOutput, aBatchRunTwiceRendersTheTakesAgainAndNotItsOwnOutputs)
{
    // The take moves into a folder of its own, which serves as both the input and the output
    // folder of the batch.
    const auto takes = file ("takes");
    ASSERT_TRUE (takes.createDirectory());
    ASSERT_TRUE (take.moveFileTo (takes.getChildFile ("take.wav")));
    // A leftover of a render killed outright, which holds a whole WAV file by then.
    ASSERT_TRUE (takes.getChildFile ("take.wav").copyFileTo (takes.getChildFile (".take-q84d.wav.1234abcd.vesk-partial")));
    EXPECT_TRUE (tools::isTemporaryFileName (".take-q84d.wav.1234abcd.vesk-partial"));

    // Input and output folder are the same, so the second round finds the first round's output
    // beside the take.
    const juce::StringArray batch { "--in", takes.getFullPathName(), "--out-dir", takes.getFullPathName() };
    for (int round = 1; round <= 2; ++round)
    {
        const auto result = testsupport::runTool (renderer (batch), log ("round " + juce::String (round)));
        ASSERT_EQ (result.ending.status, 0) << result.output;
        juce::StringArray names;
        for (const auto& child : takes.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (child.getFileName());
        names.sort (false);
        // After either round the folder holds exactly the leftover, the take and one render of the
        // take: the leftover is never rendered, and in round two take-q84d.wav is not taken as an
        // input.
        EXPECT_EQ (names.joinIntoString (","), ".take-q84d.wav.1234abcd.vesk-partial,take-q84d.wav,take.wav") << "round " << round;
    }
}
