// Preparation allocates (the analysis and section filter designs, the oversampler, the limiter's
// buffers). Should memory run out, nothing may be thrown to the host: every allocation that
// prepareToPlay makes through operator new is made to fail in turn.

#include "RealtimeWatch.h"
#include "support/AudioChecks.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::unique_ptr<Tessalorine> withAmounts (int edition)
{
    auto p = std::make_unique<Tessalorine> (edition);

    for (const auto& row : corlaSections)
        if (p->getParameterTree().getParameter (row.valueId) != nullptr)
            processortest::setPlain (*p, row.valueId, 0.7f);

    if (editions::isFull (edition))
        processortest::setPlain (*p, "limiter_enabled", 1.0f);

    return p;
}

}

// Whichever allocation fails, no exception leaves prepareToPlay; the processor then either passes
// the audio through untouched (unprepared) or processes it to finite output, and the next
// preparation gives the output of a fresh instance.
TEST (PreparationUnderAllocationFailure, NothingIsThrownAndTheNextPreparationWorks)
{
    const auto input = processortest::bursts (2, 3000, 48000.0);

    for (const int edition : { editions::full, editions::attack })
    {
        int failed = 0;

        for (int failing = 0;; ++failing)
        {
            SCOPED_TRACE ("edition " + std::to_string (edition) + ", failing allocation " + std::to_string (failing));
            auto p = withAmounts (edition);
            int calls = 0;

            {
                realtimewatch::Watch watch (failing);
                EXPECT_NO_THROW (p->prepareToPlay (48000.0, 512));
                calls = realtimewatch::newCalls.load();
            }

            if (calls <= failing)
                break; // this preparation makes fewer allocations: each one has failed once

            ++failed;
            auto audio = input;
            processortest::processInBlocks (*p, audio, 512);
            EXPECT_EQ (audiochecks::nonFiniteSamples (audio), 0);
            const bool untouched = processortest::bitDifferences (audio, input, 2) == 0;
            EXPECT_EQ (untouched, TessalorineTestAccess::oversampler (*p) == nullptr);

            p->prepareToPlay (48000.0, 512);
            auto fresh = withAmounts (edition);
            fresh->prepareToPlay (48000.0, 512);

            auto a = input, b = input;
            processortest::processInBlocks (*p, a, 512);
            processortest::processInBlocks (*fresh, b, 512);
            EXPECT_EQ (processortest::bitDifferences (a, b, 2), 0);
        }

        EXPECT_GT (failed, 5) << "edition " << edition; // the preparation did allocate
    }
}
