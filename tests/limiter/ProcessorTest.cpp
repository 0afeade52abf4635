/*
 * Checks the limiter engine through its public interface, from default state and argument checks
 * to audio results with worked figures. Rejection tests go through expectRejected, which compares
 * a Snapshot taken before the call with one taken after. Audio tests build an engine with
 * prepared, change raw values where needed, then process a buffer in place, so the same array is
 * both input and result. Envelopes and meters carry over from one process call to the next, so the
 * order of calls inside a test matters.
 */
#include "limiter/Processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using brennvark::Extended;
using brennvark::Parameter;
using brennvark::Processor;

// Half of one 16-bit step: a step is 1/32768, so the bound is 1/65536, about 0.0000153.
constexpr float ditherLimit = 1.0f / 65536.0f;
const float nan = std::numeric_limits<float>::quiet_NaN();

// Everything a rejected call must leave as it was.
struct Snapshot
{
    explicit Snapshot (const Processor& p)
        : sampleRate (p.getSampleRate()), channels (p.getChannels()), maxFrames (p.getMaximumFrames()),
          prepared (p.isPrepared()), dirty (p.needsCoefficientUpdate()), envelopeA (p.getEnvelopeA()),
          envelopeB (p.getEnvelopeB()), inputPeak (p.inputPeak), outputPeak (p.outputPeak),
          minimumGain (p.minimumGain), stageBStep (p.getCoefficients().stageBStep)
    {
        for (std::size_t i = 0; i < brennvark::parameterCount; ++i)
            raw[i] = p.raw (static_cast<Parameter> (i));
    }

    // Fields are compared exactly, without tolerance, because a rejected call must not touch them;
    // a NaN in a field would make two otherwise equal snapshots differ.
    bool operator== (const Snapshot& o) const
    {
        return sampleRate == o.sampleRate && channels == o.channels && maxFrames == o.maxFrames
            && prepared == o.prepared && dirty == o.dirty && envelopeA == o.envelopeA && envelopeB == o.envelopeB
            && inputPeak == o.inputPeak && outputPeak == o.outputPeak && minimumGain == o.minimumGain
            && stageBStep == o.stageBStep && raw == o.raw;
    }

    double sampleRate;
    unsigned channels;
    std::size_t maxFrames;
    bool prepared, dirty;
    double envelopeA, envelopeB;
    std::array<float, 2> inputPeak, outputPeak;
    float minimumGain;
    double stageBStep;
    brennvark::RawValues raw {};
};

// Requires this exception type, this exact message and unchanged state. A call that returns
// normally records a nonfatal failure and still goes on to the state check, while an exception of
// an unrelated type leaves the helper and fails the test in the framework. Audio buffers lie
// outside the Snapshot, so callers compare those themselves.
template <typename Exception>
void expectRejected (Processor& p, const std::function<void()>& call, const std::string& text)
{
    const Snapshot before (p);

    try
    {
        call();
        ADD_FAILURE() << "expected \"" << text << "\"";
    }
    catch (const Exception& e)
    {
        EXPECT_EQ (text, e.what());
    }

    EXPECT_TRUE (before == Snapshot (p)) << "state changed by a rejected call (\"" << text << "\")";
}

Processor prepared (double rate, unsigned channels, std::size_t maxFrames)
{
    Processor p;
    p.prepare (rate, channels, maxFrames);
    return p;
}

TEST (Processor, NewEngine)
{
    Processor p;
    const int defaults[] = { -200, -200, 100, 0, 0, 1, 0, 0, 1, 0 };

    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ (defaults[i], p.raw (static_cast<Parameter> (i)));

    EXPECT_EQ (44100.0, p.getSampleRate());
    EXPECT_EQ (1u, p.getChannels());
    EXPECT_FALSE (p.isPrepared());
    EXPECT_TRUE (p.needsCoefficientUpdate());
    EXPECT_EQ (0u, p.getMaximumFrames());
    EXPECT_EQ (0.0, p.getCoefficients().halfMakeup);
    EXPECT_EQ (1.0f, p.minimumGain);
    EXPECT_EQ ((std::array<float, 2> { 0.0f, 0.0f }), p.inputPeak);
    EXPECT_EQ ((std::array<float, 2> { 0.0f, 0.0f }), p.outputPeak);
}

TEST (Processor, PrepareRejectsBadArgumentsBeforeAnyChange)
{
    struct Case { double rate; unsigned channels; std::size_t frames; const char* text; };
    // Several rows break more than one rule, so the reported text reveals the order of the checks.
    // 1048577 is one above the accepted maximum, and 384000.5 is exactly representable as a float,
    // so rounding the rate to float cannot bring it back into range. Ordered comparisons with NaN
    // are false, so a check that looks for rates outside the range would let NaN through.
    const Case cases[] = {
        { 48000, 0, 512, "channels" },
        { 48000, 3, 512, "channels" },
        { 1.0, 3, 0, "channels" },                        // channels are checked first
        { 48000, 2, 0, "maximum frames" },
        { 48000, 2, 1048577, "maximum frames" },
        { 1.0, 2, 0, "maximum frames" },                   // then the frames
        { 7999, 2, 512, "supported reconstruction rates: 8000..384000 Hz" },
        { 384000.5, 2, 512, "supported reconstruction rates: 8000..384000 Hz" },
        { std::numeric_limits<double>::quiet_NaN(), 1, 512, "supported reconstruction rates: 8000..384000 Hz" },
        { std::numeric_limits<double>::infinity(), 1, 512, "supported reconstruction rates: 8000..384000 Hz" },
    };

    for (bool alreadyPrepared : { false, true })
    {
        Processor p;

        if (alreadyPrepared)
            p.prepare (44100, 2, 256);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.frames << " frames");
            expectRejected<std::invalid_argument> (p, [&] { p.prepare (c.rate, c.channels, c.frames); }, c.text);
        }

        EXPECT_EQ (alreadyPrepared, p.isPrepared());
    }
}

TEST (Processor, PrepareAcceptsTheLimits)
{
    Processor p;
    p.setRaw (Parameter::threshold, -900);

    p.prepare (8000, 1, 1);
    EXPECT_TRUE (p.isPrepared());
    EXPECT_EQ (1u, p.getMaximumFrames());

    p.prepare (384000, 2, 1048576);
    EXPECT_EQ (384000.0, p.getSampleRate());
    EXPECT_EQ (2u, p.getChannels());
    EXPECT_EQ (1048576u, p.getMaximumFrames());

    p.prepare (44100.3, 2, 64);
    // The rate is kept after rounding to float, so the getter returns the float nearest to 44100.3
    // rather than the double passed in.
    EXPECT_EQ (static_cast<double> (static_cast<float> (44100.3)), p.getSampleRate());

    // Raw values survive preparation and take effect at once.
    EXPECT_EQ (-900, p.raw (Parameter::threshold));
    EXPECT_FALSE (p.needsCoefficientUpdate());
    // Raw thresholds count hundredths of a decibel: -900 is -9 dB, and squaring the linear value
    // doubles that to the -18 dB expected here.
    EXPECT_NEAR (-18.0, 20.0 * std::log10 (p.getCoefficients().thresholdSquared), 1e-9);
}

TEST (Processor, RawValuesAreClampedAndChecked)
{
    Processor p;
    p.setRaw (Parameter::ceiling, 100);
    EXPECT_EQ (0, p.raw (Parameter::ceiling));
    p.setRaw (Parameter::release, 0);
    EXPECT_EQ (1, p.raw (Parameter::release));
    p.setRaw (Parameter::spareSelector, 99);
    EXPECT_EQ (11, p.raw (Parameter::spareSelector));
    // The lowest int would overflow if it were negated or had a positive offset subtracted before
    // clamping.
    p.setRaw (Parameter::threshold, std::numeric_limits<int>::min());
    EXPECT_EQ (-3000, p.raw (Parameter::threshold));

    p.setNormalized (Parameter::release, 0.5);
    EXPECT_EQ (3066, p.raw (Parameter::release));
    // A finite position above 1 ends at the parameter's maximum, here 0, while NaN below is
    // refused because it has no nearest limit.
    p.setNormalized (Parameter::threshold, 2.0);
    EXPECT_EQ (0, p.raw (Parameter::threshold));

    const auto invalid = static_cast<Parameter> (10);
    expectRejected<std::out_of_range> (p, [&] { p.setRaw (invalid, 0); }, "parameter ID");
    expectRejected<std::out_of_range> (p, [&] { (void) p.raw (invalid); }, "parameter ID");
    expectRejected<std::out_of_range> (p, [&] { p.setNormalized (invalid, 0.5); }, "parameter ID");
    expectRejected<std::invalid_argument> (p, [&] { p.setNormalized (Parameter::release, std::nan ("")); },
                                           "nonfinite normalized value");
}

TEST (Processor, ProcessChecksBeforeAnyChange)
{
    Processor fresh;
    float sample = 0.5f;
    expectRejected<std::logic_error> (fresh, [&] { fresh.process (&sample, 1); }, "prepare must be called");
    // The prepared check comes before the empty-block shortcut, so zero frames with a null pointer
    // are refused here but accepted after prepare.
    expectRejected<std::logic_error> (fresh, [&] { fresh.process (nullptr, 0); }, "prepare must be called");
    short pcm = 100;
    expectRejected<std::logic_error> (fresh, [&] { fresh.processPcm16 (&pcm, 1); }, "prepare must be called");

    auto p = prepared (44100, 2, 64);
    std::vector<float> warm (128, 0.9f);
    // Loud audio gives nonzero envelopes and meters, and the raw write afterwards leaves an update
    // pending. A rejected call that applied the update too early would clear the flag and the
    // envelopes, which the snapshots would catch.
    p.process (warm.data(), 64);
    p.setRaw (Parameter::release, 7);   // leaves the coefficients due

    EXPECT_NO_THROW (p.process (nullptr, 0));
    EXPECT_NO_THROW (p.processPcm16 (nullptr, 0));
    expectRejected<std::invalid_argument> (p, [&] { p.process (nullptr, 1); }, "null audio");
    expectRejected<std::invalid_argument> (p, [&] { p.processPcm16 (nullptr, 1); }, "null audio");

    // Capacity counts frames, not samples: 65 stereo frames need 130 samples, one frame more than
    // was prepared.
    std::vector<float> big (130, 0.1f);
    expectRejected<std::length_error> (p, [&] { p.process (big.data(), 65); }, "audio block exceeds prepared capacity");
    std::vector<short> bigPcm (130, 1000);
    expectRejected<std::length_error> (p, [&] { p.processPcm16 (bigPcm.data(), 65); }, "PCM block exceeds prepared capacity");
    EXPECT_EQ (std::vector<short> (130, 1000), bigPcm);

    for (float bad : { nan, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        std::vector<float> block (128, 0.7f);
        // Index 77 is the second channel of frame 38. The samples before it must stay untouched
        // too, which rules out checking each sample while processing.
        block[77] = bad;
        const auto copy = block;
        expectRejected<std::invalid_argument> (p, [&] { p.process (block.data(), 64); }, "finite audio required");
        // Compared as bytes because NaN is unequal to itself.
        EXPECT_EQ (0, std::memcmp (copy.data(), block.data(), block.size() * sizeof (float)));
    }

    EXPECT_TRUE (p.needsCoefficientUpdate());
    EXPECT_GT (p.getEnvelopeB(), 0.0);
}

TEST (Processor, HalfScaleGetsTheMakeupOnly)
{
    auto p = prepared (44100, 1, 1024);
    std::vector<float> block (1024, 0.5f);
    p.process (block.data(), 1024);

    // At 0.5 the envelope stays below the default thresholdSquared of 10^-0.2, about 0.631, so the
    // stage gain is 1 and the makeup remains: 0.5 * 1.2589 = 0.6295.
    const auto expected = static_cast<float> (1.2589254117941673L * 0.5L);

    for (float y : block)
    {
        ASSERT_NEAR (expected, y, 1e-7f);
        ASSERT_NEAR (0.629f, y, 0.0005f);
    }

    EXPECT_EQ (1.0f, p.minimumGain);
    EXPECT_EQ (0.5f, p.inputPeak[0]);
    EXPECT_EQ (block[0], p.outputPeak[0]);
    EXPECT_EQ (0.0f, p.inputPeak[1]);
    EXPECT_LT (p.getEnvelopeB(), p.getCoefficients().thresholdSquared);
}

TEST (Processor, FullScaleMeetsTheCeiling)
{
    auto p = prepared (44100, 1, 1024);
    std::vector<float> block (1024, 1.0f);
    p.process (block.data(), 1024);

    // After 1024 frames the envelope is still far below the knee, so the ceiling alone cuts the
    // level of 1.2589 and the gain meter reads 1 / 1.2589 = 0.7943.
    for (float y : block)
        ASSERT_EQ (1.0f, y);

    // The ceiling takes back the two makeups: 10^-0.1.
    EXPECT_NEAR (static_cast<float> (std::pow (10.0, -0.1)), p.minimumGain, 1e-7f);
    EXPECT_EQ (1.0f, p.outputPeak[0]);

    // The slow stage-B envelope passes thresholdSquared only after about 35,000 frames.
    const double knee = p.getCoefficients().thresholdSquared;
    std::size_t frames = 1024;
    float one = 1.0f;

    // One frame per call finds the crossing to the exact frame, relying on the envelope carrying
    // over between calls. The frame bound ends the loop if the envelope stalls.
    while (p.getEnvelopeB() <= knee && frames < 100000)
    {
        // Processing is in place, so the input has to be restored for each frame.
        one = 1.0f;
        p.process (&one, 1);
        ++frames;
    }

    EXPECT_GT (frames, 30000u);
    EXPECT_LT (frames, 40000u);
}

TEST (Processor, Pcm16Figures)
{
    struct Case { short in, out; };
    // Output is truncated toward zero: 16384 is 0.5, rises to 0.62946 with the makeup and scales
    // back to 20626.2, giving 20626; its negative gives -20626, not -20627. Positive full scale
    // reaches 1.0, or 32768, which does not fit in a short and is held at 32767, while -32768
    // fits.
    const Case cases[] = { { 16384, 20626 }, { 32767, 32767 }, { -32768, -32768 }, { 8192, 10313 }, { 0, 0 }, { -16384, -20626 } };

    for (const auto& c : cases)
    {
        auto p = prepared (44100, 1, 16);
        short sample = c.in;
        p.processPcm16 (&sample, 1);
        EXPECT_EQ (c.out, sample) << c.in;
    }
}

TEST (Processor, EveryRawWriteRestartsTheEnvelopes)
{
    auto p = prepared (44100, 2, 512);
    std::vector<float> loud (1024, 0.95f), quiet (1024, 0.0f);
    p.process (loud.data(), 512);
    const double afterLoud = p.getEnvelopeB();
    ASSERT_GT (afterLoud, 0.0);

    p.setRaw (Parameter::threshold, -200);   // the value it already holds
    EXPECT_TRUE (p.needsCoefficientUpdate());
    // Silence cannot raise an envelope, so an exact zero proves that the pending update cleared
    // it; decay alone would leave a positive value.
    p.process (quiet.data(), 512);
    EXPECT_EQ (0.0, p.getEnvelopeB());
    EXPECT_FALSE (p.needsCoefficientUpdate());

    // Without a write the envelope carries over and decays.
    p.process (loud.data(), 512);
    p.process (quiet.data(), 512);
    EXPECT_GT (p.getEnvelopeB(), 0.0);
}

TEST (Processor, ResetUpdateAndMeterReset)
{
    Processor p;
    p.reset();   // before prepare: coefficients at 44100 Hz
    EXPECT_FALSE (p.needsCoefficientUpdate());
    EXPECT_EQ (brennvark::recoverCoefficients (44100, brennvark::defaultRawValues()).stageBStep, p.getCoefficients().stageBStep);

    p.prepare (48000, 2, 256);
    std::vector<float> block (512, 1.5f);
    p.process (block.data(), 256);
    ASSERT_GT (p.getEnvelopeB(), 0.0);
    ASSERT_LT (p.minimumGain, 1.0f);

    // The three calls clear different state: resetMeters keeps the envelopes, reset clears
    // envelopes and meters, and updateCoefficients clears the envelopes but keeps the meters.
    // Audio is processed again before the second and third so that there is something to clear.
    p.resetMeters();
    EXPECT_EQ (1.0f, p.minimumGain);
    EXPECT_EQ (0.0f, p.inputPeak[0]);
    EXPECT_EQ (0.0f, p.outputPeak[1]);
    EXPECT_GT (p.getEnvelopeB(), 0.0);

    p.process (block.data(), 256);
    p.reset();
    EXPECT_EQ (0.0, p.getEnvelopeB());
    EXPECT_EQ (1.0f, p.minimumGain);
    EXPECT_EQ (0.0f, p.outputPeak[0]);

    p.process (block.data(), 256);
    p.updateCoefficients();
    EXPECT_EQ (0.0, p.getEnvelopeB());
    EXPECT_LT (p.minimumGain, 1.0f);   // meters untouched
}

TEST (Processor, ChannelGainsMeterTheGainedInput)
{
    auto p = prepared (44100, 2, 8);
    p.setRaw (Parameter::gainChannel2, -600);
    std::vector<float> block { 0.25f, 0.5f, -0.25f, -0.5f };
    p.process (block.data(), 2);

    // Channel gains also count hundredths of a decibel: -600 * 0.0005 = -0.3, and 10^-0.3 is about
    // 0.501, or -6 dB.
    const double g2 = std::pow (10.0, -600 * 0.0005);
    EXPECT_EQ (0.25f, p.inputPeak[0]);
    EXPECT_EQ (static_cast<float> (Extended (g2) * Extended (0.5f)), p.inputPeak[1]);
    EXPECT_NEAR (0.5 * g2 * std::pow (10.0, 0.1), block[1], 1e-6);
}

TEST (Processor, TwoTimesPathKeepsTheFrameCountAndDelays)
{
    auto p = prepared (48000, 2, 512);
    p.setRaw (Parameter::reconstruct2x, 1);
    std::vector<float> block (1024, 0.0f);
    // Opposite signs in the two channels test that they share one gain: the outputs must be exact
    // mirror images.
    block[0] = 0.5f;
    block[1] = -0.5f;
    // Eight extra samples of 7 after the block reveal a write past its end, such as samples still
    // at the doubled rate.
    std::vector<float> guard (block.size() + 8, 7.0f);
    std::copy (block.begin(), block.end(), guard.begin());

    p.process (guard.data(), 512);

    for (std::size_t i = 1024; i < guard.size(); ++i)
        EXPECT_EQ (7.0f, guard[i]);

    // The impulse comes out later, by the two filters' delays (about 62 frames at 48 kHz).
    std::size_t loudest = 0;

    for (std::size_t f = 0; f < 512; ++f)
        if (std::fabs (guard[2 * f]) > std::fabs (guard[2 * loudest]))
            loudest = f;

    EXPECT_GE (loudest, 55u);
    EXPECT_LE (loudest, 70u);
    EXPECT_GT (guard[2 * loudest], 0.0f);
    EXPECT_EQ (-guard[2 * loudest], guard[2 * loudest + 1]);

    // In the pass band the path keeps the level: a 1 kHz tone gets only the 2 dB makeup.
    auto q = prepared (48000, 1, 4800);
    q.setRaw (Parameter::reconstruct2x, 1);
    std::vector<float> tone (4800);

    for (std::size_t f = 0; f < tone.size(); ++f)
        tone[f] = static_cast<float> (0.3 * std::sin (6.283185307179586 * 1000.0 * static_cast<double> (f) / 48000.0));

    q.process (tone.data(), 4800);
    // The first 200 frames are left out because the filters are still filling then. The expected
    // peak is 0.3 * 1.2589 = 0.378, with a tolerance of 0.003.
    const float peak = *std::max_element (tone.begin() + 200, tone.end());
    EXPECT_NEAR (0.3 * std::pow (10.0, 0.1), peak, 0.3 * 0.01);
}

TEST (Processor, DitherOnSilence)
{
    for (unsigned channels : { 1u, 2u })
    {
        auto p = prepared (44100, channels, 1024);
        // A value of 0 switches dither on. With silent input the output is dither and nothing
        // else, so its peak must be nonzero, stay within the limit and appear in the output meter.
        p.setRaw (Parameter::bypassDither, 0);
        std::vector<float> block (1024 * channels, 0.0f);
        p.process (block.data(), 1024);

        float largest = 0.0f;

        for (float y : block)
            largest = std::max (largest, std::fabs (y));

        EXPECT_GT (largest, 0.0f);
        EXPECT_LE (largest, ditherLimit);
        EXPECT_EQ (largest, std::max (p.outputPeak[0], p.outputPeak[1]));
        EXPECT_EQ (1.0f, p.minimumGain);
    }
}

TEST (Processor, HugeInputOnTheTwoTimesPathStaysFiniteAndBounded)
{
    auto p = prepared (44100, 2, 256);
    p.setRaw (Parameter::reconstruct2x, 1);
    p.setRaw (Parameter::release, 1000);   // stage A does not rise: a NaN-prone zero step
    p.setRaw (Parameter::threshold, 0);

    std::vector<float> block (512);

    for (int round = 0; round < 4; ++round)
    {
        // Both channels follow the frame pattern plus, minus, minus close to the largest float, so
        // makeup and filter overshoot can leave the float range. The block is refilled each round
        // because processing overwrote it.
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = (i / 2) % 3 == 0 ? 3.4e38f : -3.4e38f;

        p.process (block.data(), 256);

        for (float y : block)
        {
            ASSERT_TRUE (std::isfinite (y));
            ASSERT_LE (std::fabs (y), 1.0f);
        }

        EXPECT_TRUE (std::isfinite (p.getEnvelopeA()));
        EXPECT_TRUE (std::isfinite (p.getEnvelopeB()));
    }

    // Ordinary material afterwards is limited by a finite envelope, not muted by a stuck one.
    std::vector<float> normal (512, 0.1f);
    // Without this the minimum from the huge blocks would still stand and hide the gain applied to
    // the ordinary material.
    p.resetMeters();
    p.process (normal.data(), 256);

    for (float y : normal)
        ASSERT_TRUE (std::isfinite (y));

    EXPECT_TRUE (std::isfinite (p.getEnvelopeB()));
    EXPECT_GT (p.minimumGain, 0.0f);
}

} // namespace
