#include "PersistenceTestSupport.h"
#include "persistence/DurableFile.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

using namespace persistencetest;

// The presets file is shared by every program and instance of the user, and must outlive a
// power cut: these tests run real second programs (the preset writer) beside the test.
namespace
{
juce::File lockFile() { return presetsFile().getSiblingFile (".User Presets.xml.lock"); }

std::vector<juce::String> namesOnDisk()
{
    VeskSchematicPluginAudioProcessor reader;
    std::vector<juce::String> names;
    for (const auto& preset : reader.userPresets)
        names.push_back (preset.name);
    return names;
}

class Writer
{
public:
    explicit Writer (const juce::StringArray& arguments)
    {
        juce::StringArray command { VESK_PRESET_WRITER };
        command.addArray (arguments);
        started = process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    }

    ~Writer() { process.kill(); }

    // Waits for the first line the writer prints.
    juce::String firstLine()
    {
        juce::String line;
        char c = 0;
        while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    // The exit code, or -1 when it did not finish within the time; output holds what it printed.
    int finish (juce::String& output)
    {
        if (! started || ! process.waitForProcessToFinish (300000))
            return -1;
        output = process.readAllProcessOutput();
        return (int) process.getExitCode();
    }

private:
    juce::ChildProcess process;
    bool started = false;
};

// What a writer printed: nothing, or only refusals because the file was busy, each kept.
void expectOnlyBusyRefusals (const juce::String& output)
{
    for (const auto& line : juce::StringArray::fromLines (output.trim()))
    {
        if (line.isNotEmpty())
        {
            EXPECT_TRUE (line.startsWith ("refused ") && line.contains ("Another program is changing the user presets file")) << line;
        }
    }
}

using PresetFileSharing = PersistenceTest;
} // namespace

// However slow the machine: a store may be refused while the other program holds the file
// (reported, and kept to be written later), but no preset is lost and each program's stay in
// the order it stored them.
TEST_F (PresetFileSharing, twoProgramsStoringAtOnceLoseNoPreset)
{
    constexpr int perProgram = 100;
    Writer left ({ "store", juce::String (perProgram), "Left" });
    Writer right ({ "store", juce::String (perProgram), "Right" });

    for (auto* writer : { &left, &right })
    {
        juce::String output;
        EXPECT_EQ (writer->finish (output), 0) << output;
        expectOnlyBusyRefusals (output);
    }

    VeskSchematicPluginAudioProcessor reader;
    ASSERT_EQ (reader.userPresets.size(), 2u * perProgram);

    // Each program's presets in the order it stored them, each with its own drive setting.
    std::map<juce::String, std::vector<float>> drivesByProgram;
    for (const auto& preset : reader.userPresets)
    {
        const auto program = preset.name.upToFirstOccurrenceOf (" ", false, false);
        const auto number = preset.name.fromFirstOccurrenceOf (" ", false, false).getIntValue();
        EXPECT_EQ (number, (int) drivesByProgram[program].size()) << preset.name;
        EXPECT_EQ (preset.values.size(), 11u) << preset.name;
        drivesByProgram[program].push_back (preset.values.at ("drive"));
    }

    ASSERT_EQ (drivesByProgram.size(), 2u);
    for (const auto& [program, drives] : drivesByProgram)
        for (size_t i = 0; i < drives.size(); ++i)
            EXPECT_NEAR (drives[i], (float) (i + 1) / 1000.0f, 1.0e-6f) << program << " " << i;
}

TEST_F (PresetFileSharing, instancesStoringOnThreadsOfOneProgramLoseNoPreset)
{
    // Instances in one host share the process, where the inter-process lock alone keeps no
    // one apart.
    constexpr int instances = 4, perInstance = 25;
    std::vector<std::unique_ptr<VeskSchematicPluginAudioProcessor>> processors;
    for (int i = 0; i < instances; ++i)
        processors.push_back (std::make_unique<VeskSchematicPluginAudioProcessor>());

    // A store the busy file refuses must say so and keep the preset in that instance's list.
    std::vector<std::thread> threads;
    std::atomic<int> lost { 0 }, unexplained { 0 };
    for (int i = 0; i < instances; ++i)
        threads.emplace_back ([&, i]
                              {
                                  auto& processor = *processors[(size_t) i];
                                  for (int n = 0; n < perInstance; ++n)
                                  {
                                      const auto name = "I" + juce::String (i) + " " + juce::String (n);
                                      const auto result = processor.storeUserPreset (name);
                                      if (result.wasOk())
                                          continue;
                                      if (! result.getErrorMessage().contains ("Another program is changing the user presets file"))
                                          ++unexplained;
                                      if (std::none_of (processor.userPresets.begin(), processor.userPresets.end(),
                                                        [&name] (const UserPreset& preset) { return preset.name == name; }))
                                          ++lost;
                                  }
                                  while (processor.hasUnsavedUserPresetChanges())
                                      processor.saveUnsavedUserPresetChanges();
                              });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (lost.load(), 0);
    EXPECT_EQ (unexplained.load(), 0);
    const auto names = namesOnDisk();
    EXPECT_EQ (std::set<juce::String> (names.begin(), names.end()).size(), (size_t) (instances * perInstance));
}

TEST_F (PresetFileSharing, writersCreatingTheFoldersAtTheSameMomentAllSucceed)
{
    // Writers reaching a fresh documents folder at once (two programs storing their first
    // preset): whichever makes a level first, the others must not take that for a failure.
    for (int round = 0; round < 20; ++round)
    {
        const auto folder = productFolder().getChildFile ("round " + juce::String (round)).getChildFile ("a").getChildFile ("b");
        std::atomic<bool> go { false };
        std::atomic<int> failures { 0 };
        std::vector<std::thread> writers;
        for (int i = 0; i < 8; ++i)
            writers.emplace_back ([&]
            {
                while (! go)
                    std::this_thread::yield();
                if (! durableFile::createFolder (folder))
                    ++failures;
            });
        go = true;
        for (auto& writer : writers)
            writer.join();

        EXPECT_EQ (failures.load(), 0) << "round " << round;
        EXPECT_TRUE (folder.isDirectory()) << "round " << round;
    }
}

TEST_F (PresetFileSharing, aProgramHoldingTheFileMakesChangesFailVisiblyAndKeepsThem)
{
    const auto previousText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<USER_PRESETS><PRESET name=\"Kept\"><PARAM id=\"input\" value=\"1.0\"/></PRESET>"
                              "<PRESET name=\"Doomed\"><PARAM id=\"input\" value=\"2.0\"/></PRESET></USER_PRESETS>\n";
    writeBytes (presetsFile(), previousText);
    VeskSchematicPluginAudioProcessor processor;

    {
        // The other program takes the framework's lock on the file beside the presets file.
        const auto release = juce::File (testsupport::temporaryHome()).getChildFile ("release");
        Writer holder ({ "hold-lock", lockFile().getFullPathName(), release.getFullPathName() });
        ASSERT_EQ (holder.firstLine(), "locked");

        const auto stored = processor.storeUserPreset ("Waiting");
        EXPECT_TRUE (stored.failed());
        EXPECT_TRUE (stored.getErrorMessage().contains ("Another program")) << stored.getErrorMessage();
        EXPECT_TRUE (processor.deleteUserPreset (1).failed());

        // Nothing written; the list and the display show the changes.
        EXPECT_EQ (readBytes (presetsFile()), previousText);
        EXPECT_EQ (namesOnDisk(), (std::vector<juce::String> { "Kept", "Doomed" }));
        ASSERT_EQ (processor.userPresets.size(), 2u);
        EXPECT_EQ (processor.userPresets[1].name, "Waiting");
        EXPECT_EQ (processor.currentUserPresetName, "Waiting");

        release.create();
        juce::String output;
        EXPECT_EQ (holder.finish (output), 0) << output;
    }

    // Meanwhile another instance added a preset; the next change writes the waiting ones too.
    VeskSchematicPluginAudioProcessor other;
    ASSERT_TRUE (other.storeUserPreset ("Elsewhere").wasOk());

    EXPECT_TRUE (processor.storeUserPreset ("After").wasOk());
    EXPECT_EQ (namesOnDisk(), (std::vector<juce::String> { "Kept", "Elsewhere", "Waiting", "After" }));
    EXPECT_EQ (processor.userPresets.size(), 4u);
}

TEST_F (PresetFileSharing, aChangeTheBusyFileRefusedIsWrittenWhenTheInstanceCloses)
{
    {
        VeskSchematicPluginAudioProcessor processor;
        const auto release = juce::File (testsupport::temporaryHome()).getChildFile ("release");
        Writer holder ({ "hold-lock", lockFile().getFullPathName(), release.getFullPathName() });
        ASSERT_EQ (holder.firstLine(), "locked");
        EXPECT_TRUE (processor.storeUserPreset ("Refused").failed());
        EXPECT_TRUE (processor.hasUnsavedUserPresetChanges());

        release.create();
        juce::String output;
        EXPECT_EQ (holder.finish (output), 0) << output;
    }
    EXPECT_EQ (namesOnDisk(), (std::vector<juce::String> { "Refused" }));
}

TEST_F (PresetFileSharing, aFolderThatCannotHoldTheLockFailsVisibly)
{
    // The product folder is a file: neither the lock nor the presets can be written.
    writeBytes (productFolder(), "not a folder");
    VeskSchematicPluginAudioProcessor processor;

    const auto stored = processor.storeUserPreset ("Nowhere");
    EXPECT_TRUE (stored.failed());
    EXPECT_TRUE (stored.getErrorMessage().contains (presetsFile().getParentDirectory().getFullPathName())) << stored.getErrorMessage();
    ASSERT_EQ (processor.userPresets.size(), 1u);
    EXPECT_EQ (processor.userPresets[0].name, "Nowhere");
    EXPECT_EQ (readBytes (productFolder()), "not a folder");
}

TEST_F (PresetFileSharing, filesReachTheDiskBeforeTheyReplaceTheOldOnes)
{
    // The system calls of a writer, as strace sees them: the temporary file is flushed before
    // it is renamed over the target, and the folder is flushed after the rename. Without the
    // first, a power cut can leave an empty file; without the second, the old one.
    ASSERT_EQ (std::system ("strace -o /dev/null true"), 0) << "strace is needed (scripts/install-deps.sh installs it)";

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        juce::File target;
    };

    const Case cases[] = {
        { "a preset store", { "store", "1", "Durable" }, presetsFile() },
        { "the editor size", { "size", "1200", "600" }, sizeFile() },
    };

    for (const auto& c : cases)
    {
        testsupport::clearTemporaryHome();

        for (const bool replacing : { false, true })
        {
            const auto log = juce::File (testsupport::temporaryHome()).getChildFile ("strace.log");
            // A sanitizer build's leak check cannot run under a tracer.
            const auto command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -o '" + log.getFullPathName() + "' -e trace=openat,fsync,fdatasync,rename,renameat,renameat2,close '"
                               + juce::String (VESK_PRESET_WRITER) + "' " + c.arguments.joinIntoString (" ");
            ASSERT_EQ (std::system (command.toRawUTF8()), 0) << c.what;
            ASSERT_TRUE (c.target.existsAsFile()) << c.what;

            // pid, call, the quoted paths and the result of each line.
            const std::regex openedFile (R"re(^(?:(\d+) +)?openat\(AT_FDCWD, "([^"]+)", [^)]*\) += (\d+))re");
            const std::regex flushed (R"re(^(?:(\d+) +)?f(?:data)?sync\((\d+)\) += 0)re");
            const std::regex renamed (R"re(^(?:(\d+) +)?rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]+)", (?:AT_FDCWD, )?"([^"]+)".*\) += 0)re");

            std::map<std::string, std::string> openPaths; // pid:fd -> path
            std::set<std::string> flushedPaths;
            std::string renamedFrom;
            bool temporaryFlushedBeforeRename = false, folderFlushedAfterRename = false;

            std::ifstream in (log.getFullPathName().toStdString());
            for (std::string line; std::getline (in, line);)
            {
                std::smatch m;
                if (std::regex_search (line, m, openedFile))
                    openPaths[m[1].str() + ":" + m[3].str()] = m[2];
                else if (std::regex_search (line, m, flushed))
                {
                    const auto path = openPaths[m[1].str() + ":" + m[2].str()];
                    if (renamedFrom.empty())
                        flushedPaths.insert (path);
                    else if (path == c.target.getParentDirectory().getFullPathName().toStdString())
                        folderFlushedAfterRename = true;
                }
                else if (std::regex_search (line, m, renamed) && m[3] == c.target.getFullPathName().toStdString())
                {
                    renamedFrom = m[2];
                    temporaryFlushedBeforeRename = flushedPaths.count (renamedFrom) > 0;
                }
            }

            EXPECT_FALSE (renamedFrom.empty()) << c.what << ": no rename over the target";
            EXPECT_EQ (juce::File (renamedFrom).getParentDirectory(), c.target.getParentDirectory()) << c.what;
            EXPECT_TRUE (temporaryFlushedBeforeRename) << c.what << (replacing ? ", replacing" : ", new");
            EXPECT_TRUE (folderFlushedAfterRename) << c.what << (replacing ? ", replacing" : ", new");
            log.deleteFile();
        }
    }
}
