// Replaces the global allocation functions and interposes malloc, calloc, realloc and
// pthread_mutex_lock, counting every call made while a watch is active.

#include "RealtimeWatch.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <vector>

namespace realtimewatch
{
// Constant-initialised, so these are ready for allocations made before main.
std::atomic<bool> watching { false };
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };
std::atomic<int> newCalls { 0 };
std::atomic<int> failingNewCall { -1 };
}

using realtimewatch::allocations;
using realtimewatch::locks;
using realtimewatch::watching;

namespace
{
void noteAllocation() noexcept
{
    if (watching.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
}
}

void* operator new (std::size_t size)
{
    // Without a sanitizer the malloc below is the counting one too, so one successful new adds two
    // to allocations; tests should compare with zero or a minimum.
    noteAllocation();

    // fetch_add returns the count before this call, so numbering starts at 0: with failingNewCall
    // 2 the third call throws, and is itself counted. -1 never matches.
    if (watching.load (std::memory_order_relaxed)
        && realtimewatch::newCalls.fetch_add (1, std::memory_order_relaxed) == realtimewatch::failingNewCall.load (std::memory_order_relaxed))
        throw std::bad_alloc();

    // malloc (0) may return null, which would look like exhaustion here.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    // Forwards, so array allocations share the count and the injected failure.
    return operator new (size);
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
extern "C"
{
// glibc's own entry points, which avoid a dlsym lookup that could itself allocate.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}
}
#endif

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // Finds the next definition after this one; calling the function by name would recurse.
    static const auto real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    // Counted before forwarding, whether or not the lock is contended.
    if (watching.load (std::memory_order_relaxed))
        locks.fetch_add (1, std::memory_order_relaxed);

    return real (mutex);
}

