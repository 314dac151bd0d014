#pragma once

#include <JuceHeader.h>

#include <memory>

// Replacing a file so that a crash or a power cut at any moment leaves either the old file or
// the new one, never an empty or partly written one: the new content goes into a temporary
// file beside the old one, reaches the disk, and is renamed over it; then the folder is
// flushed so that the rename itself reaches the disk. The presets, the editor size file and
// the tools' outputs all go through here, under one set of rules:
// - a link to the file stays a link, and the file it leads to is replaced (users keep presets
//   in a synced folder through a link);
// - the new file keeps the old one's permissions;
// - every write, flush and close is checked, and calls interrupted by a signal are retried.
namespace durableFile
{
// The file that replacing `target` replaces: links followed to the end, also one that leads
// nowhere yet (the file is then created where it points).
juce::File fileBehindLinks (const juce::File& target);

// Gives a temporary file the permissions of the file it is to replace, when there is one.
// Drives that keep no permissions (FAT) give every file the same, so nothing needs changing.
juce::Result keepPermissions (const juce::File& temporary, const juce::File& replaced);

// Flushes a folder, so a rename in it survives a power cut. File systems that cannot flush a
// folder say so; their rename is as durable as they make it, and that is no failure.
juce::Result flushFolder (const juce::File& folder);

// Writes a temporary file through its own descriptor: every write complete, the first failure
// kept, flush() a flush to the disk. finish() flushes and closes; the file is whole on the
// disk only when it returns ok.
class TemporaryFileStream final : public juce::OutputStream
{
public:
    // Opens an existing (empty) file or creates it, for writing from its start.
    explicit TemporaryFileStream (const juce::File& file);
    ~TemporaryFileStream() override;

    juce::Result getStatus() const { return status; }
    juce::Result finish();

    void flush() override;
    bool write (const void* data, size_t numBytes) override;
    bool setPosition (juce::int64 position) override;
    juce::int64 getPosition() override { return position; }

private:
    void fail (const juce::String& what, int error);

    int descriptor = -1;
    juce::int64 position = 0;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (TemporaryFileStream)
};

// Replaces the file with text (UTF-8, no byte-order mark) under the rules above. The temporary
// file never outlives the call. Fails when anything failed; the previous file is then
// unchanged, except when only the folder's flush failed after the rename (the message says so).
juce::Result replaceWithText (const juce::File& target, const juce::String& text);

// Creates the folder and any missing parents. Another program creating some of them at the
// same moment is no failure (the framework's creation stops at the first folder that came
// into being between its check and its own attempt). False when the folder still cannot be
// made.
bool createFolder (const juce::File& folder);
} // namespace durableFile
