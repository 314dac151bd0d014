#pragma once

#include <JuceHeader.h>

#include <sys/types.h>

// Telling whether two paths name one file: through a link, through "..", or through a name
// in another letter case, which is the same name on the FAT and exFAT drives users carry
// their recordings on.
namespace tools
{
struct FileIdentity
{
    juce::File resolved;     // links followed, as far as they lead
    juce::String foldedName; // the resolved path case-folded (persistence/NameFolding)
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;

    // The same file on disk (both exist).
    bool isSameFileAs (const FileIdentity& other) const;

    // The same file, or the same name apart from letter case.
    bool collidesWith (const FileIdentity& other) const;
};

FileIdentity identify (const juce::File& file);
} // namespace tools
