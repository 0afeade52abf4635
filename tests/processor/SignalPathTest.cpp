#include <gtest/gtest.h>

#include <cmath>

#include "DrumSignal.h"
#include "ProcessorTestSupport.h"

using namespace processortest;
using Access = TessalorineTestAccess;

namespace
{
    const std::vector<int> allEditions { editions::full, editions::body, editions::tape,
                                         editions::sheen, editions::attack, editions::density };

    /** The oversampler alone, as the processor creates it, driven block by block (up, then down). */
    juce::AudioBuffer<float> oversamplerPassThrough (const juce::AudioBuffer<float>& input, int block)
    {
        juce::dsp::Oversampling<float> os ((size_t) input.getNumChannels(), 2,
                                           juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        os.initProcessing ((size_t) block);
        os.reset();

        juce::AudioBuffer<float> out;
        out.makeCopyOf (input);

        for (int start = 0; start < out.getNumSamples(); start += block)
        {
            const int n = std::min (block, out.getNumSamples() - start);
            juce::dsp::AudioBlock<float> b (out.getArrayOfWritePointers(), (size_t) out.getNumChannels(), (size_t) start, (size_t) n);
            os.processSamplesUp (b);
            os.processSamplesDown (b);
        }

        return out;
    }

    float stateSum (Tessalorine& p, int channel)
    {
        const auto& s = Access::channelState (p)[(size_t) channel];
        return s.bodyLow + s.attackFast + s.attackSlow + s.attackLevel + s.densityLow;
    }
}

//==============================================================================
TEST (Preparation, BlockSizeScopeDecimationAndCoefficients)
{
    Tessalorine p (editions::attack);

    for (auto [block, expected] : { std::pair { 0, 1 }, { 1, 1 }, { 2, 2 }, { 512, 512 } })
    {
        p.prepareToPlay (44100.0, block);
        EXPECT_EQ (Access::maxBlockSize (p), expected) << "block " << block;
    }

    for (auto [rate, expected] : { std::pair { 44100.0, 4 }, { 48000.0, 5 }, { 25000.0, 2 }, { 35000.0, 4 },
                                   { 8000.0, 1 }, { 96000.0, 10 }, { 192000.0, 19 } })
    {
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (Access::scopeDecimation (p), expected) << "rate " << rate;
        EXPECT_EQ (Access::scopePhase (p), 0);
    }

    EXPECT_EQ (corla::analysisHighCorner (8000.0), 3200.0f);
    EXPECT_EQ (corla::analysisHighCorner (10000.0), 4000.0f);
    EXPECT_EQ (corla::analysisHighCorner (48000.0), 4000.0f);

    // The one-pole coefficients at 4 x 44.1 kHz: exp in double, rounded, subtracted in single precision.
    p.prepareToPlay (44100.0, 512);
    const double fs4 = 176400.0;
    const std::array<float, 5> expected {
        1.0f - (float) std::exp (-848.2300164692441 / fs4),
        1.0f - (float) std::exp (-1.0 / (0.0012 * fs4)),
        1.0f - (float) std::exp (-1.0 / (0.035 * fs4)),
        1.0f - (float) std::exp (-1.0 / (0.015 * fs4)),
        1.0f - (float) std::exp (-25761.059759436303 / fs4),
    };
    EXPECT_EQ (Access::onePoleCoefficients (p), expected);
}

TEST (Preparation, LatencyIsTheOversamplersAndEqualInEveryEdition)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        juce::dsp::Oversampling<float> os (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        os.initProcessing (512);
        const int expected = juce::roundToInt (os.getLatencyInSamples());
        EXPECT_GT (expected, 0);

        for (int edition : allEditions)
        {
            Tessalorine p (edition);
            p.prepareToPlay (rate, 512);
            EXPECT_EQ (p.getLatencySamples(), expected) << "edition " << edition << " at " << rate;
        }
    }
}

TEST (Preparation, SmoothersStartAtTheParametersWithNoRamp)
{
    Tessalorine p (editions::attack);
    setPlain (p, "punch", 0.8f);
    setPlain (p, "attack_enabled", 0.0f);
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (Access::smoothers (p)[5].getCurrentValue(), 0.0f);

    setPlain (p, "attack_enabled", 1.0f);
    p.prepareToPlay (44100.0, 512);
    EXPECT_FLOAT_EQ (Access::smoothers (p)[5].getCurrentValue(), 0.8f);

    for (auto& s : Access::smoothers (p))
        EXPECT_FALSE (s.isSmoothing());

    // The Attack edition has no gains: gIn is 1 and gOut carries only the Attack compensation.
    setPlain (p, "punch", 1.0f);
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (Access::chainValues (p).gIn, 1.0f);
    EXPECT_NEAR (Access::chainValues (p).gOut, 0.876f, 5.0e-4f);
}

TEST (Preparation, SingleSectionEditionRunsAt768kHz)
{
    auto p = prepared (editions::attack, 0.7f, 768000.0, 256);
    auto buffer = bursts (2, 2048, 768000.0);
    processInBlocks (*p, buffer, 256);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
}

//==============================================================================
// Amounts at 0 (every section off or at 0, gains at 0 dB): the output is the oversampler's
// pass-through, bit for bit, in every edition.
TEST (SignalPath, AmountsOfZeroPassTheOversamplerThroughBitExactly)
{
    const auto input = drumsignal::make (44100.0, 20000);
    const auto expected = oversamplerPassThrough (input, 512);

    for (int edition : allEditions)
    {
        auto p = prepared (edition, 0.0f);

        // The layout's 0 dB default of "in" and "out" reads back as 2^-19 dB once the range snaps it
        // to its 0.001 dB grid; the gains are put at exactly 0 dB here.
        if (edition == editions::full)
        {
            Access::rawParameters (*p)[0]->store (0.0f);
            Access::rawParameters (*p)[6]->store (0.0f);
            p->prepareToPlay (44100.0, 512);
        }

        auto out = input;
        processInBlocks (*p, out, 512);
        EXPECT_EQ (bitDifferences (out, expected, 2), 0) << "edition " << edition;
    }

    // The same with the amount up but its switch off.
    auto p = prepared (editions::attack, 0.9f);
    setPlain (*p, "attack_enabled", 0.0f);
    p->prepareToPlay (44100.0, 512);
    auto out = input;
    processInBlocks (*p, out, 512);
    EXPECT_EQ (bitDifferences (out, expected, 2), 0);
}

// A host block longer than prepared, and a chunk longer than prepared, run in prepared-size pieces
// with the smoothers running on: the output equals that of prepared-size blocks.
TEST (SignalPath, LongBlocksAndChunksAreCutToThePreparedSize)
{
    auto input = bursts (2, 3000);

    auto whole = prepared (editions::full, 0.6f, 44100.0, 256);
    auto pieces = prepared (editions::full, 0.6f, 44100.0, 256);
    for (auto* p : { whole.get(), pieces.get() })
        setPlain (*p, "attack_enabled", 0.0f); // a ramp runs across the pieces

    auto a = input, b = input;
    processInBlocks (*whole, a, 3000);
    processInBlocks (*pieces, b, 256);
    EXPECT_EQ (bitDifferences (a, b, 2), 0);

    // processChunk itself cuts 2.5 x maxBlockSize into 256, 256 and 128.
    auto c = input, d = input;
    juce::AudioBuffer<float> chunk (c.getArrayOfWritePointers(), 2, 0, 640);
    Access::processChunk (*whole, chunk);
    for (auto [start, n] : { std::pair { 0, 256 }, { 256, 256 }, { 512, 128 } })
    {
        juce::AudioBuffer<float> piece (d.getArrayOfWritePointers(), 2, start, n);
        Access::processChunk (*pieces, piece);
    }
    EXPECT_EQ (bitDifferences (c, d, 2), 0);
}

TEST (SignalPath, BlockOfNoSamplesChangesNothing)
{
    auto p = prepared (editions::attack, 0.7f);
    auto signal = bursts (2, 512);
    processInBlocks (*p, signal, 512);
    const auto before = Access::channelState (*p);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p->processBlock (empty, midi);

    EXPECT_EQ (std::memcmp (&before, &Access::channelState (*p), sizeof before), 0);
    EXPECT_EQ (p->getReductionMeter().load(), 0.0f);
}

TEST (SignalPath, ReleasedProcessorLeavesTheAudioUntouched)
{
    auto p = prepared (editions::attack, 0.7f);
    p->releaseResources();

    const auto input = bursts (2, 1000);
    auto out = input;
    processInBlocks (*p, out, 512);
    EXPECT_EQ (bitDifferences (out, input, 2), 0);

    p->prepareToPlay (44100.0, 512);
    processInBlocks (*p, out, 512);
    EXPECT_GT (bitDifferences (out, input, 2), 0);
}

//==============================================================================
// A switch turned off ramps its amount to 0 over 25 ms at the oversampled rate (4410 steps at
// 44.1 kHz, 1102.5 host samples), then the section stops; turned on, it ramps back the same way.
TEST (SignalPath, SwitchesRampOver25Milliseconds)
{
    auto p = prepared (editions::attack, 0.6f);
    auto& amount = Access::smoothers (*p)[5];
    const auto signal = bursts (2, 2000);

    const auto run = [&] (int numSamples)
    {
        juce::AudioBuffer<float> part (2, numSamples);
        for (int c = 0; c < 2; ++c)
            part.copyFrom (c, 0, signal, c, 0, numSamples);
        processInBlocks (*p, part, 512);
    };

    setPlain (*p, "attack_enabled", 0.0f);
    run (1102); // 4408 steps
    EXPECT_TRUE (amount.isSmoothing());
    EXPECT_NEAR (amount.getCurrentValue(), 0.6f * 2.0f / 4410.0f, 1.0e-5f); // the ramp sums float steps

    run (1); // 4412 steps
    EXPECT_FALSE (amount.isSmoothing());
    EXPECT_EQ (amount.getCurrentValue(), 0.0f);

    setPlain (*p, "attack_enabled", 1.0f);
    run (551); // 2204 steps: half-way
    EXPECT_NEAR (amount.getCurrentValue(), 0.6f * 2204.0f / 4410.0f, 1.0e-5f);
    run (552);
    EXPECT_FALSE (amount.isSmoothing());
    EXPECT_FLOAT_EQ (amount.getCurrentValue(), 0.6f);
}

// A section at amount 0 keeps its state untouched and resumes from it; one still on runs on.
TEST (SignalPath, SkippedSectionKeepsItsState)
{
    auto p = prepared (editions::full, 0.7f);
    auto signal = bursts (2, 4000);
    processInBlocks (*p, signal, 512);

    for (const char* id : { "body_enabled", "sheen_enabled", "attack_enabled" })
        setPlain (*p, id, 0.0f);

    auto fade = bursts (2, 2000);
    processInBlocks (*p, fade, 512); // the ramps end after 1103 samples

    const auto channels = Access::channelState (*p);
    const auto body = Access::bodyBandFilters (*p)[1].state;
    const auto sheen = Access::sheenPresenceFilters (*p)[0].state;

    auto more = bursts (2, 3000);
    processInBlocks (*p, more, 512);

    for (int c = 0; c < 2; ++c)
    {
        const auto& now = Access::channelState (*p)[(size_t) c];
        EXPECT_EQ (now.bodyLow, channels[(size_t) c].bodyLow);
        EXPECT_EQ (now.attackFast, channels[(size_t) c].attackFast);
        EXPECT_EQ (now.attackSlow, channels[(size_t) c].attackSlow);
        EXPECT_EQ (now.attackLevel, channels[(size_t) c].attackLevel);
        EXPECT_NE (now.densityLow, channels[(size_t) c].densityLow); // Density still runs
    }
    EXPECT_EQ (std::memcmp (&body, &Access::bodyBandFilters (*p)[1].state, sizeof body), 0);
    EXPECT_EQ (std::memcmp (&sheen, &Access::sheenPresenceFilters (*p)[0].state, sizeof sheen), 0);

    setPlain (*p, "body_enabled", 1.0f);
    processInBlocks (*p, more, 512);
    EXPECT_NE (Access::channelState (*p)[0].bodyLow, channels[0].bodyLow);
}

//==============================================================================
// Mono: only channel 0 runs; channel 1's state stays, and channel 0's output is what it is in stereo.
TEST (SignalPath, MonoRunsChannelZeroOnly)
{
    const auto input = bursts (2, 4000);

    auto stereo = prepared (editions::full, 0.7f);
    auto mono = prepared (editions::full, 0.7f);

    auto stereoOut = input;
    processInBlocks (*stereo, stereoOut, 512);

    juce::AudioBuffer<float> monoOut (1, input.getNumSamples());
    monoOut.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    processInBlocks (*mono, monoOut, 512);

    EXPECT_EQ (bitDifferences (monoOut, stereoOut, 1), 0);
    EXPECT_EQ (stateSum (*mono, 1), 0.0f);
    EXPECT_EQ (Access::bodyBandFilters (*mono)[1].state.z1, 0.0f);
    EXPECT_NE (stateSum (*mono, 0), 0.0f);

    // A stereo-prepared processor that has run in stereo keeps channel 1's state through a mono block.
    const auto kept = Access::channelState (*stereo)[1];
    const auto keptFilter = Access::sheenHighFilters (*stereo)[1].state;
    juce::AudioBuffer<float> monoBlock (1, 1024);
    monoBlock.copyFrom (0, 0, input, 0, 0, 1024);
    processInBlocks (*stereo, monoBlock, 512);
    EXPECT_EQ (std::memcmp (&kept, &Access::channelState (*stereo)[1], sizeof kept), 0);
    EXPECT_EQ (std::memcmp (&keptFilter, &Access::sheenHighFilters (*stereo)[1].state, sizeof keptFilter), 0);
}

// A host that sends more channels than it prepared: only the prepared channels (two at most) run,
// the rest are cleared; nothing is written out of bounds (the oversampler of a mono layout has one
// channel of internal buffers).
TEST (SignalPath, ExtraChannelsAreClearedNotProcessed)
{
    const auto input = bursts (4, 3000);

    auto reference = prepared (editions::full, 0.7f);
    juce::AudioBuffer<float> expected (2, input.getNumSamples());
    for (int c = 0; c < 2; ++c)
        expected.copyFrom (c, 0, input, c, 0, input.getNumSamples());
    processInBlocks (*reference, expected, 512);

    auto p = prepared (editions::full, 0.7f);
    auto out = input;
    processInBlocks (*p, out, 512);
    EXPECT_EQ (bitDifferences (out, expected, 2), 0);
    EXPECT_EQ (out.getMagnitude (2, 0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (out.getMagnitude (3, 0, out.getNumSamples()), 0.0f);

    // Prepared for a mono layout, handed a stereo block.
    Tessalorine monoLayout (editions::attack);
    setPlain (monoLayout, "punch", 0.7f);
    ASSERT_TRUE (monoLayout.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    monoLayout.prepareToPlay (44100.0, 512);
    ASSERT_EQ (Access::oversampler (monoLayout)->numChannels, 1u);

    auto monoReference = prepared (editions::attack, 0.7f);
    juce::AudioBuffer<float> monoExpected (1, input.getNumSamples());
    monoExpected.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    processInBlocks (*monoReference, monoExpected, 512);

    juce::AudioBuffer<float> stereoBlock (2, input.getNumSamples());
    for (int c = 0; c < 2; ++c)
        stereoBlock.copyFrom (c, 0, input, c, 0, input.getNumSamples());
    processInBlocks (monoLayout, stereoBlock, 700);
    EXPECT_EQ (bitDifferences (stereoBlock, monoExpected, 1), 0);
    EXPECT_EQ (stereoBlock.getMagnitude (1, 0, stereoBlock.getNumSamples()), 0.0f);
}

//==============================================================================
// A burst of NaN and infinite input samples enters the chain as silence: afterwards the output is
// exactly what it would have been with zeros there, and finite throughout (before the mend one NaN
// reached the oversampler's and the filters' states and every later sample was NaN).
TEST (SignalPath, NonFiniteInputIsFollowedByCorrectOutput)
{
    for (int edition : { editions::attack, editions::full })
    {
        auto clean = bursts (2, 8000);
        for (int i = 1000; i < 1064; ++i)
            clean.setSample (0, i, 0.0f);
        clean.setSample (1, 3000, 0.0f);
        clean.setSample (1, 3001, 0.0f);

        auto damaged = clean;
        for (int i = 1000; i < 1064; ++i)
            damaged.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
        damaged.setSample (1, 3000, std::numeric_limits<float>::infinity());
        damaged.setSample (1, 3001, -std::numeric_limits<float>::infinity());

        auto a = prepared (edition, 0.7f);
        auto b = prepared (edition, 0.7f);
        processInBlocks (*a, damaged, 512);
        processInBlocks (*b, clean, 512);

        EXPECT_EQ (bitDifferences (damaged, clean, 2), 0) << "edition " << edition;

        int nonFinite = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < damaged.getNumSamples(); ++i)
                nonFinite += std::isfinite (damaged.getSample (c, i)) ? 0 : 1;
        EXPECT_EQ (nonFinite, 0);
    }
}

//==============================================================================
// The Attack edition on a drum-like signal: at amount 0 the oversampler's pass-through, and the
// crest factor (peak over RMS) rising with the amount.
TEST (SignalPath, AttackRaisesTheCrestFactorOfDrums)
{
    const double rate = 44100.0;
    const auto input = drumsignal::make (rate, (int) (4.0 * rate));
    const int settled = (int) rate;
    std::vector<double> crest;

    for (float amount : { 0.0f, 0.5f, 1.0f })
    {
        auto p = prepared (editions::attack, amount, rate);
        auto out = input;
        processInBlocks (*p, out, 512);
        crest.push_back (drumsignal::crestFactor (out, settled));

        if (amount == 0.0f)
        {
            EXPECT_EQ (bitDifferences (out, oversamplerPassThrough (input, 512), 2), 0);
        }
    }

    std::printf ("crest factor of the Attack edition's output: input %.3f, amount 0: %.3f, 0.5: %.3f, 1: %.3f\n",
                 drumsignal::crestFactor (input, settled), crest[0], crest[1], crest[2]);
    EXPECT_GT (crest[1], crest[0] * 1.2);
    EXPECT_GT (crest[2], crest[1]);
}
