/*
 * Replaces the malloc family, free, and pthread's mutex lock and trylock with exported
 * definitions. Each one adds to the calling thread's Counts, but only while a Watch lives on that
 * thread, and then hands the call to glibc's own entry. A Watch zeroes the counts and switches the
 * thread-local flag on. counts() copies the counts, and destruction switches the flag off again.
 * Calls on other threads, and calls outside a watch, pass through uncounted.
 */
#include "clap/AudioThreadWatch.h"

#include <pthread.h>

#include <cstddef>
#include <cstdlib>

// glibc's own entry points, under the names it keeps for code that wraps them.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);
// The same functions as pthread_mutex_lock and pthread_mutex_trylock, under their older names.
extern "C" int vesk_real_mutex_lock (pthread_mutex_t*);
extern "C" int vesk_real_mutex_trylock (pthread_mutex_t*);
__asm__ (".symver vesk_real_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver vesk_real_mutex_trylock, __pthread_mutex_trylock@GLIBC_2.2.5");

namespace
{
// Plain thread-locals: nothing here may allocate or lock.
thread_local bool watching = false;
thread_local audiothreadwatch::Counts counted;

// Takes a pointer to a Counts member, so each wrapper names which of the three counters it raises.
// It does nothing unless this thread's Watch is live.
void note (long audiothreadwatch::Counts::*what)
{
    if (watching)
        ++(counted.*what);
}
} // namespace

namespace audiothreadwatch
{
Watch::Watch()
{
    // Zeroed on each new Watch, so the counts of an earlier watch never leak into a later one.
    counted = {};
    watching = true;
}

Watch::~Watch() { watching = false; }

Counts Watch::counts() const { return counted; }
} // namespace audiothreadwatch

extern "C"
{
void* malloc (std::size_t size)
{
    note (&audiothreadwatch::Counts::allocations);
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    note (&audiothreadwatch::Counts::allocations);
    return __libc_calloc (count, size);
}

void* realloc (void* memory, std::size_t size)
{
    note (&audiothreadwatch::Counts::allocations);
    return __libc_realloc (memory, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    note (&audiothreadwatch::Counts::allocations);
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    note (&audiothreadwatch::Counts::allocations);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    note (&audiothreadwatch::Counts::allocations);
    *result = __libc_memalign (alignment, size);
    // A zero-size request succeeds even when memalign returns null. Any other null result is
    // reported as failure.
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}

void free (void* memory)
{
    // free(nullptr) is passed on but not counted, so frees counts only real blocks.
    if (memory != nullptr)
        note (&audiothreadwatch::Counts::frees);
    __libc_free (memory);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    note (&audiothreadwatch::Counts::mutexLocks);
    return vesk_real_mutex_lock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    note (&audiothreadwatch::Counts::mutexLocks);
    return vesk_real_mutex_trylock (mutex);
}
}
