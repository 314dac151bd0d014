#include "FileLock.h"
#include "DurableFile.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
// The framework's inter-process lock is a POSIX record lock on the lock file. Such a lock
// belongs to the whole process: a second holder in this process gets it at once, and closing
// any descriptor of the file releases it for everyone here. So every holder in this process
// takes this mutex first, and only one descriptor of a lock file is ever open. A plain mutex,
// tried until the deadline: a timed wait on a std::timed_mutex goes through
// pthread_mutex_clocklock, which ThreadSanitizer does not follow, so it would report every
// release as the release of a mutex nobody held.
std::mutex& processWideMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A thread that asked again while holding the lock would wait for itself.
thread_local bool heldByThisThread = false;

// Waiters try again every millisecond. A program that took the lock again as soon as it let
// it go (storing presets one after another) could still keep a waiter out, so after each
// release this process leaves the lock free for a little longer than that.
constexpr auto retryInterval = std::chrono::milliseconds (1);
constexpr auto pauseAfterRelease = std::chrono::milliseconds (2);
std::chrono::steady_clock::time_point lastRelease; // under the process-wide mutex

// The framework's lock reports success when it cannot open the lock file (it takes -1 for a
// descriptor), so the file must be known to open for writing before it is asked.
bool lockFileCanBeOpened (const juce::File& lockFile)
{
    if (! lockFile.existsAsFile()
        && (! durableFile::createFolder (lockFile.getParentDirectory()) || lockFile.create().failed()))
        return false;

    return lockFile.existsAsFile() && lockFile.hasWriteAccess();
}
} // namespace

ScopedFileLock::ScopedFileLock (const juce::File& lockFile, int timeoutMilliseconds)
{
    if (heldByThisThread)
        return;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMilliseconds));
    inThisProcess = std::unique_lock<std::mutex> (processWideMutex(), std::try_to_lock);
    while (! inThisProcess.owns_lock() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (retryInterval);
        inThisProcess.try_lock();
    }

    if (! inThisProcess.owns_lock())
        return;

    if (const auto freeUntil = lastRelease + pauseAfterRelease; freeUntil > std::chrono::steady_clock::now())
        std::this_thread::sleep_until (std::min (freeUntil, deadline));

    if (! lockFileCanBeOpened (lockFile))
    {
        outcome = Outcome::unavailable;
        inThisProcess.unlock();
        return;
    }

    // An absolute name puts the framework's lock file exactly there. A wait of 0 tries once;
    // its own wait tries only every 10 ms.
    betweenProcesses = std::make_unique<juce::InterProcessLock> (lockFile.getFullPathName());

    while (! betweenProcesses->enter (0))
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            betweenProcesses.reset();
            inThisProcess.unlock();
            return;
        }

        std::this_thread::sleep_for (retryInterval);
    }

    heldByThisThread = true;
    outcome = Outcome::locked;
}

ScopedFileLock::~ScopedFileLock()
{
    if (! isLocked())
        return;

    betweenProcesses->exit();
    betweenProcesses.reset();
    lastRelease = std::chrono::steady_clock::now();
    heldByThisThread = false;
}
