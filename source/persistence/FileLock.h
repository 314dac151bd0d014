#pragma once

#include <JuceHeader.h>

#include <memory>
#include <mutex>

// Exclusive use of a shared file for one read-change-write: against other programs, through
// the framework's inter-process lock on a lock file, and against other instances and threads
// of this program, which that lock does not keep apart.
class ScopedFileLock
{
public:
    enum class Outcome
    {
        locked,
        busy,       // someone else held it for the whole wait, or this thread holds it already
        unavailable // the lock file cannot be created or opened
    };

    // Waits at most timeoutMilliseconds in all. Creates the lock file and its folder.
    ScopedFileLock (const juce::File& lockFile, int timeoutMilliseconds);
    ~ScopedFileLock();

    ScopedFileLock (const ScopedFileLock&) = delete;
    ScopedFileLock& operator= (const ScopedFileLock&) = delete;

    Outcome getOutcome() const { return outcome; }
    bool isLocked() const { return outcome == Outcome::locked; }

private:
    std::unique_lock<std::mutex> inThisProcess;
    std::unique_ptr<juce::InterProcessLock> betweenProcesses;
    Outcome outcome = Outcome::busy;
};
