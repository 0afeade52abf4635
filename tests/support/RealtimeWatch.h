#pragma once

#include <atomic>

/** Counts heap allocations and mutex locks made while a watch is active, for tests that prove an
    audio-thread path neither allocates nor locks, and can make one allocation fail. The executable that includes RealtimeWatch.cpp
    replaces the global allocation functions and interposes malloc, calloc, realloc and
    pthread_mutex_lock (it must be an executable of its own). */
namespace realtimewatch
{
    extern std::atomic<bool> watching;
    extern std::atomic<int> allocations;
    extern std::atomic<int> locks;

    /** Calls of the global operator new while a watch is active, and the number of the call (from
        0) that throws std::bad_alloc instead of allocating; -1 fails none. */
    extern std::atomic<int> newCalls;
    extern std::atomic<int> failingNewCall;

    struct Watch
    {
        explicit Watch (int newCallToFail = -1)
        {
            allocations = 0;
            locks = 0;
            newCalls = 0;
            failingNewCall = newCallToFail;
            watching = true;
        }

        ~Watch()
        {
            watching = false;
            failingNewCall = -1;
        }
    };
}
