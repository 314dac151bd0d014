/*
 * Resolves a path to a FileIdentity: the real path with links and ".." followed, that path
 * case-folded and, when the file exists, its device and inode numbers. Two identities collide when
 * they are one existing file or their folded paths are equal, which also catches two
 * not-yet-existing names that differ only in letter case.
 */
#include "FileIdentity.h"

#include "persistence/NameFolding.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace tools
{
namespace
{
    juce::String realPath (const juce::File& file)
    {
        // realpath needs a buffer of PATH_MAX bytes; an empty result means the path could not be
        // resolved, e.g. because the file does not exist.
        char buffer[PATH_MAX];
        if (::realpath (file.getFullPathName().toRawUTF8(), buffer) == nullptr)
            return {};
        return juce::String::fromUTF8 (buffer);
    }
} // namespace

bool FileIdentity::isSameFileAs (const FileIdentity& other) const
{
    // Both must exist: a missing file keeps device and inode at zero, and two missing files would
    // otherwise compare equal.
    return exists && other.exists && device == other.device && inode == other.inode;
}

bool FileIdentity::collidesWith (const FileIdentity& other) const
{
    return isSameFileAs (other) || foldedName == other.foldedName;
}

FileIdentity identify (const juce::File& file)
{
    FileIdentity identity;

    // A file that does not exist yet is named by its folder's real path and its own name.
    auto resolved = realPath (file);
    if (resolved.isEmpty())
    {
        const auto folder = realPath (file.getParentDirectory());
        // When even the folder cannot be resolved, the path is kept as given.
        resolved = folder.isEmpty() ? file.getFullPathName() : juce::File (folder).getChildFile (file.getFileName()).getFullPathName();
    }
    identity.resolved = juce::File (resolved);
    identity.foldedName = vesk::foldCase (resolved);

    struct stat info {};
    // A failed stat leaves `exists` false and device and inode at zero.
    if (::stat (resolved.toRawUTF8(), &info) == 0)
    {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    return identity;
}
} // namespace tools
