/*
 * Walks a folder tree into a map from relative path to description, so two snapshots are equal
 * only when every path, link target, mode, inode and file content matches; printing lists just the
 * paths.
 */
#include "support/FolderSnapshot.h"

#include "support/ToolProcess.h"

#include <filesystem>
#include <sys/stat.h>

namespace testsupport
{
FolderSnapshot FolderSnapshot::of (const std::string& folder)
{
    namespace fs = std::filesystem;
    FolderSnapshot snapshot;
    // A missing folder gives an empty snapshot instead of letting the iterator throw.
    if (! fs::is_directory (folder))
        return snapshot;

    for (const auto& entry : fs::recursive_directory_iterator (folder))
    {
        const auto name = fs::relative (entry.path(), folder).string();
        // symlink_status does not follow the link, so a link is described by its target, never by
        // what it points to.
        const auto status = entry.symlink_status();
        if (fs::is_symlink (status))
            snapshot.entries[name] = "link to " + fs::read_symlink (entry.path()).string();
        else if (fs::is_directory (status))
            snapshot.entries[name] = "folder";
        else if (fs::is_regular_file (status))
        {
            // lstat supplies the inode, so a file replaced by an identical copy still differs; the
            // 07777 mask keeps only permission bits, dropping the file type.
            struct stat info {};
            ::lstat (entry.path().c_str(), &info);
            snapshot.entries[name] = "inode " + std::to_string (info.st_ino) + ", mode " + std::to_string (info.st_mode & 07777) + ": "
                                     + readWholeFile (entry.path().string());
        }
        else
            snapshot.entries[name] = "special file";
    }
    return snapshot;
}

std::ostream& operator<< (std::ostream& stream, const FolderSnapshot& snapshot)
{
    for (const auto& entry : snapshot.entries)
        stream << "\n  " << entry.first << " (" << entry.second.size() << " bytes of description)";
    return stream;
}
} // namespace testsupport
