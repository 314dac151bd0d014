#pragma once

#include <map>
#include <ostream>
#include <string>

namespace testsupport
{
// Everything in a folder and its sub-folders, hidden files included: each file's bytes and
// inode (a file replaced by a copy of itself has another), each link's target.
struct FolderSnapshot
{
    std::map<std::string, std::string> entries; // relative path -> what it is

    static FolderSnapshot of (const std::string& folder);
    bool operator== (const FolderSnapshot& other) const { return entries == other.entries; }
    bool operator!= (const FolderSnapshot& other) const { return entries != other.entries; }
};

// The relative paths, one per line, for failure messages.
std::ostream& operator<< (std::ostream& stream, const FolderSnapshot& snapshot);
} // namespace testsupport
