/*
 * Runs each entry of a table of writers, one for the presets file and one for the size file,
 * against set-ups built with POSIX calls: a link into a sibling Synced folder, a fresh temporary
 * home under a chosen umask, and a link whose target does not exist yet. Two helpers report
 * whether a path is itself a link and what permission bits it ends up with. Each case clears the
 * temporary home first, so no file from an earlier case is present.
 */
#include "PersistenceTestSupport.h"
#include "persistence/DurableFile.h"
#include "persistence/EditorSize.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// The presets file and the size file are replaced the way the tools replace their outputs: a
// link the user made (to keep the file in a synced folder) stays a link and its file gets the
// new content, and the file keeps its permissions.

using namespace persistencetest;

namespace
{
using DurableWrite = PersistenceTest;

// Uses lstat, which does not follow a link, so it reports on the path itself; a path that does not
// exist makes lstat fail and counts as not a link.
bool isLink (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

// Uses stat, which follows links, so for a link it yields the mode of the file the link leads to.
mode_t modeOf (const juce::File& file)
{
    struct stat info {};
    // A failed stat is recorded as a test failure but still returns the zeroed mode, so the
    // caller's own comparison fails too.
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so the result compares directly with values such as 0640.
    return info.st_mode & 07777;
}

// The two files and how each is rewritten.
struct Writer
{
    const char* name;
    const char* contentBefore;
    juce::File (*file)();
    void (*rewrite)();
    const char* contentAfter;
};

// contentBefore seeds the linked file, and contentAfter only has to appear somewhere in the
// rewritten text: "1200" comes from writing 1200 x 640.
const Writer writers[] = {
    { "presets file", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<USER_PRESETS/>\n", presetsFile,
      [] {
          VeskSchematicPluginAudioProcessor processor;
          EXPECT_TRUE (processor.storeUserPreset ("Through The Link").wasOk());
      },
      "Through The Link" },
    { "size file", "{\"width\": 1000, \"height\": 600}", sizeFile, [] { EXPECT_TRUE (editorSize::writeSizeFile (sizeFile(), 1200, 640)); }, "1200" },
};
} // namespace

TEST_F (DurableWrite, aLinkStaysALinkAndItsFileKeepsItsPermissions)
{
    struct
    {
        const char* name;
        bool relative;
        mode_t mode;
    } const cases[] = {
        { "absolute link, private file", false, 0600 },
        { "relative link, group-readable file", true, 0640 },
        { "absolute link, read-only file", false, 0444 },
    };

    for (const auto& writer : writers)
        for (const auto& c : cases)
        {
            const auto name = juce::String (writer.name) + ", " + c.name;
            testsupport::clearTemporaryHome();
            // The target keeps the real file's name but sits in Synced, beside the documents
            // folder.
            const auto synced = documentsFolder().getSiblingFile ("Synced").getChildFile (writer.file().getFileName());
            writeBytes (synced, writer.contentBefore);
            // chmod runs after writing, so the mode is exact whatever the umask.
            ASSERT_EQ (::chmod (synced.getFullPathName().toRawUTF8(), c.mode), 0);
            ASSERT_TRUE (writer.file().getParentDirectory().createDirectory().wasOk());
            // A relative target is taken from the link's own folder, because symlink resolves
            // relative targets against the folder that holds the link.
            const auto target = c.relative ? synced.getRelativePathFrom (writer.file().getParentDirectory()) : synced.getFullPathName();
            ASSERT_EQ (::symlink (target.toRawUTF8(), writer.file().getFullPathName().toRawUTF8()), 0) << name << ": " << std::strerror (errno);

            writer.rewrite();

            EXPECT_TRUE (isLink (writer.file())) << name;
            EXPECT_TRUE (synced.loadFileAsString().contains (writer.contentAfter)) << name;
            EXPECT_EQ (modeOf (synced), c.mode) << name;
            // A single entry in Synced shows that no temporary file was left beside the target.
            EXPECT_EQ (synced.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << name;
        }
}

TEST_F (DurableWrite, aNewFileGetsTheUsualPermissions)
{
    // With umask 027, a file created with the usual 0666 ends up 0640; the old mask is put back
    // after the loop.
    const auto mask = ::umask (027);
    for (const auto& writer : writers)
    {
        testsupport::clearTemporaryHome();
        writer.rewrite();
        EXPECT_EQ (modeOf (writer.file()), 0640u) << writer.name;
        EXPECT_FALSE (isLink (writer.file())) << writer.name;
    }
    ::umask (mask);
}

TEST_F (DurableWrite, aLinkThatLeadsNowhereYetGetsItsFileCreated)
{
    // Only the folder of this target is created; the file itself is not.
    const auto synced = documentsFolder().getSiblingFile ("Synced").getChildFile ("later.json");
    ASSERT_TRUE (synced.getParentDirectory().createDirectory().wasOk());
    const auto link = documentsFolder().getChildFile ("link.json");
    ASSERT_TRUE (documentsFolder().createDirectory().wasOk());
    ASSERT_EQ (::symlink (synced.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    // The write has to go through the dangling link and create the file it points to.
    EXPECT_TRUE (durableFile::replaceWithText (link, "{}").wasOk());

    EXPECT_TRUE (isLink (link));
    EXPECT_EQ (synced.loadFileAsString(), "{}");
}
