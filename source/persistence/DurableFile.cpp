#include "DurableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace durableFile
{
namespace
{
// A file descriptor closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor (int descriptor) : fd (descriptor) {}
    ~Descriptor() { close(); }

    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }

    // Closing can report a write error that nothing reported before (on network file systems).
    bool close()
    {
        if (fd < 0)
            return true;

        const bool closed = ::close (fd) == 0;
        fd = -1;
        return closed;
    }

private:
    int fd = -1;
};

bool writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        // A full disk or a file size limit ends a write short, then fails the next one.
        if (written <= 0)
            return false;

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}

bool flushToDisk (int fd)
{
   #if JUCE_MAC
    // There fsync stops at the drive's cache; this asks the drive to write it out too.
    if (::fcntl (fd, F_FULLFSYNC) == 0)
        return true;
   #endif

    int result;

    do
        result = ::fsync (fd);
    while (result != 0 && errno == EINTR);

    return result == 0;
}

// The folder's entry for the renamed file reaches the disk only when the folder is flushed.
// File systems that cannot flush a folder refuse it; their rename is as durable as they make it.
void flushFolder (const juce::File& folder)
{
    Descriptor directory (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (directory.isOpen())
        flushToDisk (directory.get());
}
} // namespace

bool replaceWithText (const juce::File& target, const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto numBytes = std::strlen (utf8);

    // Only for its unused hidden name beside the target, and to delete the file whatever happens.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto temporaryPath = temporary.getFile().getFullPathName();

    {
        Descriptor out (::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));

        if (! out.isOpen())
            return false;

        if (! writeAll (out.get(), utf8, numBytes) || ! flushToDisk (out.get()) || ! out.close())
            return false;
    }

    if (std::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;

    // The new content is in place whatever the folder's flush says: reporting a failure now
    // would claim the previous file is still there.
    flushFolder (target.getParentDirectory());
    return true;
}

bool createFolder (const juce::File& folder)
{
    // Each attempt that loses a race still leaves one more level made, so a few attempts
    // are enough for any depth another program is creating alongside.
    constexpr int attempts = 8;

    for (int attempt = 0; attempt < attempts; ++attempt)
        if (folder.createDirectory().wasOk() || folder.isDirectory())
            return true;

    return false;
}
} // namespace durableFile
