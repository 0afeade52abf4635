#include <gtest/gtest.h>

#include "DrumSignal.h"
#include "ProcessorTestSupport.h"

using namespace processortest;

namespace
{
    using Access = TessalorineTestAccess;

    std::unique_ptr<Tessalorine> fullEdition (double rate = 44100.0, int block = 512)
    {
        auto p = std::make_unique<Tessalorine> (-1);
        p->prepareToPlay (rate, block);
        return p;
    }

    juce::AudioBuffer<float> sine (int numChannels, int numSamples, float amplitude, double rate = 44100.0)
    {
        juce::AudioBuffer<float> b (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate));
        return b;
    }

    /** Runs one host block of a loud sine and returns the engine's stage-B envelope afterwards. */
    double loudBlock (Tessalorine& p, int numSamples = 512)
    {
        auto b = sine (2, numSamples, 1.5f);
        processInBlocks (p, b, numSamples);
        return Access::limiter (p).getEnvelopeB();
    }
}

TEST (LimiterHandoff, PreparesTheEngineOnlyInTheFullEdition)
{
    for (int edition = -1; edition <= 4; ++edition)
    {
        auto p = std::make_unique<Tessalorine> (edition);
        if (edition < 0)
            setPlain (*p, "limiter_enabled", 1.0f);
        p->prepareToPlay (48000.0, 256);

        auto& engine = Access::limiter (*p);
        EXPECT_EQ (engine.isPrepared(), edition < 0) << "edition " << edition;

        if (edition < 0)
        {
            EXPECT_EQ (engine.getChannels(), 2u);
            EXPECT_EQ (engine.getMaximumFrames(), 256u);
            EXPECT_EQ (engine.raw (brennvark::Parameter::reconstruct2x), 0);
            EXPECT_EQ (engine.raw (brennvark::Parameter::bypassDither), 1);
        }

        auto b = sine (2, 1024, 1.5f);
        processInBlocks (*p, b, 256);
        EXPECT_EQ (p->getReductionMeter().load() > 0.0f, edition < 0);
        EXPECT_EQ (Access::limiterWasEnabled (*p), edition < 0);
        EXPECT_EQ (engine.isPrepared(), edition < 0); // a single-section edition never touches it
    }
}

TEST (LimiterHandoff, SwitchRisesResetTheEngineOnce)
{
    auto p = fullEdition();

    // Switch off: the engine does not run, the meter reads 0.
    const double untouched = loudBlock (*p);
    EXPECT_EQ (untouched, 0.0);
    EXPECT_EQ (p->getReductionMeter().load(), 0.0f);

    setPlain (*p, "limiter_enabled", 1.0f);
    const double first = loudBlock (*p);
    const double second = loudBlock (*p);
    const double third = loudBlock (*p);
    EXPECT_GT (first, 0.0);
    EXPECT_GT (second, first);  // no reset and no raw write between chunks: the envelope runs on
    EXPECT_GT (third, second);
    EXPECT_GT (p->getReductionMeter().load(), 0.0f);

    // Off: the engine runs on through the 25 ms fade (1102 frames here), then keeps its envelope
    // and is not run.
    setPlain (*p, "limiter_enabled", 0.0f);
    loudBlock (*p);
    loudBlock (*p);
    const double faded = loudBlock (*p);
    EXPECT_EQ (loudBlock (*p), faded);
    EXPECT_EQ (p->getReductionMeter().load(), 0.0f);

    setPlain (*p, "limiter_enabled", 1.0f);
    const double afterRise = loudBlock (*p);
    EXPECT_LT (afterRise, second);            // restarted from zero on the rise...
    EXPECT_NEAR (afterRise, first, 0.05 * first);
    EXPECT_GT (loudBlock (*p), afterRise);    // ...and only on the rise
}

TEST (LimiterHandoff, ThresholdAndReleaseReachTheEngineRounded)
{
    struct Case { float thresholdDb, release; int rawThreshold, rawRelease; };
    const std::vector<Case> cases {
        { -2.0f,  100.0f, -200, 100 },
        { -2.37f, 100.0f, -237, 100 },
        { -30.0f,   1.0f, -3000, 1 },
        {   0.0f, 1000.0f,   0, 1000 },
        { -6.5f,  333.0f,  -650, 333 },
    };

    auto p = fullEdition();
    setPlain (*p, "limiter_enabled", 1.0f);

    for (const auto& c : cases)
    {
        setPlain (*p, "limiter_threshold", c.thresholdDb);
        setPlain (*p, "limiter_release", c.release);
        loudBlock (*p, 64);
        EXPECT_EQ (Access::limiter (*p).raw (brennvark::Parameter::threshold), c.rawThreshold) << c.thresholdDb;
        EXPECT_EQ (Access::limiter (*p).raw (brennvark::Parameter::release), c.rawRelease) << c.release;
    }

    // While the switch is off, changes are not passed on; the next chunk with it on passes them.
    setPlain (*p, "limiter_enabled", 0.0f);
    setPlain (*p, "limiter_threshold", -12.0f);
    loudBlock (*p, 64);
    EXPECT_EQ (Access::limiter (*p).raw (brennvark::Parameter::threshold), -650);
    setPlain (*p, "limiter_enabled", 1.0f);
    loudBlock (*p, 64);
    EXPECT_EQ (Access::limiter (*p).raw (brennvark::Parameter::threshold), -1200);
}

TEST (LimiterHandoff, AChangedThresholdOrReleaseKeepsTheEnvelopesRunning)
{
    // The threshold does not enter the envelopes: after a change they are exactly those of a
    // twin whose threshold stayed, as if nothing had restarted them.
    auto moved = fullEdition();
    auto held = fullEdition();
    for (auto* p : { moved.get(), held.get() })
    {
        setPlain (*p, "limiter_enabled", 1.0f);
        loudBlock (*p);
        loudBlock (*p);
    }

    setPlain (*moved, "limiter_threshold", -3.0f);
    EXPECT_EQ (loudBlock (*moved), loudBlock (*held));
    EXPECT_EQ (Access::limiter (*moved).raw (brennvark::Parameter::threshold), -300);
    EXPECT_GT (moved->getReductionMeter().load(), 0.0f);

    // A slower release lets the envelope rise more slowly from where it was, not from zero.
    const double before = loudBlock (*moved);
    setPlain (*moved, "limiter_release", 200.0f);
    EXPECT_GT (loudBlock (*moved), before);
    EXPECT_EQ (Access::limiter (*moved).raw (brennvark::Parameter::release), 200);
}

TEST (LimiterHandoff, MeterIsTheDeepestCutAcrossSubChunks)
{
    // The same audio as one chunk of two sub-chunks, and as two chunks of one sub-chunk each: the
    // work is identical, only the meter's span differs. The single chunk reports the deeper cut.
    for (const bool loudFirst : { true, false })
    {
        auto twoChunks = fullEdition (44100.0, 256);
        auto oneChunk = fullEdition (44100.0, 256);
        for (auto* p : { twoChunks.get(), oneChunk.get() })
            setPlain (*p, "limiter_enabled", 1.0f);

        const auto loud = sine (2, 256, 2.0f);
        const auto quiet = sine (2, 256, 1.1f);
        juce::AudioBuffer<float> audio (2, 512);
        for (int ch = 0; ch < 2; ++ch)
        {
            audio.copyFrom (ch, loudFirst ? 0 : 256, loud, ch, 0, 256);
            audio.copyFrom (ch, loudFirst ? 256 : 0, quiet, ch, 0, 256);
        }

        juce::AudioBuffer<float> split (audio), whole (audio);
        std::array<float, 2> perChunk {};
        for (int half = 0; half < 2; ++half)
        {
            juce::AudioBuffer<float> chunk (split.getArrayOfWritePointers(), 2, 256 * half, 256);
            Access::processChunk (*twoChunks, chunk);
            perChunk[(size_t) half] = twoChunks->getReductionMeter().load();
        }

        Access::processChunk (*oneChunk, whole);

        EXPECT_EQ (bitDifferences (split, whole, 2), 0);
        EXPECT_GT (std::min (perChunk[0], perChunk[1]), 0.0f);
        EXPECT_NE (perChunk[0], perChunk[1]);
        EXPECT_EQ (oneChunk->getReductionMeter().load(), std::max (perChunk[0], perChunk[1])) << loudFirst;
    }

    // A chunk of no samples stores 0 while the switch is on, too.
    auto p = fullEdition();
    setPlain (*p, "limiter_enabled", 1.0f);
    loudBlock (*p);
    ASSERT_GT (p->getReductionMeter().load(), 0.0f);
    juce::AudioBuffer<float> empty (2, 0);
    Access::processChunk (*p, empty);
    EXPECT_EQ (p->getReductionMeter().load(), 0.0f);
}

TEST (LimiterHandoff, LoudDrumsNeverPassTheCeiling)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        auto p = fullEdition (rate, 480);
        for (const auto& row : corlaSections)
            setPlain (*p, row.valueId, 0.7f);
        setPlain (*p, "limiter_enabled", 1.0f);
        setPlain (*p, "limiter_threshold", -6.0f);

        auto drums = drumsignal::make (rate, (int) rate * 3);
        drums.applyGain (juce::Decibels::decibelsToGain (12.0f));
        const float inputPeak = drums.getMagnitude (0, drums.getNumSamples());
        ASSERT_GT (inputPeak, 2.0f);

        float deepest = 0.0f;
        juce::MidiBuffer midi;
        for (int start = 0; start < drums.getNumSamples(); start += 480)
        {
            juce::AudioBuffer<float> block (drums.getArrayOfWritePointers(), 2, start, std::min (480, drums.getNumSamples() - start));
            p->processBlock (block, midi);
            deepest = std::max (deepest, p->getReductionMeter().load());
        }

        EXPECT_LE (drums.getMagnitude (0, drums.getNumSamples()), 1.0f) << rate;
        EXPECT_GT (deepest, 0.5f) << rate;
    }
}

TEST (LimiterHandoff, NonFiniteValuesAfterTheChainNeverReachTheEngine)
{
    // A huge but finite input overflows inside the chain; the engine still gets finite samples.
    auto p = fullEdition (48000.0, 128);
    setPlain (*p, "limiter_enabled", 1.0f);
    setPlain (*p, "in", 24.0f);

    auto b = sine (2, 1024, 3.0e38f, 48000.0);
    EXPECT_NO_THROW (processInBlocks (*p, b, 128));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (b.getSample (c, i)) && std::abs (b.getSample (c, i)) <= 1.0f);
}

// Outside the engine's rates the full edition runs without it. Every block size is limited: the
// engine is prepared for at most the longest chunk, however large the announced block.
TEST (LimiterHandoff, RatesOutsideTheEngineRunWithoutItAndEveryBlockSizeIsLimited)
{
    struct Case { double rate; int block; bool limited; };
    const std::vector<Case> cases {
        {   8000.0,    64, true },
        {  44100.0,     1, true },
        {  44100.0,     2, true },
        {  96000.0,  4096, true },
        { 192000.0,    64, true },
        { 384000.0,    64, true },
        { 768000.0,    64, false },  // above the engine's highest rate
        {   4000.0,    64, false },  // below its lowest
        {  48000.0, 1048577, true }, // above the engine's largest block, prepared as the longest chunk
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, block " + juce::String (c.block));
        auto p = std::make_unique<Tessalorine> (-1);
        setPlain (*p, "limiter_enabled", 1.0f);
        setPlain (*p, "punch", 0.5f);
        EXPECT_NO_THROW (p->prepareToPlay (c.rate, c.block));
        EXPECT_EQ (Access::limiterPrepared (*p), c.limited);

        const int length = std::min (std::max (c.block * 2, (int) (c.rate / 20.0)), 1 << 21);
        auto b = sine (2, length, 2.0f, c.rate);
        float deepest = 0.0f;
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += c.block)
        {
            juce::AudioBuffer<float> block (b.getArrayOfWritePointers(), 2, start, std::min (c.block, length - start));
            EXPECT_NO_THROW (p->processBlock (block, midi));
            deepest = std::max (deepest, p->getReductionMeter().load());
        }

        EXPECT_EQ (deepest > 0.0f, c.limited);
        const float peak = b.getMagnitude (0, length);
        if (c.limited)
            EXPECT_LE (peak, 1.0f);
        else
            EXPECT_GT (peak, 1.0f); // the chain ran, unlimited
    }
}

// Switched off in the same block as the gains are lowered: the output stays limited until the
// ramps have passed through the chain (25 ms and the oversampler's latency), then fades to the
// unlimited output over 25 ms while the engine runs on, and the engine stops.
TEST (LimiterHandoff, SwitchingOffWhileGainsRampLimitsUntilTheRampHasPassed)
{
    constexpr double rate = 44100.0;
    constexpr int block = 64;
    auto p = fullEdition (rate, block);
    setPlain (*p, "in", 12.0f);
    setPlain (*p, "limiter_enabled", 1.0f);
    setPlain (*p, "limiter_threshold", 0.0f);
    p->prepareToPlay (rate, block);

    auto before = sine (2, 8192, 0.9f, rate);
    processInBlocks (*p, before, block);

    setPlain (*p, "in", 0.0f);
    setPlain (*p, "limiter_enabled", 0.0f);
    auto after = sine (2, 8192, 0.9f, rate);
    std::vector<bool> engineRan;
    juce::MidiBuffer midi;
    for (int start = 0; start < after.getNumSamples(); start += block)
    {
        const double envelope = Access::limiter (*p).getEnvelopeB();
        juce::AudioBuffer<float> b (after.getArrayOfWritePointers(), 2, start, block);
        p->processBlock (b, midi);
        engineRan.push_back (Access::limiter (*p).getEnvelopeB() != envelope);
    }

    const int hold = (int) std::ceil (0.025 * rate) + p->getLatencySamples();
    const int fade = (int) std::floor (0.025 * rate);
    for (size_t k = 0; k < engineRan.size(); ++k)
        EXPECT_EQ (engineRan[k], (int) k * block < hold + fade) << "block " << k;

    EXPECT_LE (after.getMagnitude (0, hold), 1.0f);
    // Past the hold the unlimited sine at 0 dB comes through.
    EXPECT_NEAR (after.getMagnitude (4096, 4096), 0.9f, 0.05f);
}

// Switched off on its own, the limiter fades out over 25 ms: the output moves from the limited
// to the unlimited one and is then exactly that of a twin that was switched off all along, while
// the meter falls with it. Switched on again during the fade or during a hold, the engine carries
// on without starting afresh.
TEST (LimiterHandoff, SwitchingOffFadesOutAndSwitchingBackDuringTheFadeOrTheHoldKeepsTheEnvelopes)
{
    constexpr int block = 64;
    constexpr int fade = 1102; // 25 ms at 44.1 kHz
    constexpr int length = 32 * block;

    auto p = fullEdition();
    auto twin = fullEdition();
    auto stayedOn = fullEdition();
    for (auto* q : { p.get(), stayedOn.get() })
    {
        setPlain (*q, "limiter_enabled", 1.0f);
        loudBlock (*q);
        loudBlock (*q);
    }
    loudBlock (*twin);
    loudBlock (*twin);

    setPlain (*p, "limiter_enabled", 0.0f);
    auto out = sine (2, length, 1.5f);
    auto unlimited = out;
    auto limited = out;
    processInBlocks (*twin, unlimited, length);
    processInBlocks (*stayedOn, limited, length);

    // No ramp in progress: the output runs linearly, frame by frame, from the limited output of the
    // instance that stayed on to the unlimited output of the twin, the two in line; the meter shows
    // a cut until the fade has ended.
    for (int start = 0; start < length; start += block)
    {
        juce::AudioBuffer<float> b (out.getArrayOfWritePointers(), 2, start, block);
        processInBlocks (*p, b, block);
        const float meter = p->getReductionMeter().load();

        if (start + block <= fade)
            EXPECT_GT (meter, 0.0f) << "block at " << start;
        else if (start >= fade)
            EXPECT_EQ (meter, 0.0f) << "block at " << start;
    }

    int measured = 0;
    float largestDeviation = 0.0f;
    for (int i = 0; i < fade; ++i)
    {
        const float l = limited.getSample (0, i), u = unlimited.getSample (0, i);
        if (std::abs (u - l) > 0.05f)
        {
            const float share = (out.getSample (0, i) - l) / (u - l);
            largestDeviation = std::max (largestDeviation, std::abs (share - (float) (i + 1) / (float) fade));
            ++measured;
        }
    }
    EXPECT_GT (measured, fade / 4);
    EXPECT_LT (largestDeviation, 1.0e-3f) << "the unlimited output's share against a linear 25 ms fade";
    for (int i = fade; i < length; ++i)
        ASSERT_EQ (out.getSample (0, i), unlimited.getSample (0, i)) << "sample " << i;

    // Switched off for one block and back on: the fade turns around, the engine ran all along and
    // its envelope is exactly that of the instance that stayed on; once the fade is back at the
    // limited end, so is the output.
    auto back = fullEdition();
    auto held = fullEdition();
    for (auto* q : { back.get(), held.get() })
    {
        setPlain (*q, "limiter_enabled", 1.0f);
        loudBlock (*q);
        loudBlock (*q);
    }
    auto turning = sine (2, 512, 1.5f);
    auto steady = turning;
    setPlain (*back, "limiter_enabled", 0.0f);
    juce::AudioBuffer<float> first (turning.getArrayOfWritePointers(), 2, 0, block);
    processInBlocks (*back, first, block);
    setPlain (*back, "limiter_enabled", 1.0f);
    juce::AudioBuffer<float> rest (turning.getArrayOfWritePointers(), 2, block, 512 - block);
    processInBlocks (*back, rest, 512 - block);
    processInBlocks (*held, steady, 512);

    EXPECT_EQ (Access::limiter (*back).getEnvelopeB(), Access::limiter (*held).getEnvelopeB());
    EXPECT_NE (turning.getSample (0, block - 1), steady.getSample (0, block - 1));
    for (int i = 2 * block; i < 512; ++i)
        ASSERT_EQ (turning.getSample (0, i), steady.getSample (0, i)) << "sample " << i;

    // Switched on again (a rise: restart), then off together with a gain change and on again
    // while the engine still runs on: no restart, the envelope carries on rising.
    setPlain (*p, "limiter_enabled", 1.0f);
    loudBlock (*p);
    const double beforeHold = loudBlock (*p);
    setPlain (*p, "limiter_enabled", 0.0f);
    setPlain (*p, "out", -3.0f);
    const double inHold = loudBlock (*p, 64);
    EXPECT_GT (inHold, beforeHold);
    setPlain (*p, "limiter_enabled", 1.0f);
    EXPECT_GT (loudBlock (*p, 64), inHold);
}

// The plug-in's own program reset ("Default") over a session with every parameter at its top:
// the gains fall from +24 dB while the limiter goes off, and no burst comes through.
TEST (LimiterHandoff, RecallingTheDefaultProgramOverAnAllMaximumSessionMakesNoBurst)
{
    constexpr double rate = 44100.0;
    constexpr int block = 512;

    const auto render = [&] (bool maximumFirst, bool recall)
    {
        auto p = std::make_unique<Tessalorine> (editions::full);
        if (maximumFirst)
            for (auto* parameter : p->getParameters())
                parameter->setValueNotifyingHost (1.0f);
        p->prepareToPlay (rate, block);

        auto drums = drumsignal::make (rate, (int) (2.0 * rate));
        juce::MidiBuffer midi;
        for (int start = 0, k = 0; start < drums.getNumSamples(); start += block, ++k)
        {
            if (recall && k == 86) // one block before the downbeat at 1 s
                p->setCurrentProgram (0);
            juce::AudioBuffer<float> b (drums.getArrayOfWritePointers(), 2, start, std::min (block, drums.getNumSamples() - start));
            p->processBlock (b, midi);
        }
        return drums;
    };

    const auto maximum = render (true, false);
    const auto defaults = render (false, false);
    const auto recalled = render (true, true);
    const int change = 86 * block;

    const float steady = std::max (maximum.getMagnitude ((int) rate / 2, (int) rate),
                                   defaults.getMagnitude ((int) rate / 2, (int) rate));
    EXPECT_LE (recalled.getMagnitude (change, (int) (0.25 * rate)), steady * juce::Decibels::decibelsToGain (1.0f));
}
