/*
 * Checks the record of scope samples, levels, tempo and clip flag that the audio side publishes as
 * atomics for the editor. The scope tests call the free functions on a bare record, while the
 * publication tests prepare a processor, feed it audio and read the atomics back. Some run whole
 * blocks through the processor, which publishes only while the active flag is set; others call
 * publishMotion directly, which publishes without that flag. Scope phase, write count and clip
 * flag carry over from chunk to chunk, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "ProcessorTestSupport.h"

using namespace processortest;
using Access = TessalorineTestAccess;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinite = std::numeric_limits<float>::infinity();

    struct FakePlayHead : juce::AudioPlayHead
    {
        // Empty until a test assigns it, which is how a host that has a play head but reports no
        // position is imitated.
        juce::Optional<PositionInfo> position;
        juce::Optional<PositionInfo> getPosition() const override { return position; }
    };

    // Every channel gets the same wave, starting at phase 0, so a result averaged over channels
    // equals that of one channel.
    juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequency, double rate, float gain = 1.0f)
    {
        juce::AudioBuffer<float> b (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (c, i, gain * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
        return b;
    }

    // With a constant signal the RMS and the peak both equal the value, whichever samples the
    // decimation picks.
    juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value)
    {
        juce::AudioBuffer<float> b (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), value, numSamples);
        return b;
    }
}

//==============================================================================
// Which samples the scope takes, and the phase carried into the next chunk.
TEST (MotionScope, DecimationAndPhaseCarry)
{
    // The phase is the index of the first sample to take in a chunk, and nextPhase is what remains
    // to be skipped in the following one. With decimation 4, phase 0 and 10 samples, indices 0, 4
    // and 8 are taken; the next would be 12, which is index 2 of the next chunk.
    struct Row { int decimation, phase, numSamples; std::vector<int> taken; int nextPhase; };
    const std::vector<Row> rows {
        { 4, 0, 10, { 0, 4, 8 }, 2 },
        { 4, 2, 1,  {},          1 },  // a chunk shorter than the phase only reduces it
        { 4, 1, 10, { 1, 5, 9 }, 3 },
        { 5, 0, 3,  { 0 },       2 },
        { 1, 0, 3,  { 0, 1, 2 }, 0 },
    };

    for (const auto& r : rows)
    {
        CorlaMotion motion;
        std::vector<float> left ((size_t) r.numSamples);
        // The values are distinct, nonzero and well inside the clamp at 2, so a stored value tells
        // exactly which index it came from.
        for (int i = 0; i < r.numSamples; ++i)
            left[(size_t) i] = 0.01f * (float) (i + 1);

        std::uint32_t count = 0;
        int phase = r.phase;
        const auto take = corla::writeScope (motion, count, phase, r.decimation, left.data(), left.data(), r.numSamples);

        EXPECT_EQ (phase, r.nextPhase);
        // This one must stop the test on failure, because the loop below would otherwise read
        // slots that were not written.
        ASSERT_EQ (take.count, (int) r.taken.size());
        EXPECT_EQ (count, (std::uint32_t) r.taken.size());
        for (size_t k = 0; k < r.taken.size(); ++k)
            EXPECT_EQ (motion.scope[k].load(), left[(size_t) r.taken[k]]);
    }
}

TEST (MotionScope, SampleChoiceClampAndNonFinite)
{
    // The sample larger in magnitude wins with its sign kept, and a tie goes to the left. The
    // result is clamped to -2..2, and a chosen value that is not finite becomes 0. The NaN cases
    // are not symmetric: a NaN on the left gives way to the right sample, but one on the right
    // yields 0 even beside a usable left.
    struct Row { float left, right, expected; };
    const std::vector<Row> rows {
        { 0.5f, -0.6f, -0.6f }, { 0.5f, -0.5f, 0.5f }, { -0.2f, 0.1f, -0.2f },
        { 3.0f, 0.0f, 2.0f },   { -7.0f, 1.0f, -2.0f },
        { notANumber, 0.1f, 0.1f }, { 0.1f, notANumber, 0.0f }, { infinite, 0.0f, 0.0f }, { 0.0f, -infinite, 0.0f },
    };

    for (const auto& r : rows)
        EXPECT_EQ (corla::scopeSample (r.left, r.right), r.expected) << r.left << " / " << r.right;

    // The 257th sample goes to slot 0 again.
    CorlaMotion motion;
    // The count is a running total that does not wrap with the 256 slots: it ends at 257 while the
    // last sample, 0.256, replaces the first one in slot 0 and slot 1 keeps 0.001.
    std::uint32_t count = 0;
    int phase = 0;
    std::vector<float> ramp (257);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.001f * (float) i;
    corla::writeScope (motion, count, phase, 1, ramp.data(), ramp.data(), 257);
    EXPECT_EQ (count, 257u);
    EXPECT_EQ (motion.scope[0].load(), ramp[256]);
    EXPECT_EQ (motion.scope[1].load(), ramp[1]);
}

//==============================================================================
// Publication only while the editor marks the record active: one per chunk, none for an empty chunk.
TEST (MotionPublication, CountsFollowTheActiveFlagAndTheChunks)
{
    auto p = prepared (editions::attack, 0.5f, 44100.0, 256);
    auto& motion = p->getMotion();
    auto signal = sine (2, 1000, 440.0, 44100.0, 0.5f);

    // The record is still inactive, so its fields keep their initial values; a beat phase of -1
    // stands for no beat.
    processInBlocks (*p, signal, 1000);
    EXPECT_EQ (motion.sequence.load(), 0u);
    EXPECT_EQ (motion.level.load(), 0.0f);
    EXPECT_EQ (motion.writeCount.load(), 0u);
    EXPECT_EQ (motion.beatPhase.load(), -1.0f);

    motion.active.store (true);
    processInBlocks (*p, signal, 1000); // chunks of 256, 256, 256 and 232
    EXPECT_EQ (motion.sequence.load(), 4u);
    // The decimation is 4 at this rate, and both 256 and 232 are multiples of 4, so each chunk
    // ends with phase 0. The phase arithmetic further down starts from that.
    EXPECT_EQ (motion.writeCount.load(), 64u + 64u + 64u + 58u);
    EXPECT_EQ (Access::scopePhase (*p), 0);
    EXPECT_GT (motion.level.load(), 0.3f);

    // A buffer without samples and one without channels both count as empty and must leave the
    // sequence alone.
    juce::AudioBuffer<float> empty (2, 0);
    Access::publishMotion (*p, empty);
    juce::AudioBuffer<float> noChannels (0, 64);
    Access::publishMotion (*p, noChannels);
    EXPECT_EQ (motion.sequence.load(), 4u);

    // A chunk that supplies no scope sample leaves the level as it was but still publishes.
    auto ten = constant (2, 10, 0.25f);
    Access::publishMotion (*p, ten); // phase 0 -> samples 0, 4, 8, phase 2
    EXPECT_NEAR (motion.level.load(), 0.25f, 1.0e-6f);
    auto one = constant (2, 1, 0.9f);
    // The phase is 2, so this single sample is skipped and the phase drops to 1. The level
    // therefore stays at 0.25 rather than moving towards 0.9, yet the sequence goes from 5 to 6.
    Access::publishMotion (*p, one);
    EXPECT_EQ (Access::scopePhase (*p), 1);
    EXPECT_NEAR (motion.level.load(), 0.25f, 1.0e-6f);
    EXPECT_EQ (motion.sequence.load(), 6u);

    motion.active.store (false);
    processInBlocks (*p, signal, 1000);
    EXPECT_EQ (motion.sequence.load(), 6u);
}

// A steady full-scale 1 kHz sine at 48 kHz: the band-pass band dominates, the level settles near
// 0.7 / sqrt 2 + 0.3. A mono chunk counts one channel; a NaN enters the band sums as 0.
TEST (MotionPublication, BandLevelsAndLevel)
{
    // A chunk of 480 samples holds exactly ten periods of 1 kHz, so the level does not depend on
    // where a chunk begins.
    auto p = prepared (editions::attack, 0.0f, 48000.0, 480);
    auto& motion = p->getMotion();
    auto signal = sine (2, 48000, 1000.0, 48000.0);

    for (int start = 0; start < signal.getNumSamples(); start += 480)
    {
        // This buffer only refers to the samples of the signal. Publishing it directly measures
        // the plain sine, with no processing in between, and one second gives the band filters
        // time to settle.
        juce::AudioBuffer<float> chunk (signal.getArrayOfWritePointers(), 2, start, 480);
        Access::publishMotion (*p, chunk);
    }

    EXPECT_GT (motion.midRms.load(), 0.3f);
    EXPECT_LT (motion.lowRms.load(), 0.02f * motion.midRms.load());
    EXPECT_LT (motion.highRms.load(), 0.05f * motion.midRms.load());
    EXPECT_NEAR (motion.level.load(), 0.7f / std::sqrt (2.0f) + 0.3f, 0.01f);

    // Mono and stereo with equal channels give the same band levels; a NaN counts as a 0.
    auto mono = prepared (editions::attack, 0.0f, 48000.0, 480);
    // Two fresh processors are used because the band filters keep state between chunks; both must
    // start from the same point for their levels to be comparable.
    auto stereo = prepared (editions::attack, 0.0f, 48000.0, 480);
    auto monoChunk = sine (1, 480, 300.0, 48000.0, 0.4f);
    auto stereoChunk = sine (2, 480, 300.0, 48000.0, 0.4f);
    // Sample 100 is 0 in the mono chunk and in the right channel, and the NaN on the left is to be
    // read as 0 too, so all channels carry the same effective signal.
    monoChunk.setSample (0, 100, 0.0f);
    stereoChunk.setSample (0, 100, notANumber);
    stereoChunk.setSample (1, 100, 0.0f);
    Access::publishMotion (*mono, monoChunk);
    Access::publishMotion (*stereo, stereoChunk);
    EXPECT_FLOAT_EQ (mono->getMotion().midRms.load(), stereo->getMotion().midRms.load());
    EXPECT_FLOAT_EQ (mono->getMotion().lowRms.load(), stereo->getMotion().lowRms.load());
    EXPECT_TRUE (std::isfinite (stereo->getMotion().highRms.load()));
}

// Tempo and beat phase from the host's play head.
TEST (MotionPublication, PlayHeadCases)
{
    struct Row
    {
        const char* what;
        bool hasPlayHead, hasPosition, playing;
        std::optional<double> bpm, ppq;
        float tempo, phase;
    };

    const double endless = std::numeric_limits<double>::infinity();
    // The phase is the position minus its floor, so -0.25 gives 0.75 rather than a negative value.
    // It is -1 when the host is stopped or the position is absent or infinite. Tempo is judged
    // separately: it is kept while stopped, and becomes 0 when absent, not positive or infinite,
    // without disturbing the phase. The fractions used are exact in binary, which allows the exact
    // comparison below.
    const std::vector<Row> rows {
        { "no play head",           false, false, false, {},       {},       0.0f,   -1.0f },
        { "no position",            true,  false, false, {},       {},       0.0f,   -1.0f },
        { "stopped with position",  true,  true,  false, 120.0,    7.25,     120.0f, -1.0f },
        { "playing",                true,  true,  true,  120.0,    7.25,     120.0f, 0.25f },
        { "playing before zero",    true,  true,  true,  98.5,     -0.25,    98.5f,  0.75f },
        { "tempo zero",             true,  true,  true,  0.0,      2.5,      0.0f,   0.5f },
        { "tempo negative",         true,  true,  true,  -90.0,    1.0,      0.0f,   0.0f },
        { "tempo infinite",         true,  true,  true,  endless,  3.125,    0.0f,   0.125f },
        { "position infinite",      true,  true,  true,  140.0,    endless,  140.0f, -1.0f },
        { "playing, no ppq",        true,  true,  true,  140.0,    {},       140.0f, -1.0f },
    };

    for (const auto& r : rows)
    {
        // A new processor for each row keeps the tempo and phase of one case from passing for the
        // result of the next.
        auto p = prepared (editions::attack, 0.0f);
        FakePlayHead head;

        if (r.hasPosition)
        {
            juce::AudioPlayHead::PositionInfo info;
            info.setIsPlaying (r.playing);
            if (r.bpm) info.setBpm (*r.bpm);
            if (r.ppq) info.setPpqPosition (*r.ppq);
            head.position = info;
        }

        p->setPlayHead (r.hasPlayHead ? &head : nullptr);
        auto chunk = constant (2, 64, 0.1f);
        Access::publishMotion (*p, chunk);

        EXPECT_EQ (p->getMotion().tempoBpm.load(), r.tempo) << r.what;
        EXPECT_EQ (p->getMotion().beatPhase.load(), r.phase) << r.what;
    }
}

// The input-clip flag: full edition only, from the raw input gain and the chunk's peak.
TEST (MotionPublication, InputClipInTheFullEditionOnly)
{
    auto full = prepared (editions::full, 0.0f);
    setPlain (*full, "in", 6.0f);

    // A single negative sample in the second channel shows that the peak is taken by magnitude and
    // over both channels.
    auto below = constant (2, 64, 0.0f);
    below.setSample (1, 10, -0.5f); // 10^(6/20) x 0.5 is about 0.998
    Access::publishMotion (*full, below);
    EXPECT_FALSE (full->getMotion().inputClip.load());

    auto above = constant (2, 64, 0.0f);
    // Just past full scale: 1.995 x 0.51 is about 1.018.
    above.setSample (1, 10, 0.51f);
    Access::publishMotion (*full, above);
    EXPECT_TRUE (full->getMotion().inputClip.load());

    Access::publishMotion (*full, below); // never set back here
    EXPECT_TRUE (full->getMotion().inputClip.load());

    auto attack = prepared (editions::attack, 0.0f);
    // Far above full scale, so only the edition can explain the flag staying off.
    auto loud = constant (2, 64, 5.0f);
    Access::publishMotion (*attack, loud);
    EXPECT_FALSE (attack->getMotion().inputClip.load());
}

// The clip test's gain is 10^(in/20) as exp10 of in × 0.05 in single precision. At "in" = -7.466 dB
// the power function gives one ulp less; there a peak that reaches full scale only with the exp10
// gain lights the lamp, and the next smaller peak does not.
TEST (MotionPublication, InputClipGainIsExp10InSinglePrecision)
{
    auto probe = prepared (editions::full, 0.0f);
    setPlain (*probe, "in", -7.466f);
    // The gain is computed from the value the parameter really holds, in case setting it rounds
    // the figure.
    const float in = probe->getParameterTree().getRawParameterValue ("in")->load();
    const float gain = ::exp10f (in * 0.05f);
    ASSERT_NE (std::pow (10.0f, in * 0.05f), gain) << "not the setting where the two forms differ";

    float peak = 1.0f / gain; // the smallest peak with gain × peak ≥ 1
    while (gain * peak < 1.0f)
        peak = std::nextafter (peak, 2.0f);
    while (gain * std::nextafter (peak, 0.0f) >= 1.0f)
        peak = std::nextafter (peak, 0.0f);

    for (const auto& [value, clips] : { std::pair { std::nextafter (peak, 0.0f), false }, std::pair { peak, true } })
    {
        // The flag stays lit once set, so each peak needs its own processor.
        auto full = prepared (editions::full, 0.0f);
        setPlain (*full, "in", -7.466f);
        auto chunk = constant (2, 64, 0.0f);
        chunk.setSample (0, 20, -value);
        Access::publishMotion (*full, chunk);
        EXPECT_EQ (full->getMotion().inputClip.load(), clips) << "peak " << value;
    }
}
