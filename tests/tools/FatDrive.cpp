/*
 * Builds a 16 MiB FAT image under the temporary HOME and mounts it on a folder beside it, first by
 * loop mount as root, then through fusefat. how records the method used or why none worked. The
 * destructor unmounts with the matching command and removes the folder and image.
 */
#include "FatDrive.h"

#include "support/TemporaryHome.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
    // std::system returns 0 only for exit status 0; all output is discarded.
    bool run (const std::string& command) { return std::system ((command + " >/dev/null 2>&1").c_str()) == 0; }
    // Single quotes make the shell take a path with spaces as one word.
    std::string quoted (const std::string& text) { return "'" + text + "'"; }
} // namespace

FatDrive::FatDrive()
{
    // The counter gives each drive in the process its own names, such as fat-drive-1.img and
    // fat-drive-1.
    static int count = 0;
    const auto base = temporaryHome() + "/fat-drive-" + std::to_string (++count);
    image = base + ".img";
    mountPoint = base;
    ::mkdir (mountPoint.c_str(), 0755);

    if (! run ("truncate -s 16M " + quoted (image) + " && mkfs.vfat " + quoted (image)))
    {
        how = "mkfs.vfat failed (scripts/install-deps.sh installs dosfstools)";
        return;
    }

    // Loop mounting needs root; the uid and gid options give the files to the real user, since FAT
    // stores no owners.
    if (::geteuid() == 0
        && run ("mount -t vfat -o loop,uid=" + std::to_string (::getuid()) + ",gid=" + std::to_string (::getgid()) + " " + quoted (image) + " "
                + quoted (mountPoint)))
    {
        mounted = true;
        how = "vfat, loop device";
        return;
    }

    // Reached when not root or when the loop mount fails.
    if (run ("fusefat -o rw+ " + quoted (image) + " " + quoted (mountPoint)))
    {
        mounted = throughFuse = true;
        how = "fusefat (FUSE): the kernel refused the loop mount of vfat";
        return;
    }

    how = "neither a loop mount of vfat nor fusefat worked (scripts/install-deps.sh installs fusefat)";
}

FatDrive::~FatDrive()
{
    // A FUSE mount is undone with fusermount -u, a kernel mount with umount, before the folder can
    // be removed.
    if (mounted)
        run ((throughFuse ? "fusermount -u " : "umount ") + quoted (mountPoint));
    ::rmdir (mountPoint.c_str());
    ::unlink (image.c_str());
}
} // namespace testsupport
