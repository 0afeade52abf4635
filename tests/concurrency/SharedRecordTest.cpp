/*
 * Plays audio through a processor on the test thread while a second thread reads the motion record
 * and the reduction meter as an editor would, once for each of two editions. The reader loops
 * until a shared atomic flag is set and gathers what it saw in a tally, which the test checks
 * after joining. That tally is a plain struct, so the join must come before it is read. The test
 * fails on counts that move backwards, on non-finite values, or when no publication was seen.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "processor/Tessalorine.h"

namespace
{
    void setPlain (Tessalorine& p, const char* id, float plainValue)
    {
        auto* param = p.getParameterTree().getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    struct ReaderTally
    {
        int publicationsSeen = 0;
        bool countsWentBack = false;
        bool nonFinite = false;
    };

    // What the editor's timer does: write `active`, read the record in the documented orders, take the
    // clip flag by exchange, read the meter.
    ReaderTally readWhileProcessing (Tessalorine& p, const std::atomic<bool>& done)
    {
        auto& motion = p.getMotion();
        ReaderTally tally;
        std::uint32_t lastSequence = 0, lastWriteCount = 0;
        int tick = 0;

        while (! done.load())
        {
            // Ticks 0 to 149 write true and 150 to 199 write false, then the pattern repeats every
            // 200 ticks.
            motion.active.store ((tick++ / 50) % 4 != 3, std::memory_order_relaxed); // now and then hidden

            const auto sequence = motion.sequence.load (std::memory_order_acquire);
            const auto writeCount = motion.writeCount.load (std::memory_order_acquire);

            if (sequence != lastSequence)
                ++tally.publicationsSeen;

            // Neither count wraps within this run, so each only grows.
            tally.countsWentBack |= sequence < lastSequence || writeCount < lastWriteCount;
            lastSequence = sequence;
            lastWriteCount = writeCount;

            float sum = 0.0f;
            // Walks back from the newest sample. While writeCount is still 0 the unsigned
            // subtraction wraps to 4294967295, and the modulo still lands inside the ring.
            for (std::uint32_t k = 0; k < 32; ++k)
                sum += motion.scope[(writeCount - 1 - k) % CorlaMotion::scopeSize].load (std::memory_order_relaxed);

            sum += motion.level.load (std::memory_order_relaxed) + motion.highRms.load (std::memory_order_relaxed)
                 + motion.lowRms.load (std::memory_order_relaxed) + motion.midRms.load (std::memory_order_relaxed)
                 + motion.tempoBpm.load (std::memory_order_relaxed) + motion.beatPhase.load (std::memory_order_relaxed)
                 + p.getReductionMeter().load (std::memory_order_relaxed);
            motion.inputClip.exchange (false, std::memory_order_relaxed);

            // One NaN or infinity in a term carries through to the sum, so a single check covers
            // the values read above.
            tally.nonFinite |= ! std::isfinite (sum);
            std::this_thread::yield();
        }

        motion.active.store (false, std::memory_order_relaxed);
        return tally;
    }
}

// Processing on one thread while another toggles `active`, reads the motion record and the meter.
TEST (SharedRecord, AudioThreadAndReaderMeetOnlyThroughAtomics)
{
    for (int edition : { editions::full, editions::attack })
    {
        Tessalorine p (edition);
        if (edition < 0)
        {
            for (const auto& row : corlaSections)
                setPlain (p, row.valueId, 0.6f);
            setPlain (p, "in", 12.0f); // loud enough to raise the clip flag now and then
        }
        else
        {
            setPlain (p, "punch", 0.6f);
        }

        p.prepareToPlay (48000.0, 256);
        p.getMotion().active.store (true);

        std::atomic<bool> done { false };
        ReaderTally tally;
        std::thread reader ([&] { tally = readWhileProcessing (p, done); });

        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        double phase = 0.0;

        for (int n = 0; n < 1500; ++n)
        {
            // The phase runs on across blocks: 0.0261 per sample is about 199 Hz at 48 kHz, and
            // the decay restarts every 40 units, roughly every 1533 samples.
            for (int i = 0; i < block.getNumSamples(); ++i, phase += 0.0261)
            {
                const float v = (float) (0.6 * std::sin (phase) * std::exp (-std::fmod (phase, 40.0) / 8.0));
                block.setSample (0, i, v);
                block.setSample (1, i, -v);
            }
            p.processBlock (block, midi);
        }

        // The reader leaves its loop only on this flag, so joining first would hang.
        done.store (true);
        reader.join();

        EXPECT_GT (p.getMotion().sequence.load(), 0u);
        EXPECT_GT (tally.publicationsSeen, 0);
        EXPECT_FALSE (tally.countsWentBack);
        EXPECT_FALSE (tally.nonFinite);
    }
}
