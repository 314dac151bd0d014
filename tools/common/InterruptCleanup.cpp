/*
 * Keeps a fixed table of paths to delete when SIGINT, SIGTERM or SIGHUP arrives, and a handler
 * that deletes them and then re-raises the signal with its default action. Each slot moves from
 * free to filling to file or folder through an atomic, so the handler only ever reads a fully
 * copied path. The phase word settles who acts on a signal: while running, the handler cleans up
 * at once; while publishing, it only records the signal, which whileHoldingInterrupts acts on
 * afterwards; once ending, the process is already going away and further signals are ignored.
 */
#include "InterruptCleanup.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace tools::interrupts
{
namespace
{
    // Enough for a batch's 256 jobs and a command's outputs with their backups.
    constexpr int tableSize = 1024;
    // The handler's mask blocks all three of these while it runs, so a second signal cannot cut
    // into a cleanup already under way.
    constexpr int terminatingSignals[] = { SIGINT, SIGTERM, SIGHUP };

    enum Entry : int
    {
        free,
        filling,
        file,
        folder
    };

    // Untouched pages of this table cost no memory.
    char paths[tableSize][PATH_MAX];
    std::atomic<int> entries[tableSize];

    enum Phase : int
    {
        running,
        publishing,
        ending
    };

    std::atomic<int> phase { running };
    std::atomic<int> deferredSignal { 0 };
    std::mutex publishers;

    static_assert (std::atomic<int>::is_always_lock_free, "the signal handler reads these");

    void removeEverything()
    {
        // Files go first because rmdir removes only empty folders; the repeated passes, scanning
        // from the end, remove a parent once the folders inside it are gone, whatever order they
        // were entered in.
        for (int i = 0; i < tableSize; ++i)
            if (entries[i].load() == file)
                ::unlink (paths[i]);

        // Nested folders go innermost first, whatever entries they got.
        for (int pass = 0; pass < 8; ++pass)
            for (int i = tableSize; --i >= 0;)
                if (entries[i].load() == folder)
                    ::rmdir (paths[i]);
    }

    // Restoring SIG_DFL before raise makes the re-raised signal end the process as it would have
    // without this handler.
    void endWith (int signalNumber)
    {
        removeEverything();
        ::signal (signalNumber, SIG_DFL);
        ::raise (signalNumber); // delivered when the handler returns, or at once outside it
    }

    extern "C" void onInterrupt (int signalNumber)
    {
        // unlink and rmdir may change errno, which the interrupted code may be about to read.
        const auto savedErrno = errno;
        int expected = running;
        // Only one caller can move the phase from running to ending, so the cleanup runs at most
        // once; a signal during publishing is stored, a later one replacing an earlier one.
        if (phase.compare_exchange_strong (expected, ending))
            endWith (signalNumber);
        else if (expected == publishing)
            deferredSignal.store (signalNumber);
        errno = savedErrno;
    }
} // namespace

void install()
{
    static std::once_flag once;
    std::call_once (once, []
                    {
                        for (const auto signalNumber : terminatingSignals)
                        {
                            struct sigaction current {};
                            // A signal whose action cannot be read, or is already set (ignored or
                            // handled elsewhere), is left alone.
                            if (::sigaction (signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                                continue;
                            struct sigaction action {};
                            action.sa_handler = onInterrupt;
                            sigemptyset (&action.sa_mask);
                            for (const auto other : terminatingSignals)
                                sigaddset (&action.sa_mask, other);
                            ::sigaction (signalNumber, &action, nullptr);
                        } });
}

int remember (const char* path, bool isFolder)
{
    install();
    const auto length = std::strlen (path);
    // The path and its terminating zero must fit one row of PATH_MAX bytes.
    if (length >= PATH_MAX)
        return -1;

    for (int i = 0; i < tableSize; ++i)
    {
        int expected = free;
        // The exchange claims a free slot for this caller alone; while it is `filling` the handler
        // skips it, because only `file` and `folder` entries are acted on.
        if (entries[i].compare_exchange_strong (expected, filling))
        {
            std::memcpy (paths[i], path, length + 1);
            // Storing the kind after the copy makes the entry visible to the handler only with its
            // whole path in place.
            entries[i].store (isFolder ? folder : file);
            return i;
        }
    }
    return -1;
}

void forget (int entry)
{
    // An out-of-range entry, such as the -1 of a failed remember, is ignored, so callers may
    // forget without checking.
    if (entry >= 0 && entry < tableSize)
        entries[entry].store (free);
}

bool whileHoldingInterrupts (const std::function<void()>& publish)
{
    // Publishers take turns, so that one ending does not set the phase back to running while
    // another is still publishing.
    const std::lock_guard<std::mutex> onePublisherAtATime (publishers);

    int expected = running;
    // Fails only when the phase is ending: a handler is already cleaning up.
    if (! phase.compare_exchange_strong (expected, publishing))
        return false;

    // However publishing ends, also by an exception, interrupts work again afterwards and one
    // that came meanwhile takes effect: otherwise every later Ctrl-C would be held back for good.
    struct Resume
    {
        ~Resume()
        {
            phase.store (running);
            // A signal held back during publishing is acted on now; the exchange fails if a new
            // signal already moved the phase to ending and its handler is doing the cleanup.
            if (const auto signalNumber = deferredSignal.exchange (0); signalNumber != 0)
                if (int expected = running; phase.compare_exchange_strong (expected, ending))
                    endWith (signalNumber);
        }
    } const resume;

    publish();
    return true;
}
} // namespace tools::interrupts
