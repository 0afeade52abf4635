// The engine's audio-thread calls must not allocate or lock.

#include "RealtimeWatch.h"
#include "limiter/Processor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pthread.h>
#include <vector>

namespace
{
using brennvark::Parameter;
using brennvark::Processor;

using realtimewatch::Watch;
using realtimewatch::allocations;
using realtimewatch::locks;
using realtimewatch::watching;

// The zero counts in the next test mean something only if the watch really notices allocations and
// locks, which is shown here.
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
        // Counting stops before the checks, since GoogleTest may allocate or lock on its own. An
        // optimizer may drop an unused allocation, so at least 1 is asked for, not an exact
        // number.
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
            // Preparing the engine and creating the buffers happen before the watch starts, so
            // they are free to allocate.
            p.prepare (48000, channels, 1024);
            p.setRaw (Parameter::reconstruct2x, twoTimes);
            p.setRaw (Parameter::bypassDither, 0);

            std::vector<float> block (1024 * channels);
            std::vector<short> pcm (1024 * channels);

            for (std::size_t i = 0; i < block.size(); ++i)
            {
                // Peaks reach 1.7 * 6 * 0.3 = 3.06, well above full scale, so the limiter has work
                // to do.
                block[i] = (i % 50 < 25 ? 1.7f : -1.2f) * static_cast<float> (i % 7) * 0.3f;
                // The subtraction wraps in unsigned arithmetic and the cast to short brings the
                // value back: i = 1 gives 7919 - 32768 = -24849.
                pcm[i] = static_cast<short> ((i * 7919) % 65536 - 32768);
            }

            {
                Watch watch;
                p.reset();
                p.setRaw (Parameter::threshold, -600);
                (void) p.raw (Parameter::threshold);
                p.resetMeters();
                // Block lengths cover the prepared maximum, a single frame and an odd size, with
                // parameter writes in between so that their follow-up work is watched as well.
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
