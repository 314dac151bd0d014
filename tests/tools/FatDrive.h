#pragma once

#include <string>

// A real FAT file system for a test: an image made by mkfs.vfat (Debian's dosfstools),
// mounted through the kernel's vfat driver (loop device, as root) or, where the kernel has none
// or refuses, through fusefat (FUSE). Either way the drive makes no hard links or symbolic
// links and keeps no permissions, as on a USB stick or SD card.
namespace testsupport
{
class FatDrive
{
public:
    FatDrive();
    ~FatDrive();

    FatDrive (const FatDrive&) = delete;
    FatDrive& operator= (const FatDrive&) = delete;

    bool isMounted() const { return mounted; }
    // How it is mounted ("vfat, loop device" or "fusefat (FUSE)"), or why it is not.
    const std::string& description() const { return how; }
    const std::string& folder() const { return mountPoint; }

private:
    std::string image, mountPoint, how;
    bool mounted = false, throughFuse = false;
};
} // namespace testsupport
