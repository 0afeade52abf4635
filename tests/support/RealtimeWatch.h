#pragma once

#include <atomic>

/** Counts heap allocations and mutex locks made while a watch is active, for tests that prove an
    audio-thread path neither allocates nor locks. The executable that includes RealtimeWatch.cpp
    replaces the global allocation functions and interposes malloc, calloc, realloc and
    pthread_mutex_lock (it must be an executable of its own). */
namespace realtimewatch
{
    extern std::atomic<bool> watching;
    extern std::atomic<int> allocations;
    extern std::atomic<int> locks;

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
}
