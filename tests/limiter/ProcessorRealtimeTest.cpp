// The engine's audio-thread calls must not allocate or lock. This executable replaces the global
// allocation functions and interposes malloc and pthread_mutex_lock, counting every call made
// while a watch is active.

#include "limiter/Processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <vector>

namespace
{
std::atomic<bool> watching { false };
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };

void noteAllocation() noexcept
{
    if (watching.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
}
}

void* operator new (std::size_t size)
{
    noteAllocation();

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
extern "C"
{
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
    static const auto real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    if (watching.load (std::memory_order_relaxed))
        locks.fetch_add (1, std::memory_order_relaxed);

    return real (mutex);
}

namespace
{
using brennvark::Parameter;
using brennvark::Processor;

struct Watch
{
    Watch()
    {
        allocations = 0;
        locks = 0;
        watching = true;
    }

    ~Watch() { watching = false; }
};

TEST (ProcessorRealtime, TheWatchSeesAllocationsAndLocks)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    {
        Watch watch;
        std::vector<float> v (100);
        void* raw = std::malloc (16);
        std::free (raw);
        pthread_mutex_lock (&mutex);
        pthread_mutex_unlock (&mutex);
        watching = false;
        EXPECT_GE (allocations.load(), 1);
        EXPECT_EQ (1, locks.load());
    }
}

TEST (ProcessorRealtime, AudioThreadCallsNeitherAllocateNorLock)
{
    for (unsigned channels : { 1u, 2u })
    {
        for (int twoTimes : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, 2x " << twoTimes);
            Processor p;
            p.prepare (48000, channels, 1024);
            p.setRaw (Parameter::reconstruct2x, twoTimes);
            p.setRaw (Parameter::bypassDither, 0);

            std::vector<float> block (1024 * channels);
            std::vector<short> pcm (1024 * channels);

            for (std::size_t i = 0; i < block.size(); ++i)
            {
                block[i] = (i % 50 < 25 ? 1.7f : -1.2f) * static_cast<float> (i % 7) * 0.3f;
                pcm[i] = static_cast<short> ((i * 7919) % 65536 - 32768);
            }

            {
                Watch watch;
                p.reset();
                p.setRaw (Parameter::threshold, -600);
                (void) p.raw (Parameter::threshold);
                p.resetMeters();
                p.process (block.data(), 1024);
                p.process (block.data(), 1);
                p.setRaw (Parameter::release, 3);
                p.process (block.data(), 333);
                p.processPcm16 (pcm.data(), 1024);
                p.processPcm16 (pcm.data(), 1);
                (void) p.minimumGain;
                watching = false;

                EXPECT_EQ (0, allocations.load());
                EXPECT_EQ (0, locks.load());
            }

            EXPECT_LT (p.minimumGain, 1.0f);   // the engine did limit
        }
    }
}

} // namespace
