// Preloaded (LD_PRELOAD) into a test host: counts what a thread does while it is inside a
// region the host marks around each run()/process() call of the plug-in.
//
//   allocations and frees   malloc, calloc, realloc, free and the aligned forms (operator new
//                           and delete go through them)
//   lock calls and waits    pthread mutex, rwlock, spin lock, condition and semaphore calls;
//                           each lock is tried first, and only when that fails is a wait
//                           counted and timed. The system calls a wait makes, and those an
//                           unlock makes to wake a waiter, are the lock's: counted apart as
//                           lock-syscalls, named by the lock's site
//   system calls            by number, through Linux's syscall user dispatch: while a region
//                           is open the thread's selector byte blocks every system call made
//                           outside this library, the kernel raises SIGSYS, and the handler
//                           counts the call, makes it from inside the library and puts the
//                           result where the caller expects it (x86_64 only)
//
// The host finds vesk_probe_enter / vesk_probe_leave with dlsym (RTLD_DEFAULT, ...), so it
// runs unchanged without the probe, and asks vesk_probe_report for the totals at the end.
// Nothing here allocates or locks inside a region; the report itself is made outside one.

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

#ifndef PR_SET_SYSCALL_USER_DISPATCH
 #define PR_SET_SYSCALL_USER_DISPATCH 59
 #define PR_SYS_DISPATCH_OFF 0
 #define PR_SYS_DISPATCH_ON 1
#endif
#ifndef SYSCALL_DISPATCH_FILTER_ALLOW
 #define SYSCALL_DISPATCH_FILTER_ALLOW 0
 #define SYSCALL_DISPATCH_FILTER_BLOCK 1
#endif
#ifndef SYS_USER_DISPATCH
 #define SYS_USER_DISPATCH 2
#endif

#define PROBE_EXPORT extern "C" __attribute__ ((visibility ("default")))
#define PROBE_TLS __thread __attribute__ ((tls_model ("initial-exec")))

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);
void* __libc_memalign (size_t, size_t);

// The only system calls the kernel lets through while a region is open: the raw call the
// handler makes, and the handler's own return (the restorer), both in this range.
long vesk_probe_raw_syscall (long number, long a1, long a2, long a3, long a4, long a5, long a6);
void vesk_probe_restorer();
extern char vesk_probe_allowed_begin[], vesk_probe_allowed_end[];
}

#if defined(__x86_64__)
asm (R"(
    .text
    .globl vesk_probe_allowed_begin
    .globl vesk_probe_allowed_end
    .globl vesk_probe_raw_syscall
    .globl vesk_probe_restorer
    .hidden vesk_probe_allowed_begin
    .hidden vesk_probe_allowed_end
    .hidden vesk_probe_raw_syscall
    .hidden vesk_probe_restorer
    .type vesk_probe_raw_syscall, @function
    .type vesk_probe_restorer, @function
vesk_probe_allowed_begin:
vesk_probe_raw_syscall:
    mov %rdi, %rax
    mov %rsi, %rdi
    mov %rdx, %rsi
    mov %rcx, %rdx
    mov %r8, %r10
    mov %r9, %r8
    mov 8(%rsp), %r9
    syscall
    ret
vesk_probe_restorer:
    mov $15, %rax
    syscall
    hlt
vesk_probe_allowed_end:
    nop
)");
#endif

namespace
{
constexpr int maxRegions = 4;
constexpr int maxSyscallNumber = 512;
constexpr int maxSites = 64;

enum Counter
{
    allocations,
    frees,
    lockCalls,
    lockWaits,
    lockSyscalls,
    syscalls,
    numCounters
};

const char* const counterNames[numCounters] { "allocations", "frees", "lock-calls", "lock-waits", "lock-syscalls", "syscalls" };

struct RegionTotals
{
    std::atomic<long> calls { 0 };
    std::atomic<long> total[numCounters] {};
    std::atomic<long> perCallMaximum[numCounters] {};
    std::atomic<long> longestWaitNs { 0 };
    std::atomic<long> syscallsByNumber[maxSyscallNumber] {};
};

RegionTotals regions[maxRegions];

// Where locks were taken and memory allocated inside a region: the caller's address, named
// with dladdr when the report is made.
struct Site
{
    std::atomic<uintptr_t> address { 0 };
    std::atomic<long> count { 0 }, waits { 0 }, longestWaitNs { 0 }, syscalls { 0 };
};
Site lockSites[maxSites], releaseSites[maxSites], allocationSites[maxSites];

void maximise (std::atomic<long>& value, long candidate)
{
    auto seen = value.load (std::memory_order_relaxed);
    while (candidate > seen && ! value.compare_exchange_weak (seen, candidate, std::memory_order_relaxed)) {}
}

Site* siteFor (Site* sites, uintptr_t address)
{
    for (int i = 0; i < maxSites; ++i)
    {
        auto seen = sites[i].address.load (std::memory_order_acquire);
        if (seen == address)
            return &sites[i];
        if (seen == 0 && sites[i].address.compare_exchange_strong (seen, address))
            return &sites[i];
        if (seen == address)
            return &sites[i];
    }
    return nullptr;
}

// The thread's own state: which regions are open and what this call counted so far.
struct ThreadState
{
    unsigned openRegions;
    long thisCall[maxRegions][numCounters];
    long thisCallSyscalls[maxRegions][maxSyscallNumber];
    bool dispatchEnabled;
};

PROBE_TLS ThreadState thread;
PROBE_TLS volatile char selector = SYSCALL_DISPATCH_FILTER_ALLOW;
// Set while a lock call waits, or an unlock wakes a waiter: those futex calls are the lock's,
// counted apart as lock-syscalls (and at the lock's site), not among the other system calls.
PROBE_TLS Site* insideLockCall = nullptr;

std::atomic<bool> dispatchAvailable { false };
char dispatchProblem[160] = "not set up";

inline bool counting() { return thread.openRegions != 0; }

void note (Counter counter)
{
    for (int r = 0; r < maxRegions; ++r)
        if ((thread.openRegions & (1u << r)) != 0)
            ++thread.thisCall[r][counter];
}

void noteSite (Site* sites, void* caller)
{
    if (auto* site = siteFor (sites, reinterpret_cast<uintptr_t> (caller)))
        site->count.fetch_add (1, std::memory_order_relaxed);
}

// VESK_PROBE_TRAP=allocation stops the process at each allocation counted in region 0 with
// SIGTRAP, for a debugger to show where it came from.
bool trapOnAllocation = false;

void noteAllocation (void* caller)
{
    if (! counting())
        return;
    if (trapOnAllocation && (thread.openRegions & 1u) != 0)
        asm volatile ("int3");
    note (allocations);
    noteSite (allocationSites, caller);
}

long nowNs()
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t); // the vDSO: no system call
    return t.tv_sec * 1000000000L + t.tv_nsec;
}

void noteWait (long ns, Site* site)
{
    note (lockWaits);
    for (int r = 0; r < maxRegions; ++r)
        if ((thread.openRegions & (1u << r)) != 0)
            maximise (regions[r].longestWaitNs, ns);
    if (site != nullptr)
    {
        site->waits.fetch_add (1, std::memory_order_relaxed);
        maximise (site->longestWaitNs, ns);
    }
}

//==============================================================================
void onSigsys (int, siginfo_t* info, void* context)
{
    auto* uc = static_cast<ucontext_t*> (context);
    auto* r = uc->uc_mcontext.gregs;
    const long number = info->si_syscall;

    if (info->si_code == SYS_USER_DISPATCH && insideLockCall != nullptr)
    {
        note (lockSyscalls);
        insideLockCall->syscalls.fetch_add (1, std::memory_order_relaxed);
    }
    else if (info->si_code == SYS_USER_DISPATCH && number >= 0 && number < maxSyscallNumber)
    {
        for (int region = 0; region < maxRegions; ++region)
            if ((thread.openRegions & (1u << region)) != 0)
            {
                ++thread.thisCall[region][syscalls];
                ++thread.thisCallSyscalls[region][number];
            }
    }

    // A signal mask change made here would be undone by the handler's return: it goes into
    // the context the return restores instead.
    if (number == SYS_rt_sigprocmask)
    {
        const auto how = static_cast<int> (r[REG_RDI]);
        const auto* set = reinterpret_cast<const sigset_t*> (r[REG_RSI]);
        auto* old = reinterpret_cast<sigset_t*> (r[REG_RDX]);
        sigset_t& mask = uc->uc_sigmask;
        if (old != nullptr)
            memcpy (old, &mask, static_cast<size_t> (r[REG_R10]));
        if (set != nullptr)
        {
            auto* words = reinterpret_cast<unsigned long*> (&mask);
            const auto* given = reinterpret_cast<const unsigned long*> (set);
            if (how == SIG_BLOCK)
                words[0] |= given[0];
            else if (how == SIG_UNBLOCK)
                words[0] &= ~given[0];
            else
                words[0] = given[0];
        }
        r[REG_RAX] = 0;
        return;
    }

    r[REG_RAX] = vesk_probe_raw_syscall (number, r[REG_RDI], r[REG_RSI], r[REG_RDX], r[REG_R10], r[REG_R8], r[REG_R9]);
}

struct KernelSigaction
{
    void (*handler) (int, siginfo_t*, void*);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
};

void setUpDispatch()
{
#if defined(__x86_64__)
    // The raw call, so the handler returns through the restorer in the allowed range.
    KernelSigaction action {};
    action.handler = onSigsys;
    action.flags = SA_SIGINFO | 0x04000000 /* SA_RESTORER */ | SA_ONSTACK;
    action.restorer = vesk_probe_restorer;
    action.mask = ~0ul; // no other handler runs inside this one
    if (syscall (SYS_rt_sigaction, SIGSYS, &action, nullptr, sizeof (action.mask)) != 0)
    {
        snprintf (dispatchProblem, sizeof (dispatchProblem), "rt_sigaction (SIGSYS) failed: %s", strerror (errno));
        return;
    }

    // Try it on this thread once: the kernel may lack CONFIG_SYSCALL_USER_DISPATCH.
    const auto begin = reinterpret_cast<unsigned long> (vesk_probe_allowed_begin);
    const auto length = reinterpret_cast<unsigned long> (vesk_probe_allowed_end) - begin;
    if (prctl (PR_SET_SYSCALL_USER_DISPATCH, PR_SYS_DISPATCH_ON, begin, length, &selector) != 0)
    {
        snprintf (dispatchProblem, sizeof (dispatchProblem), "syscall user dispatch is not available: %s", strerror (errno));
        return;
    }
    thread.dispatchEnabled = true;
    dispatchAvailable = true;
    dispatchProblem[0] = 0;
#else
    snprintf (dispatchProblem, sizeof (dispatchProblem), "system calls are counted on x86_64 only");
#endif
}

void enableDispatchOnThisThread()
{
    if (thread.dispatchEnabled || ! dispatchAvailable)
        return;
    const auto begin = reinterpret_cast<unsigned long> (vesk_probe_allowed_begin);
    const auto length = reinterpret_cast<unsigned long> (vesk_probe_allowed_end) - begin;
    thread.dispatchEnabled = prctl (PR_SET_SYSCALL_USER_DISPATCH, PR_SYS_DISPATCH_ON, begin, length, &selector) == 0;
}

//==============================================================================
template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}


// A lock call inside a region: try first; only when that fails does the thread wait, and
// the wait is counted and timed.
template <typename Try, typename Wait>
int lockCall (void* caller, Try&& attempt, Wait&& wait)
{
    if (! counting())
        return wait();

    note (lockCalls);
    auto* site = siteFor (lockSites, reinterpret_cast<uintptr_t> (caller));
    if (site != nullptr)
        site->count.fetch_add (1, std::memory_order_relaxed);
    const int tried = attempt();
    if (tried != EBUSY && tried != EAGAIN)
        return tried;

    insideLockCall = site;
    const auto start = nowNs();
    const int result = wait();
    noteWait (nowNs() - start, site);
    insideLockCall = nullptr;
    return result;
}

// The semaphore calls report failure through errno.
int semResult (int r) { return r == 0 ? 0 : errno; }
} // namespace

//==============================================================================
// The allocation functions.
extern "C"
{
PROBE_EXPORT void* malloc (size_t size)
{
    noteAllocation (__builtin_return_address (0));
    return __libc_malloc (size);
}

PROBE_EXPORT void* calloc (size_t count, size_t size)
{
    noteAllocation (__builtin_return_address (0));
    return __libc_calloc (count, size);
}

PROBE_EXPORT void* realloc (void* pointer, size_t size)
{
    noteAllocation (__builtin_return_address (0));
    return __libc_realloc (pointer, size);
}

PROBE_EXPORT void free (void* pointer)
{
    if (pointer != nullptr && counting())
        note (frees);
    __libc_free (pointer);
}

PROBE_EXPORT void* memalign (size_t alignment, size_t size)
{
    noteAllocation (__builtin_return_address (0));
    return __libc_memalign (alignment, size);
}

PROBE_EXPORT void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation (__builtin_return_address (0));
    return __libc_memalign (alignment, size);
}

PROBE_EXPORT int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation (__builtin_return_address (0));
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    auto* memory = __libc_memalign (alignment, size);
    if (memory == nullptr)
        return ENOMEM;
    *result = memory;
    return 0;
}

PROBE_EXPORT void* valloc (size_t size)
{
    noteAllocation (__builtin_return_address (0));
    return __libc_memalign (static_cast<size_t> (sysconf (_SC_PAGESIZE)), size);
}

} // extern "C"

//==============================================================================
// The lock functions: the next definitions (libc's), found once at load.
namespace
{
struct RealLocks
{
    int (*mutexLock) (pthread_mutex_t*);
    int (*mutexTrylock) (pthread_mutex_t*);
    int (*mutexTimedlock) (pthread_mutex_t*, const timespec*);
    int (*rwRdlock) (pthread_rwlock_t*);
    int (*rwTryrdlock) (pthread_rwlock_t*);
    int (*rwWrlock) (pthread_rwlock_t*);
    int (*rwTrywrlock) (pthread_rwlock_t*);
    int (*rwTimedrdlock) (pthread_rwlock_t*, const timespec*);
    int (*rwTimedwrlock) (pthread_rwlock_t*, const timespec*);
    int (*spinLock) (pthread_spinlock_t*);
    int (*spinTrylock) (pthread_spinlock_t*);
    int (*condWait) (pthread_cond_t*, pthread_mutex_t*);
    int (*condTimedwait) (pthread_cond_t*, pthread_mutex_t*, const timespec*);
    int (*semWait) (sem_t*);
    int (*semTrywait) (sem_t*);
    int (*semTimedwait) (sem_t*, const timespec*);
    int (*mutexUnlock) (pthread_mutex_t*);
    int (*rwUnlock) (pthread_rwlock_t*);
    int (*semPost) (sem_t*);
    int (*condSignal) (pthread_cond_t*);
    int (*condBroadcast) (pthread_cond_t*);
};

RealLocks realLocks {};

template <typename Function>
void find (Function& f, const char* name)
{
    if (f == nullptr)
        f = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

const RealLocks& locks()
{
    if (realLocks.condBroadcast == nullptr)
    {
        find (realLocks.mutexUnlock, "pthread_mutex_unlock");
        find (realLocks.rwUnlock, "pthread_rwlock_unlock");
        find (realLocks.semPost, "sem_post");
        find (realLocks.condSignal, "pthread_cond_signal");
        find (realLocks.condBroadcast, "pthread_cond_broadcast");
        find (realLocks.mutexLock, "pthread_mutex_lock");
        find (realLocks.mutexTrylock, "pthread_mutex_trylock");
        find (realLocks.mutexTimedlock, "pthread_mutex_timedlock");
        find (realLocks.rwRdlock, "pthread_rwlock_rdlock");
        find (realLocks.rwTryrdlock, "pthread_rwlock_tryrdlock");
        find (realLocks.rwWrlock, "pthread_rwlock_wrlock");
        find (realLocks.rwTrywrlock, "pthread_rwlock_trywrlock");
        find (realLocks.rwTimedrdlock, "pthread_rwlock_timedrdlock");
        find (realLocks.rwTimedwrlock, "pthread_rwlock_timedwrlock");
        find (realLocks.spinLock, "pthread_spin_lock");
        find (realLocks.spinTrylock, "pthread_spin_trylock");
        find (realLocks.condWait, "pthread_cond_wait");
        find (realLocks.condTimedwait, "pthread_cond_timedwait");
        find (realLocks.semWait, "sem_wait");
        find (realLocks.semTrywait, "sem_trywait");
        find (realLocks.semTimedwait, "sem_timedwait");
    }
    return realLocks;
}

// A call that waits by its nature (a condition): counted as a call and a wait.
template <typename Wait>
int waitingCall (void* caller, Wait&& wait)
{
    if (! counting())
        return wait();
    note (lockCalls);
    auto* site = siteFor (lockSites, reinterpret_cast<uintptr_t> (caller));
    if (site != nullptr)
        site->count.fetch_add (1, std::memory_order_relaxed);
    insideLockCall = site;
    const auto start = nowNs();
    const int result = wait();
    noteWait (nowNs() - start, site);
    insideLockCall = nullptr;
    return result;
}

// A release: not a lock call, but the system call that wakes a waiter is the lock's.
template <typename Release>
int releaseCall (void* caller, Release&& release)
{
    if (! counting())
        return release();
    insideLockCall = siteFor (releaseSites, reinterpret_cast<uintptr_t> (caller));
    const int result = release();
    insideLockCall = nullptr;
    return result;
}

// A try-only call: counted, never a wait.
template <typename Try>
int tryCall (void* caller, Try&& attempt)
{
    if (counting())
    {
        note (lockCalls);
        noteSite (lockSites, caller);
    }
    return attempt();
}

__attribute__ ((constructor)) void setUp()
{
    const char* trap = getenv ("VESK_PROBE_TRAP");
    trapOnAllocation = trap != nullptr && strcmp (trap, "allocation") == 0;
    locks();
    setUpDispatch();
}
} // namespace

#define PROBE_CALLER __builtin_return_address (0)

extern "C"
{
PROBE_EXPORT int pthread_mutex_lock (pthread_mutex_t* m)
{
    const auto& l = locks();
    return lockCall (PROBE_CALLER, [&] { return l.mutexTrylock (m); }, [&] { return l.mutexLock (m); });
}

PROBE_EXPORT int pthread_mutex_unlock (pthread_mutex_t* m)
{
    const auto& l = locks();
    return releaseCall (PROBE_CALLER, [&] { return l.mutexUnlock (m); });
}

PROBE_EXPORT int pthread_rwlock_unlock (pthread_rwlock_t* w)
{
    const auto& l = locks();
    return releaseCall (PROBE_CALLER, [&] { return l.rwUnlock (w); });
}

PROBE_EXPORT int sem_post (sem_t* s)
{
    const auto& l = locks();
    return releaseCall (PROBE_CALLER, [&] { return l.semPost (s); });
}

PROBE_EXPORT int pthread_cond_signal (pthread_cond_t* c)
{
    const auto& l = locks();
    return releaseCall (PROBE_CALLER, [&] { return l.condSignal (c); });
}

PROBE_EXPORT int pthread_cond_broadcast (pthread_cond_t* c)
{
    const auto& l = locks();
    return releaseCall (PROBE_CALLER, [&] { return l.condBroadcast (c); });
}

PROBE_EXPORT int pthread_mutex_trylock (pthread_mutex_t* m)
{
    const auto& l = locks();
    return tryCall (PROBE_CALLER, [&] { return l.mutexTrylock (m); });
}

PROBE_EXPORT int pthread_mutex_timedlock (pthread_mutex_t* m, const timespec* until)
{
    const auto& l = locks();
    return lockCall (PROBE_CALLER, [&] { return l.mutexTrylock (m); }, [&] { return l.mutexTimedlock (m, until); });
}

PROBE_EXPORT int pthread_rwlock_rdlock (pthread_rwlock_t* w)
{
    const auto& l = locks();
    return lockCall (PROBE_CALLER, [&] { return l.rwTryrdlock (w); }, [&] { return l.rwRdlock (w); });
}

PROBE_EXPORT int pthread_rwlock_tryrdlock (pthread_rwlock_t* w)
{
    const auto& l = locks();
    return tryCall (PROBE_CALLER, [&] { return l.rwTryrdlock (w); });
}

PROBE_EXPORT int pthread_rwlock_timedrdlock (pthread_rwlock_t* w, const timespec* until)
{
    const auto& l = locks();
    return lockCall (PROBE_CALLER, [&] { return l.rwTryrdlock (w); }, [&] { return l.rwTimedrdlock (w, until); });
}

PROBE_EXPORT int pthread_rwlock_wrlock (pthread_rwlock_t* w)
{
    const auto& l = locks();
    return lockCall (PROBE_CALLER, [&] { return l.rwTrywrlock (w); }, [&] { return l.rwWrlock (w); });
}

PROBE_EXPORT int pthread_rwlock_trywrlock (pthread_rwlock_t* w)
{
    const auto& l = locks();
    return tryCall (PROBE_CALLER, [&] { return l.rwTrywrlock (w); });
}

PROBE_EXPORT int pthread_rwlock_timedwrlock (pthread_rwlock_t* w, const timespec* until)
{
    const auto& l = locks();
    return lockCall (PROBE_CALLER, [&] { return l.rwTrywrlock (w); }, [&] { return l.rwTimedwrlock (w, until); });
}

PROBE_EXPORT int pthread_spin_lock (pthread_spinlock_t* s)
{
    const auto& l = locks();
    return lockCall (PROBE_CALLER, [&] { return l.spinTrylock (s); }, [&] { return l.spinLock (s); });
}

PROBE_EXPORT int pthread_spin_trylock (pthread_spinlock_t* s)
{
    const auto& l = locks();
    return tryCall (PROBE_CALLER, [&] { return l.spinTrylock (s); });
}

PROBE_EXPORT int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    const auto& l = locks();
    return waitingCall (PROBE_CALLER, [&] { return l.condWait (c, m); });
}

PROBE_EXPORT int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* until)
{
    const auto& l = locks();
    return waitingCall (PROBE_CALLER, [&] { return l.condTimedwait (c, m, until); });
}

PROBE_EXPORT int sem_wait (sem_t* s)
{
    const auto& l = locks();
    const int r = lockCall (PROBE_CALLER, [&] { return semResult (l.semTrywait (s)); }, [&] { return semResult (l.semWait (s)); });
    if (r != 0)
        errno = r;
    return r == 0 ? 0 : -1;
}

PROBE_EXPORT int sem_trywait (sem_t* s)
{
    const auto& l = locks();
    return tryCall (PROBE_CALLER, [&] { return l.semTrywait (s); });
}

PROBE_EXPORT int sem_timedwait (sem_t* s, const timespec* until)
{
    const auto& l = locks();
    const int r = lockCall (PROBE_CALLER, [&] { return semResult (l.semTrywait (s)); },
                            [&] { return semResult (l.semTimedwait (s, until)); });
    if (r != 0)
        errno = r;
    return r == 0 ? 0 : -1;
}

//==============================================================================
// The marks and the report.
PROBE_EXPORT void vesk_probe_enter (int region)
{
    if (region < 0 || region >= maxRegions)
        return;
    enableDispatchOnThisThread();
    for (int c = 0; c < numCounters; ++c)
        thread.thisCall[region][c] = 0;
    for (int n = 0; n < maxSyscallNumber; ++n)
        thread.thisCallSyscalls[region][n] = 0;
    thread.openRegions |= 1u << region;
    std::atomic_signal_fence (std::memory_order_seq_cst);
    if (thread.dispatchEnabled)
        selector = SYSCALL_DISPATCH_FILTER_BLOCK;
    std::atomic_signal_fence (std::memory_order_seq_cst);
}

PROBE_EXPORT void vesk_probe_leave (int region)
{
    if (region < 0 || region >= maxRegions || (thread.openRegions & (1u << region)) == 0)
        return;
    std::atomic_signal_fence (std::memory_order_seq_cst);
    if ((thread.openRegions & ~(1u << region)) == 0)
        selector = SYSCALL_DISPATCH_FILTER_ALLOW;
    std::atomic_signal_fence (std::memory_order_seq_cst);
    thread.openRegions &= ~(1u << region);

    auto& totals = regions[region];
    totals.calls.fetch_add (1, std::memory_order_relaxed);
    for (int c = 0; c < numCounters; ++c)
    {
        totals.total[c].fetch_add (thread.thisCall[region][c], std::memory_order_relaxed);
        maximise (totals.perCallMaximum[c], thread.thisCall[region][c]);
    }
    for (int n = 0; n < maxSyscallNumber; ++n)
        if (thread.thisCallSyscalls[region][n] != 0)
            totals.syscallsByNumber[n].fetch_add (thread.thisCallSyscalls[region][n], std::memory_order_relaxed);
}

// The totals as text, one fact a line:
//   system-calls counted|unavailable: REASON
//   region R calls N
//   region R COUNTER total T max M        (max: the most in one call)
//   region R longest-wait-ns NS
//   region R syscall NUMBER count C
//   lock-site NAME calls C waits W longest-wait-ns NS syscalls S   (S: the futex calls of its waits)
//   release-site NAME syscalls S                                    (an unlock that woke a waiter)
//   allocation-site NAME calls C
// Returns the length the whole report needs, as snprintf does.
PROBE_EXPORT int vesk_probe_report (char* buffer, size_t size)
{
    size_t used = 0;
    int needed = 0;
    char line[512];
    const auto put = [&] (int length)
    {
        if (length < 0)
            return;
        if (buffer != nullptr && used < size)
        {
            const auto room = size - used;
            const auto copied = static_cast<size_t> (length) < room ? static_cast<size_t> (length) : room - 1;
            memcpy (buffer + used, line, copied);
            buffer[used + copied] = 0;
            used += copied;
        }
        needed += length;
    };

    if (dispatchAvailable)
        put (snprintf (line, sizeof (line), "system-calls counted\n"));
    else
        put (snprintf (line, sizeof (line), "system-calls unavailable: %s\n", dispatchProblem));

    for (int r = 0; r < maxRegions; ++r)
    {
        const auto& totals = regions[r];
        if (totals.calls == 0)
            continue;
        put (snprintf (line, sizeof (line), "region %d calls %ld\n", r, totals.calls.load()));
        for (int c = 0; c < numCounters; ++c)
            put (snprintf (line, sizeof (line), "region %d %s total %ld max %ld\n", r, counterNames[c],
                           totals.total[c].load(), totals.perCallMaximum[c].load()));
        put (snprintf (line, sizeof (line), "region %d longest-wait-ns %ld\n", r, totals.longestWaitNs.load()));
        for (int n = 0; n < maxSyscallNumber; ++n)
            if (totals.syscallsByNumber[n] != 0)
                put (snprintf (line, sizeof (line), "region %d syscall %d count %ld\n", r, n, totals.syscallsByNumber[n].load()));
    }

    const auto nameOf = [] (uintptr_t address, char* name, size_t length)
    {
        Dl_info info {};
        if (dladdr (reinterpret_cast<void*> (address), &info) != 0 && info.dli_sname != nullptr)
            snprintf (name, length, "%s+0x%lx", info.dli_sname, static_cast<unsigned long> (address - reinterpret_cast<uintptr_t> (info.dli_saddr)));
        else if (info.dli_fname != nullptr)
            snprintf (name, length, "%s+0x%lx", info.dli_fname, static_cast<unsigned long> (address - reinterpret_cast<uintptr_t> (info.dli_fbase)));
        else
            snprintf (name, length, "0x%lx", static_cast<unsigned long> (address));
        for (char* c = name; *c != 0; ++c)
            if (*c == ' ')
                *c = '_';
    };

    char name[320];
    for (const auto& site : lockSites)
        if (site.address != 0)
        {
            nameOf (site.address, name, sizeof (name));
            put (snprintf (line, sizeof (line), "lock-site %s calls %ld waits %ld longest-wait-ns %ld syscalls %ld\n", name,
                           site.count.load(), site.waits.load(), site.longestWaitNs.load(), site.syscalls.load()));
        }
    for (const auto& site : releaseSites)
        if (site.address != 0 && site.syscalls != 0)
        {
            nameOf (site.address, name, sizeof (name));
            put (snprintf (line, sizeof (line), "release-site %s syscalls %ld\n", name, site.syscalls.load()));
        }
    for (const auto& site : allocationSites)
        if (site.address != 0)
        {
            nameOf (site.address, name, sizeof (name));
            put (snprintf (line, sizeof (line), "allocation-site %s calls %ld\n", name, site.count.load()));
        }

    return needed;
}
} // extern "C"
