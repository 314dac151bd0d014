#pragma once

#include "FileIdentity.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// How the tools write files: a command that fails, or is interrupted, leaves every file that
// existed before exactly as it was, and no half-written or temporary file behind.
namespace tools
{
// Whether an output may replace an input: only when the user asked for it by name.
struct InputReplacement
{
    juce::String option; // e.g. "--in-place"; empty when the tool offers none
    bool given = false;
};

class OutputFiles
{
public:
    OutputFiles() = default;
    OutputFiles (const OutputFiles&) = delete;
    OutputFiles& operator= (const OutputFiles&) = delete;

    // Removes every temporary file that was not published, and the folders check() created
    // that are still empty.
    ~OutputFiles();

    // A file the command reads.
    void addInput (const juce::File& file);

    // A file the command writes; `option` names it in messages, e.g. "--out". A link is
    // followed: the file it leads to is replaced, and the link stays.
    void addOutput (const juce::File& target, const juce::String& option);

    // A folder that outputs go into, created by check() when missing.
    void addFolder (const juce::File& folder, const juce::String& option);

    // Before any work: creates the missing folders, and refuses an output whose folder does
    // not exist or where no file can be created (tried with a temporary file, then removed),
    // one that is a folder or a device, two outputs that are one file, and an output that is
    // an input unless the replacement was asked for.
    juce::Result check (const InputReplacement& replacement);
    juce::Result check() { return check (InputReplacement {}); }

    // Writes one output's content into a temporary file beside it and flushes it to disk;
    // the target is not touched yet. Outputs of one command may be written from several
    // threads at once.
    using ContentWriter = std::function<juce::Result (std::unique_ptr<juce::OutputStream>& stream)>;
    juce::Result write (const juce::File& target, const ContentWriter& writeContent);

    // Moves every written output into place, the ones that replace an input last, with
    // interrupts held back. When one cannot be moved, the ones already moved are put back.
    juce::Result publish();

    // The same for one output, e.g. a finished file of a batch.
    juce::Result publish (const juce::File& target);

    static ContentWriter bytes (const juce::MemoryBlock& data);
    static ContentWriter text (const juce::String& content);

private:
    struct Output
    {
        juce::File declared;
        juce::String option;
        FileIdentity identity;
        bool replacesInput = false;
        juce::File temporary; // written and flushed, waiting to be published
        int temporaryEntry = -1;
    };

    juce::Result publish (std::vector<Output*> outputs);
    Output* find (const juce::File& target);

    std::vector<FileIdentity> inputs;
    std::vector<Output> outputs;
    std::vector<std::pair<juce::File, juce::String>> folders;
    std::vector<std::pair<juce::File, int>> createdFolders; // with their interrupt entries
    std::mutex lock;
};

// Whether a file name is one of the tools' temporary files, e.g. a leftover of a power cut.
bool isTemporaryFileName (const juce::String& name);

// File systems limit a name's length in bytes (255 on Linux's and on FAT drives), not in
// characters: a letter of most non-Latin scripts takes two to four bytes in UTF-8.
constexpr size_t longestFileNameBytes = 255;

// The text's longest beginning of at most `maxBytes` bytes in UTF-8, never cutting a character.
juce::String shortenedToBytes (const juce::String& text, size_t maxBytes);
} // namespace tools
