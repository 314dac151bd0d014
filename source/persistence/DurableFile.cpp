#include "DurableFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace durableFile
{
namespace
{
juce::String errorText (int error)
{
    return juce::String (std::generic_category().message (error));
}

juce::Result failure (const juce::String& what, int error)
{
    return juce::Result::fail (what + " (" + errorText (error) + ")");
}

int openRetrying (const char* path, int flags, mode_t mode = 0)
{
    int descriptor;

    do
        descriptor = ::open (path, flags, mode);
    while (descriptor < 0 && errno == EINTR);

    return descriptor;
}

int flushToDisk (int descriptor)
{
   #if JUCE_MAC
    // There fsync stops at the drive's cache; this asks the drive to write it out too.
    if (::fcntl (descriptor, F_FULLFSYNC) == 0)
        return 0;
   #endif

    int result;

    do
        result = ::fsync (descriptor);
    while (result != 0 && errno == EINTR);

    return result == 0 ? 0 : errno;
}

// Closing can report a write error that nothing reported before (on network file systems).
// An interrupted close has still released the descriptor (and the data was flushed before):
// it is not retried, since the number may already belong to another file.
int closeChecked (int descriptor)
{
    if (::close (descriptor) == 0 || errno == EINTR)
        return 0;

    return errno;
}
} // namespace

juce::File fileBehindLinks (const juce::File& target)
{
    auto file = target;

    // The kernel's own limit of links in one path.
    for (int hop = 0; hop < 40; ++hop)
    {
        char buffer[PATH_MAX];
        const auto length = ::readlink (file.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);

        if (length < 0)
            return file;

        buffer[length] = 0;
        const auto leadsTo = juce::String::fromUTF8 (buffer, (int) length);
        file = leadsTo.startsWithChar ('/') ? juce::File (leadsTo) : file.getParentDirectory().getChildFile (leadsTo);
    }

    return file;
}

juce::Result keepPermissions (const juce::File& temporary, const juce::File& replaced)
{
    struct stat old {};

    if (::stat (replaced.getFullPathName().toRawUTF8(), &old) != 0)
        return juce::Result::ok(); // a new file: the process's own umask decides, as for any new file

    const auto wanted = old.st_mode & 07777;
    const auto path = temporary.getFullPathName().toRawUTF8();

    if (::chmod (path, wanted) == 0)
        return juce::Result::ok();

    const auto error = errno;
    struct stat now {};

    if (::stat (path, &now) == 0 && (now.st_mode & 07777) == wanted)
        return juce::Result::ok();

    return failure ("the permissions of " + replaced.getFullPathName() + " cannot be kept", error);
}

juce::Result flushFolder (const juce::File& folder)
{
    const auto descriptor = openRetrying (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor < 0)
        return failure ("the folder " + folder.getFullPathName() + " cannot be opened to store it", errno);

    const auto error = flushToDisk (descriptor);
    ::close (descriptor);

    if (error == 0 || error == EINVAL || error == ENOTSUP || error == ENOSYS)
        return juce::Result::ok();

    return failure ("the drive did not store the folder " + folder.getFullPathName(), error);
}

TemporaryFileStream::TemporaryFileStream (const juce::File& file)
    : descriptor (openRetrying (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666))
{
    if (descriptor < 0)
        fail ("cannot be opened", errno);
}

TemporaryFileStream::~TemporaryFileStream()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

void TemporaryFileStream::fail (const juce::String& what, int error)
{
    if (status.wasOk())
        status = failure (what, error);
}

bool TemporaryFileStream::write (const void* data, size_t numBytes)
{
    if (descriptor < 0 || status.failed())
        return false;

    auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, bytes, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        // A full disk or a file size limit ends a write short, then fails the next one.
        if (written < 0)
        {
            fail ("the disk refused the data", errno);
            return false;
        }

        if (written == 0)
        {
            fail ("the disk refused the data", ENOSPC);
            return false;
        }

        bytes += written;
        numBytes -= (size_t) written;
        position += written;
    }

    return true;
}

bool TemporaryFileStream::setPosition (juce::int64 newPosition)
{
    if (descriptor < 0 || status.failed())
        return false;

    if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
    {
        fail ("cannot move in the file", errno);
        return false;
    }

    position = newPosition;
    return true;
}

void TemporaryFileStream::flush()
{
    if (descriptor < 0 || status.failed())
        return;

    if (const auto error = flushToDisk (descriptor); error != 0)
        fail ("the drive did not store the data", error);
}

juce::Result TemporaryFileStream::finish()
{
    if (descriptor < 0)
        return status;

    flush();

    const auto error = closeChecked (descriptor);
    descriptor = -1;

    if (error != 0)
        fail ("the drive did not store the data", error);

    return status;
}

juce::Result replaceWithText (const juce::File& target, const juce::String& text)
{
    const auto file = fileBehindLinks (target);

    // Only for its unused hidden name beside the file, and to delete it whatever happens.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    const auto& temporaryFile = temporary.getFile();

    {
        TemporaryFileStream out (temporaryFile);
        const auto* utf8 = text.toRawUTF8();
        out.write (utf8, std::strlen (utf8));

        if (auto kept = keepPermissions (temporaryFile, file); kept.failed())
            return kept;

        if (auto finished = out.finish(); finished.failed())
            return juce::Result::fail (file.getFullPathName() + ": " + finished.getErrorMessage());
    }

    if (std::rename (temporaryFile.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        return failure (file.getFullPathName() + " cannot be replaced", errno);

    // The new content is in place; if the folder's flush fails, a power cut may still bring
    // back the old file, which is what a failure reports.
    if (auto flushed = flushFolder (file.getParentDirectory()); flushed.failed())
        return juce::Result::fail (file.getFullPathName() + " is written, but " + flushed.getErrorMessage());

    return juce::Result::ok();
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
