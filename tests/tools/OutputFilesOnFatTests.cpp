// On a drive without hard links (FAT and exFAT: USB sticks, SD cards) a command whose later
// output cannot be published still leaves every file as it was: the file an earlier output
// replaced comes back.

#include "FatDrive.h"
#include "OutputFiles.h"
#include "support/FolderSnapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace
{
class OutputFilesOnFat : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! drive.isMounted())
        {
            // In CI every promised check runs: a machine that cannot mount the drive fails.
            if (const char* ci = std::getenv ("CI"); ci != nullptr && std::string (ci) == "true")
                FAIL() << "no FAT drive: " << drive.description();
            GTEST_SKIP() << "no FAT drive: " << drive.description();
        }
        std::cout << "FAT drive: " << drive.description() << std::endl;
        folder = juce::File (drive.folder());
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    testsupport::FolderSnapshot snapshot() const { return testsupport::FolderSnapshot::of (drive.folder()); }

    // The hidden temporary file an output is written to, before it is published.
    juce::File temporaryOf (const juce::String& name) const
    {
        for (const auto& child : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            if (tools::isTemporaryFileName (child.getFileName()) && child.getFileName().startsWith ("." + name + "."))
                return child;
        return {};
    }

    testsupport::FatDrive drive;
    juce::File folder;
};
} // namespace

TEST_F (OutputFilesOnFat, theDriveMakesNoHardLinks)
{
    // What the rest of this suite is about: without this the old file's second name is a link.
    ASSERT_TRUE (file ("a").replaceWithText ("a"));
    EXPECT_FALSE (file ("a").createSymbolicLink (file ("b"), false));
    EXPECT_NE (std::system (("ln '" + file ("a").getFullPathName() + "' '" + file ("c").getFullPathName() + "' 2>/dev/null").toRawUTF8()), 0);
}

TEST_F (OutputFilesOnFat, aRenderAndItsStateReplaceBothFilesAndLeaveNothingElse)
{
    ASSERT_TRUE (file ("take.wav").replaceWithText ("the user's take"));
    ASSERT_TRUE (file ("take.state").replaceWithText ("yesterday's state"));
    {
        tools::OutputFiles outputs;
        outputs.addOutput (file ("take.wav"), "--out");
        outputs.addOutput (file ("take.state"), "--save-state");
        ASSERT_TRUE (outputs.check().wasOk());
        ASSERT_TRUE (outputs.write (file ("take.wav"), tools::OutputFiles::text ("the render")).wasOk());
        ASSERT_TRUE (outputs.write (file ("take.state"), tools::OutputFiles::text ("today's state")).wasOk());
        const auto published = outputs.publish();
        ASSERT_TRUE (published.wasOk()) << published.getErrorMessage();
    }
    EXPECT_EQ (file ("take.wav").loadFileAsString(), "the render");
    EXPECT_EQ (file ("take.state").loadFileAsString(), "today's state");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 2);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << snapshot();
}

TEST_F (OutputFilesOnFat, whenTheSecondOutputCannotBePublishedTheFirstFileComesBack)
{
    // The second output is refused at the very end, after the first has gone in: another
    // program removed its finished temporary file, or put a folder where it goes.
    struct
    {
        const char* name;
        const char* secondOutput;
        bool secondExists;
        bool removeTemporary;
    } const cases[] = {
        { "its temporary file is gone", "take.state", true, true },
        { "a folder is in its place", "new.state", false, false },
    };

    for (const auto& c : cases)
    {
        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            child.deleteRecursively();
        ASSERT_TRUE (file ("take.wav").replaceWithText ("the user's take"));
        if (c.secondExists)
        {
            ASSERT_TRUE (file (c.secondOutput).replaceWithText ("yesterday's state"));
        }

        auto before = snapshot();
        juce::Result published = juce::Result::ok();
        {
            tools::OutputFiles outputs;
            outputs.addOutput (file ("take.wav"), "--out");
            outputs.addOutput (file (c.secondOutput), "--save-state");
            ASSERT_TRUE (outputs.check().wasOk()) << c.name;
            if (! c.removeTemporary)
            {
                ASSERT_TRUE (file (c.secondOutput).createDirectory().wasOk());
                ASSERT_TRUE (file (c.secondOutput).getChildFile ("inside").replaceWithText ("another program's"));
                before = snapshot();
            }
            ASSERT_TRUE (outputs.write (file ("take.wav"), tools::OutputFiles::text ("the render")).wasOk()) << c.name;
            ASSERT_TRUE (outputs.write (file (c.secondOutput), tools::OutputFiles::text ("today's state")).wasOk()) << c.name;
            if (c.removeTemporary)
            {
                ASSERT_TRUE (temporaryOf (c.secondOutput).deleteFile()) << c.name;
            }

            published = outputs.publish();
        }

        EXPECT_TRUE (published.failed()) << c.name;
        EXPECT_TRUE (published.getErrorMessage().contains (c.secondOutput)) << c.name << ": " << published.getErrorMessage();
        EXPECT_EQ (file ("take.wav").loadFileAsString(), "the user's take") << c.name;
        EXPECT_EQ (snapshot(), before) << c.name << "\nbefore:\n" << before << "after:\n" << snapshot();
    }
}
