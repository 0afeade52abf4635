// processBlock and the host's bypass, as a host drives them, must neither allocate nor lock: every
// edition, with the editor's motion record active, a playing transport, automation arriving
// between blocks, blocks shorter and longer than prepared, mono and stereo, non-finite and huge
// input, a spoilt filter state that makes the chain start afresh, the bypassed path and the
// crossfades into and out of it, and the limiter switch's fade out and in, turned around mid-way.

#include "RealtimeWatch.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using realtimewatch::Watch;
using realtimewatch::allocations;
using realtimewatch::locks;
using realtimewatch::watching;

/** A transport that plays at 120 BPM and advances with every block it is asked about. */
struct PlayingTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        info.setTimeInSamples (samples);
        ppq += 0.05;
        samples += 512;
        return info;
    }

    mutable double ppq = 0.0;
    mutable juce::int64 samples = 0;
};

/** A host's parameter change between two blocks. It is delivered as the framework's VST3 client
    delivers it, value and listeners (only the listeners bring it to the values processBlock
    reads), with the watch paused: the delivery takes the framework's listener lock, and what is
    watched is processBlock itself. */
void deliver (juce::AudioProcessorParameter& param, float normalisedValue)
{
    const bool wasWatching = watching.exchange (false);
    param.setValueNotifyingHost (normalisedValue);
    watching = wasWatching;
}

/** The host's view of the edition's parameters: every one it can automate. */
void automate (Tessalorine& p, int step)
{
    for (auto* param : p.getParameters())
        deliver (*param, std::fmod (0.37f * (float) (step + 1) + 0.11f * (float) param->getParameterIndex(), 1.0f));
}

struct Case
{
    int edition;
    int channels;
};

class ProcessBlockRealtime : public testing::TestWithParam<Case> {};

TEST (RealtimeWatchCheck, SeesAllocationsAndLocksMadeThroughTheFramework)
{
    Watch watch;
    juce::AudioBuffer<float> b (2, 64);
    juce::CriticalSection section;
    { const juce::ScopedLock lock (section); }
    watching = false;

    EXPECT_GE (allocations.load(), 1);
    EXPECT_GE (locks.load(), 1);
}

TEST_P (ProcessBlockRealtime, NeitherAllocatesNorLocks)
{
    const auto [edition, channels] = GetParam();
    constexpr int prepared = 512;

    Tessalorine p (edition);
    PlayingTransport transport;
    p.setPlayHead (&transport);

    auto layout = p.getBusesLayout();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;
    ASSERT_TRUE (p.setBusesLayout (layout));

    for (const auto& row : corlaSections)
        if (p.getParameterTree().getParameter (row.valueId) != nullptr)
            processortest::setPlain (p, row.valueId, 0.7f);

    if (editions::isFull (edition))
    {
        processortest::setPlain (p, "limiter_enabled", 1.0f);
        processortest::setPlain (p, "limiter_threshold", -12.0f);
    }

    p.getMotion().active = true;
    p.prepareToPlay (48000.0, prepared);

    // Every buffer the test hands over exists before the watch starts.
    const std::vector<int> lengths { prepared, 1, 37, prepared - 1, 3 * prepared + 5, 0, 64 };
    std::vector<juce::AudioBuffer<float>> blocks;
    for (const int length : lengths)
        blocks.push_back (processortest::bursts (channels, length, 48000.0));

    auto& nonFinite = blocks[2];
    nonFinite.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
    nonFinite.setSample (channels - 1, 9, std::numeric_limits<float>::infinity());
    nonFinite.setSample (0, 11, std::numeric_limits<float>::max());

    juce::MidiBuffer midi;
    auto warmUp = processortest::bursts (channels, prepared, 48000.0);
    p.processBlock (warmUp, midi);

    // The host's bypass: round 1 bypasses every block (the fade out, then the bypassed path on
    // its own), round 2 processes again (the fade back in), round 3 switches at every block.
    // Then the automation stops: round 4 holds the limiter on (full edition) while the last
    // ramps end, and round 5 flips its switch at every block, so its fade runs out and in and
    // turns around mid-way.
    const auto bypassed = [] (int round, size_t k) { return round == 1 || (round == 3 && k % 2 == 0); };
    constexpr int limiterRound = 5;
    bool limiterFadeSeen = false;

    {
        Watch watch;
        for (int round = 0; round <= limiterRound; ++round)
            for (size_t k = 0; k < blocks.size(); ++k)
            {
                if (round >= limiterRound - 1)
                {
                    if (editions::isFull (edition))
                        deliver (*p.getParameterTree().getParameter ("limiter_enabled"), round < limiterRound || k % 2 == 0 ? 1.0f : 0.0f);
                }
                else if (k % 2 == 1)
                    automate (p, round * 10 + (int) k);

                if (round == 1 && k == 3) // a spoilt filter state makes the chain start afresh
                    TessalorineTestAccess::bodyBandFilters (p)[0].state.z1 = std::numeric_limits<float>::quiet_NaN();

                if (bypassed (round, k))
                    p.processBlockBypassed (blocks[k], midi);
                else
                    p.processBlock (blocks[k], midi);

                const auto& fade = TessalorineTestAccess::limiterFade (p);
                limiterFadeSeen |= round == limiterRound && fade.position > 0 && fade.position < fade.rampLength;
            }
        watching = false;

        EXPECT_EQ (0, allocations.load());
        EXPECT_EQ (0, locks.load());
    }

    // The watched blocks were really processed: finite output after the non-finite burst.
    for (const auto& b : blocks)
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (b.getSample (c, i)));

    EXPECT_GT (p.getMotion().sequence.load(), 0u);
    EXPECT_EQ (limiterFadeSeen, editions::isFull (edition));
    p.setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Editions, ProcessBlockRealtime,
    testing::Values (Case { editions::full, 2 }, Case { editions::full, 1 },
                     Case { editions::body, 2 }, Case { editions::tape, 2 }, Case { editions::sheen, 2 },
                     Case { editions::attack, 2 }, Case { editions::attack, 1 }, Case { editions::density, 2 }),
    [] (const testing::TestParamInfo<Case>& testCase)
    {
        const auto edition = testCase.param.edition;
        return juce::String (editions::isFull (edition) ? "Full" : corlaSections[(size_t) edition].name).toStdString()
             + (testCase.param.channels == 1 ? "Mono" : "Stereo");
    });

} // namespace
