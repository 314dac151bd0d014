// vesk-probe-self-check: shows that the call probe sees what it must, so that a probe that
// counts nothing cannot pass the host checks. Inside one marked call it allocates twice
// (malloc and new), frees twice, waits for a mutex another thread holds for 20 ms and makes
// one getppid system call; then it does all of that again unmarked, which must not count.
// It prints "getppid-through-probe OK" when the call made under the probe returned the
// right result, then the probe's report.

#include "probe/ProbeMarks.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
std::mutex shared;

// Everything the probe must count, once each (twice for allocations and frees).
long doCountedThings()
{
    void* volatile block = std::malloc (64);
    auto* volatile object = new int (7);
    std::free (block);
    delete object;

    std::atomic<bool> held { false };
    std::thread holder ([&]
                        {
                            const std::lock_guard<std::mutex> guard (shared);
                            held = true;
                            std::this_thread::sleep_for (std::chrono::milliseconds (20));
                        });
    while (! held)
        std::this_thread::yield();

    // Only the lock, the wait and the system call happen inside the mark.
    const auto& marks = probe::marks();
    marks.enter (probe::pluginCall);
    long parent = 0;
    {
        void* volatile inner = std::malloc (32);
        auto* volatile innerObject = new double (1.0);
        std::free (inner);
        delete innerObject;
        shared.lock();
        shared.unlock();
        parent = syscall (SYS_getppid);
    }
    marks.leave (probe::pluginCall);

    holder.join();
    return parent;
}
} // namespace

int main()
{
    const auto& marks = probe::marks();
    if (! marks.present())
    {
        std::printf ("probe: not preloaded\n");
        return 1;
    }

    const auto parentMarked = doCountedThings();
    const auto parentPlain = getppid();
    std::printf ("getppid-through-probe %s\n", parentMarked == parentPlain ? "OK" : "WRONG");
    std::printf ("%s", marks.report().c_str());
    return 0;
}
