// Preparation with the figures a careless or hostile host may pass: rates that are not positive
// and finite, rates far outside the usual range, and announced block sizes up to INT_MAX.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "DrumSignal.h"
#include "ProcessorTestSupport.h"
#include "processor/ProcessingLimits.h"
#include "support/AudioChecks.h"

using namespace processortest;
using Access = TessalorineTestAccess;

namespace
{
    const std::vector<int> allEditions { editions::full, editions::body, editions::tape,
                                         editions::sheen, editions::attack, editions::density };

    /** Every amount of the edition at `amount`; the full edition also at +24 dB in and out with the
        limiter on, the loudest setting it has. */
    std::unique_ptr<Tessalorine> loudest (int edition)
    {
        auto p = std::make_unique<Tessalorine> (edition);

        if (edition < 0)
        {
            for (const auto& row : corlaSections)
                setPlain (*p, row.valueId, 1.0f);
            setPlain (*p, "in", 24.0f);
            setPlain (*p, "out", 24.0f);
            setPlain (*p, "limiter_enabled", 1.0f);
        }
        else
        {
            setPlain (*p, corlaSections[(size_t) edition].valueId, 1.0f);
        }

        return p;
    }
}

// A rate of 0, a negative rate, infinity or NaN is refused: a prepared processor keeps its last
// preparation (its output stays bit-identical to a twin that never saw the call), an unprepared
// one stays unprepared and passes the audio through.
TEST (PreparationLimits, RatesThatAreNotPositiveAndFiniteAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();

    for (const double rate : { 0.0, -0.0, -48000.0, inf, -inf, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (rate);
        const auto input = bursts (2, 4000, 48000.0);

        auto refused = prepared (editions::full, 0.7f, 48000.0, 512);
        auto twin = prepared (editions::full, 0.7f, 48000.0, 512);
        setPlain (*refused, "limiter_enabled", 1.0f);
        setPlain (*twin, "limiter_enabled", 1.0f);

        auto a = input, b = input;
        processInBlocks (*refused, a, 512);
        processInBlocks (*twin, b, 512);

        refused->prepareToPlay (rate, 1024);
        EXPECT_EQ (Access::maxBlockSize (*refused), 512);
        EXPECT_EQ (refused->getLatencySamples(), twin->getLatencySamples());

        a = input, b = input;
        processInBlocks (*refused, a, 512);
        processInBlocks (*twin, b, 512);
        EXPECT_EQ (bitDifferences (a, b, 2), 0);

        Tessalorine unprepared (editions::attack);
        unprepared.prepareToPlay (rate, 512);
        EXPECT_EQ (Access::oversampler (unprepared), nullptr);
        auto c = input;
        processInBlocks (unprepared, c, 512);
        EXPECT_EQ (bitDifferences (c, input, 2), 0);
    }
}

// Every positive finite rate gives finite, bounded output in every edition at its loudest
// setting, with the editor's analysis running (its band filters run at the host rate). Before,
// Body, Sheen and Density blew up (1000 and 2000 Hz) or gave NaN (the designs at huge rates), and
// the scope decimation and ramp length overflowed an int.
TEST (PreparationLimits, EveryPositiveFiniteRateGivesFiniteOutput)
{
    const auto drums = drumsignal::make (48000.0, 8192);

    for (const double rate : { DBL_TRUE_MIN, 1.0, 100.0, 1000.0, 2000.0, 2600.0, 5000.0, 1.0e6, 1.0e7,
                               1.0e12, 1.0e300, DBL_MAX })
        for (const int edition : allEditions)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, edition " + juce::String (edition));
            auto p = loudest (edition);
            p->getMotion().active = true;
            EXPECT_NO_THROW (p->prepareToPlay (rate, 512));
            EXPECT_GE (Access::scopeDecimation (*p), 1);

            auto audio = drums;
            processInBlocks (*p, audio, 512);

            // The loudest full edition is limited to the ceiling (or, outside the limiter's
            // rates, 48 dB hotter than the input); a single-section edition stays near it.
            const float bound = edition < 0 ? 1000.0f : 10.0f;
            EXPECT_LE (audiochecks::peakOrInfinity (audio), bound);

            const auto& m = p->getMotion();
            for (const float v : { m.level.load(), m.lowRms.load(), m.midRms.load(), m.highRms.load() })
                EXPECT_TRUE (std::isfinite (v));
        }
}

// Whatever maximum block the host announces, the chain, the oversampler and the limiter are
// prepared for at most 8192 samples, and nothing is thrown (INT_MAX made the oversampler's buffers
// throw std::bad_alloc). The limiter runs at every block size. A long block through such a
// preparation gives the same bits as the same audio in blocks of 512 through a preparation of 512.
TEST (PreparationLimits, AnnouncedBlockSizesAreCappedAtTheLongestChunk)
{
    for (const int announced : { 8192, 8193, 100000, 1 << 28, INT_MAX })
    {
        SCOPED_TRACE (announced);
        Tessalorine p (editions::full);
        EXPECT_NO_THROW (p.prepareToPlay (48000.0, announced));
        EXPECT_EQ (Access::maxBlockSize (p), corla::longestChunk);
        EXPECT_TRUE (Access::limiterPrepared (p));
    }

    const auto input = bursts (2, 3 * corla::longestChunk + 1000, 48000.0);

    for (const int edition : { editions::full, editions::attack })
    {
        SCOPED_TRACE (edition);
        auto capped = prepared (edition, 0.7f, 48000.0, INT_MAX);
        auto small = prepared (edition, 0.7f, 48000.0, 512);

        for (auto* p : { capped.get(), small.get() })
        {
            if (edition < 0)
            {
                setPlain (*p, "in", 12.0f);
                setPlain (*p, "limiter_enabled", 1.0f);
            }
            setPlain (*p, "attack_enabled", 0.0f); // a ramp runs across the first blocks
        }

        auto a = input, b = input;
        processInBlocks (*capped, a, a.getNumSamples());
        processInBlocks (*small, b, 512);
        EXPECT_EQ (bitDifferences (a, b, 2), 0);
    }
}
