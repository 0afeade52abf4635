// Input at the top of the float range, and what the chain does should its state ever hold a
// non-finite value.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include "ProcessorTestSupport.h"
#include "processor/ProcessingLimits.h"
#include "support/AudioChecks.h"

using namespace processortest;
using Access = TessalorineTestAccess;

namespace
{
    /** The full edition at +24 dB in and out, every section at 1, limiter on or off. */
    std::unique_ptr<Tessalorine> hottestFull (bool limiter, double rate = 48000.0)
    {
        auto p = prepared (editions::full, 1.0f, rate, 512);
        setPlain (*p, "in", 24.0f);
        setPlain (*p, "out", 24.0f);
        setPlain (*p, "limiter_enabled", limiter ? 1.0f : 0.0f);
        p->prepareToPlay (rate, 512); // starts at these values, no ramp
        return p;
    }

    /** Writes `value(i)` into both channels from `start` for `length` samples. */
    void overwrite (juce::AudioBuffer<float>& b, int start, int length, const std::function<float (int)>& value)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, start + i, value (i));
    }
}

// A sample of huge magnitude (up to FLT_MAX; 1e37 overflowed at +24 dB input gain) used to
// overflow inside the oversampler's filters and leave NaN in their state for good: NaN output
// from then on, or silence behind the limiter. Such samples enter the chain as silence, as
// non-finite ones do: the output equals that of a twin fed zeros there, finite throughout.
TEST (ExtremeInput, HugeSamplesEnterTheChainAsSilence)
{
    struct Burst
    {
        const char* name;
        int length;
        std::function<float (int)> value;
    };

    const std::vector<Burst> hugeBursts {
        { "DC at FLT_MAX", 2000, [] (int) { return FLT_MAX; } },
        { "DC at -1e38", 2000, [] (int) { return -1.0e38f; } },
        { "square of 1e38", 2000, [] (int i) { return (i / 50) % 2 == 0 ? 1.0e38f : -1.0e38f; } },
        { "square of 1e37", 2000, [] (int i) { return (i / 50) % 2 == 0 ? 1.0e37f : -1.0e37f; } },
        { "one sample of FLT_MAX", 1, [] (int) { return FLT_MAX; } },
        { "one sample just above the admitted bound", 1, [] (int) { return std::nextafter (corla::largestInputMagnitude, FLT_MAX); } },
    };

    struct Setup
    {
        const char* name;
        std::function<std::unique_ptr<Tessalorine>()> make;
    };

    const std::vector<Setup> setups {
        { "Attack edition", [] { return prepared (editions::attack, 0.7f, 48000.0, 512); } },
        { "Sheen edition", [] { return prepared (editions::sheen, 0.7f, 48000.0, 512); } },
        { "full edition, +24 dB", [] { return hottestFull (false); } },
        { "full edition, +24 dB, limiter on", [] { return hottestFull (true); } },
    };

    for (const auto& setup : setups)
        for (const auto& burst : hugeBursts)
        {
            SCOPED_TRACE (juce::String (setup.name) + ", " + burst.name);
            auto clean = bursts (2, 12000, 48000.0);
            overwrite (clean, 3000, burst.length, [] (int) { return 0.0f; });
            auto damaged = clean;
            overwrite (damaged, 3000, burst.length, burst.value);

            auto a = setup.make();
            auto b = setup.make();
            a->getMotion().active = true;
            b->getMotion().active = true;
            processInBlocks (*a, damaged, 512);
            processInBlocks (*b, clean, 512);

            EXPECT_EQ (audiochecks::nonFiniteSamples (damaged), 0);
            EXPECT_EQ (bitDifferences (damaged, clean, 2), 0);
            EXPECT_GT (clean.getMagnitude (0, 11000, 1000), 0.0f);

            const auto& m = a->getMotion();
            for (const float v : { m.level.load(), m.lowRms.load(), m.midRms.load(), m.highRms.load() })
                EXPECT_TRUE (std::isfinite (v));
        }
}

// The largest magnitude that still enters the chain overflows nowhere: at the loudest settings,
// at the lowest, a usual and the highest design rate, as a constant, a square, an alternation at
// the Nyquist frequency and a single sample, the output and the editor's analysis stay finite.
TEST (ExtremeInput, TheLargestAdmittedInputOverflowsNowhere)
{
    constexpr float b = corla::largestInputMagnitude;

    const std::vector<std::function<float (int)>> signals {
        [] (int) { return b; },
        [] (int i) { return (i / 7) % 2 == 0 ? b : -b; },
        [] (int i) { return i % 2 == 0 ? b : -b; },
        [] (int i) { return i == 0 ? -b : 0.0f; },
    };

    for (const double rate : { 8000.0, 48000.0, 768000.0 })
        for (const bool limiter : { false, true })
            for (size_t s = 0; s < signals.size(); ++s)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, limiter " + (limiter ? "on" : "off") + ", signal " + juce::String ((int) s));
                auto p = hottestFull (limiter, rate);
                p->getMotion().active = true;

                juce::AudioBuffer<float> audio (2, 4096);
                audio.clear();
                overwrite (audio, 0, 2048, signals[s]);
                processInBlocks (*p, audio, 512);

                EXPECT_EQ (audiochecks::nonFiniteSamples (audio), 0);
                const auto& m = p->getMotion();
                for (const float v : { m.level.load(), m.lowRms.load(), m.midRms.load(), m.highRms.load() })
                    EXPECT_TRUE (std::isfinite (v));
            }

    for (const int edition : { editions::body, editions::tape, editions::sheen, editions::attack, editions::density })
    {
        auto p = prepared (edition, 1.0f, 48000.0, 512);
        juce::AudioBuffer<float> audio (2, 4096);
        audio.clear();
        overwrite (audio, 0, 2048, signals[1]);
        processInBlocks (*p, audio, 512);
        EXPECT_EQ (audiochecks::nonFiniteSamples (audio), 0) << "edition " << edition;
    }
}

// Should a non-finite value ever reach the chain's state (here put there directly), the sub-chunk
// comes out silent and the chain starts afresh: from the next block on the output equals that of a
// fresh preparation fed silence in place of the spoilt block. Before, the value stayed for good:
// NaN output from a filter, or a silently broken Attack envelope.
TEST (ExtremeInput, ANonFiniteChainStateIsClearedAtOnce)
{
    struct Spoil
    {
        const char* name;
        std::function<void (Tessalorine&)> apply;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    const std::vector<Spoil> spoils {
        { "Body band filter", [=] (Tessalorine& p) { Access::bodyBandFilters (p)[0].state.z1 = nan; } },
        { "Sheen high filter", [=] (Tessalorine& p) { Access::sheenHighFilters (p)[1].state.z2 = inf; } },
        { "Sheen presence filter", [=] (Tessalorine& p) { Access::sheenPresenceFilters (p)[0].state.z2 = nan; } },
        { "Attack fast envelope", [=] (Tessalorine& p) { Access::channelState (p)[0].attackFast = nan; } },
        { "Attack level envelope", [=] (Tessalorine& p) { Access::channelState (p)[1].attackLevel = inf; } },
        { "Density low-pass", [=] (Tessalorine& p) { Access::channelState (p)[1].densityLow = -inf; } },
        { "Body low-pass", [=] (Tessalorine& p) { Access::channelState (p)[0].bodyLow = nan; } },
    };

    const auto input = bursts (2, 6 * 512, 48000.0);

    for (const auto& spoil : spoils)
    {
        SCOPED_TRACE (spoil.name);
        auto spoilt = prepared (editions::full, 0.7f, 48000.0, 512);
        auto fresh = prepared (editions::full, 0.7f, 48000.0, 512);

        auto a = input;
        processInBlocks (*spoilt, a, 512); // some history, then the damage
        spoil.apply (*spoilt);

        auto b = input;
        auto expected = input;
        juce::AudioBuffer<float> firstBlock (expected.getArrayOfWritePointers(), 2, 0, 512);
        firstBlock.clear();
        processInBlocks (*spoilt, b, 512);
        processInBlocks (*fresh, expected, 512);

        EXPECT_EQ (audiochecks::nonFiniteSamples (b), 0);
        EXPECT_EQ (b.getMagnitude (0, 512), 0.0f);
        EXPECT_EQ (bitDifferences (b, expected, 2), 0);
    }
}
