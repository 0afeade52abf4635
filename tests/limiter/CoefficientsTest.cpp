/*
 * Checks how raw parameter values and a sample rate turn into limiter coefficients, and how the
 * envelope and gain functions use them. The tests build a raw value set from the defaults, pass it
 * to recoverCoefficients and feed the result to softKneeGain or mainGain; advanceEnvelope is
 * tested with plain numbers. Exact comparisons pin down the order and precision of the arithmetic,
 * while tolerances serve rounded reference figures. The tests share no state.
 */
#include "limiter/Coefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{
using brennvark::Coefficients;
using brennvark::Extended;
using brennvark::Parameter;

// Changes the release entry alone, so differences between two results come from that control.
brennvark::RawValues withRelease (int release)
{
    auto raw = brennvark::defaultRawValues();
    raw[static_cast<std::size_t> (Parameter::release)] = release;
    return raw;
}

// Takes an amplitude ratio, so squaring a value doubles its decibels and cubing triples them.
double dB (double linear)
{
    return 20.0 * std::log10 (linear);
}

TEST (Coefficients, RateLimits)
{
    const auto raw = brennvark::defaultRawValues();

    // Both ends of the range are accepted, 8000 and 384000 included.
    for (double rate : { 8000.0, 384000.0, 44100.0 })
        EXPECT_NO_THROW (brennvark::recoverCoefficients (rate, raw)) << rate;

    // NaN compares false with both limits, so a check that merely asks for "too low or too high"
    // would let it through.
    for (double rate : { 7999.9, 384000.1, 0.0, -44100.0, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN() })
    {
        try
        {
            brennvark::recoverCoefficients (rate, raw);
            // Records the failure without leaving the test, so the remaining rates still run.
            ADD_FAILURE() << "accepted " << rate;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ ("supported reconstruction rates: 8000..384000 Hz", e.what());
        }
    }
}

TEST (Coefficients, DefaultsAt44100And48000)
{
    const auto c = brennvark::recoverCoefficients (44100.0, brennvark::defaultRawValues());

    EXPECT_EQ (1.0, c.channelGain1);
    EXPECT_EQ (1.0, c.channelGain2);
    // The default threshold is -2 dB, about 0.794; its square lies at -4 dB and its cube at -6 dB.
    EXPECT_NEAR (-2.0, dB (c.thresholdLinear), 1e-12);
    EXPECT_NEAR (-4.0, dB (c.thresholdSquared), 1e-12);
    EXPECT_NEAR (-6.0, dB (c.thresholdCubed), 1e-12);
    EXPECT_NEAR (0.794, c.thresholdLinear, 0.001);
    EXPECT_NEAR (0.631, c.thresholdSquared, 0.001);
    EXPECT_NEAR (0.501, c.thresholdCubed, 0.001);
    EXPECT_NEAR (1.29e-9, c.stageAStep, 0.01e-9);
    EXPECT_NEAR (2.81e-5, c.stageBStep, 0.01e-5);
    EXPECT_EQ (0.0001841764560172, c.releaseComplement);
    EXPECT_NEAR (0.637, c.gainScale, 0.001);
    // The exponent 0.98 is 1 - 1/50 for a ratio of 50: -4 dB * 0.98 = -3.92 dB, about 0.637.
    EXPECT_EQ (std::pow (c.thresholdSquared, 0.98), c.gainScale);
    // The knee spans 5 dB on either side of the cubed threshold: -6 - 5 = -11 and -6 + 5 = -1.
    EXPECT_NEAR (-11.0, dB (c.kneeStart), 1e-9);
    EXPECT_NEAR (-1.0, dB (c.kneeEnd), 1e-9);
    // Half of the 2 dB between the threshold at -2 dB and the ceiling at 0 dB.
    EXPECT_NEAR (1.0, dB (c.halfMakeup), 1e-12);
    EXPECT_EQ (1.0f, c.ceilingLinear);

    // The rise steps shrink as the rate grows, 1.29e-9 * 44100 / 48000 being about 1.18e-9, while
    // the level coefficients must stay identical to the last bit.
    const auto d = brennvark::recoverCoefficients (48000.0, brennvark::defaultRawValues());
    EXPECT_NEAR (1.18e-9, d.stageAStep, 0.01e-9);
    EXPECT_NEAR (2.58e-5, d.stageBStep, 0.01e-5);
    EXPECT_EQ (c.thresholdSquared, d.thresholdSquared);
    EXPECT_EQ (c.gainScale, d.gainScale);
    EXPECT_EQ (c.kneeStart, d.kneeStart);
    EXPECT_EQ (c.kneeEnd, d.kneeEnd);
    EXPECT_EQ (c.halfMakeup, d.halfMakeup);
}

TEST (Coefficients, RiseStepsFollowTheReleaseControl)
{
    struct Case { int release; double stageA, stageB; };
    const Case cases[] = {
        { 1, 6.78e-4, 7.49e-4 },
        { 10, 2.07e-4, 5.57e-4 },
        { 1000, 0.0, 2.70e-18 },
        { 100000, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.release);
        const auto k = brennvark::recoverCoefficients (44100.0, withRelease (c.release));

        // The tolerance is 0.5 % of the expected step, because the steps range from about 1e-4
        // down to 1e-18 and one absolute tolerance could not suit them all. An expected zero must
        // be met exactly.
        if (c.stageA == 0.0)
            EXPECT_EQ (0.0, k.stageAStep);
        else
            EXPECT_NEAR (c.stageA, k.stageAStep, c.stageA * 0.005);

        if (c.stageB == 0.0)
            EXPECT_EQ (0.0, k.stageBStep);
        else
            EXPECT_NEAR (c.stageB, k.stageBStep, c.stageB * 0.005);
    }

    // The steps fall with the release value and reach exactly zero near 313 (A) and 1249 (B).
    double lastA = 1.0, lastB = 1.0;
    // Zero stands for "not found yet", which cannot clash with a real result because the sweep
    // starts at release 1.
    int firstZeroA = 0, firstZeroB = 0;

    for (int release = 1; release <= 1400; ++release)
    {
        const auto k = brennvark::recoverCoefficients (44100.0, withRelease (release));
        // Equal neighbours are allowed, since the steps stay at zero once they have reached it.
        // ASSERT ends the sweep at the first rise.
        ASSERT_LE (k.stageAStep, lastA);
        ASSERT_LE (k.stageBStep, lastB);
        lastA = k.stageAStep;
        lastB = k.stageBStep;

        if (k.stageAStep == 0.0 && firstZeroA == 0) firstZeroA = release;
        if (k.stageBStep == 0.0 && firstZeroB == 0) firstZeroB = release;
    }

    EXPECT_NEAR (313, firstZeroA, 2);
    EXPECT_NEAR (1249, firstZeroB, 2);
}

TEST (Coefficients, LevelsFollowTheirRawValues)
{
    auto raw = brennvark::defaultRawValues();
    // Raw levels count hundredths of a decibel: -3000 is -30 dB, and the factor 0.0005 below is 1
    // / (20 * 100).
    raw[static_cast<std::size_t> (Parameter::threshold)] = -3000;
    raw[static_cast<std::size_t> (Parameter::ceiling)] = -600;
    raw[static_cast<std::size_t> (Parameter::gainChannel1)] = -2000;
    raw[static_cast<std::size_t> (Parameter::gainChannel2)] = -3000;

    const auto c = brennvark::recoverCoefficients (96000.0, raw);
    EXPECT_EQ (std::pow (10.0, -2000 * 0.0005), c.channelGain1);
    EXPECT_EQ (std::pow (10.0, -3000 * 0.0005), c.channelGain2);
    // The exponent is doubled before a single pow call. Squaring an already rounded threshold
    // could differ in the last bit and fail the exact comparison.
    EXPECT_EQ (std::pow (10.0, -6000 * 0.0005), c.thresholdSquared);
    EXPECT_EQ (std::pow (10.0, -9000 * 0.0005), c.thresholdCubed);
    EXPECT_EQ (static_cast<float> (std::pow (10.0, -600 * 0.0005)), c.ceilingLinear);
    EXPECT_NEAR (12.0, dB (c.halfMakeup), 1e-9);   // half of 24 dB from threshold to ceiling
    // The pivot is three times -30 dB, so the knee runs from -95 to -85 dB.
    EXPECT_NEAR (-95.0, dB (c.kneeStart), 1e-9);
    EXPECT_NEAR (-85.0, dB (c.kneeEnd), 1e-9);
}

TEST (Coefficients, EnvelopeStep)
{
    // The arguments are level, envelope and step. A level above the envelope moves it by that
    // fraction of the distance: 0.25 + (0.5 - 0.25) * 0.1 = 0.275, computed in extended precision
    // and rounded to double once.
    EXPECT_EQ (static_cast<double> (Extended (0.25) + (Extended (0.5) - Extended (0.25)) * Extended (0.1)),
               brennvark::advanceEnvelope (0.5, 0.25, 0.1));
    EXPECT_NEAR (0.275, brennvark::advanceEnvelope (0.5, 0.25, 0.1), 1e-16);

    // With the level below the envelope, the envelope is multiplied by the release factor; neither
    // the level nor the step enters the result.
    const double decayed = brennvark::advanceEnvelope (0.25, 0.5, 0.1);
    EXPECT_LT (decayed, 0.5);
    EXPECT_EQ (static_cast<double> (Extended (0.5) * brennvark::releaseFactor), decayed);

    // Equal level and envelope, and a NaN level, take the release branch.
    EXPECT_EQ (decayed, brennvark::advanceEnvelope (0.5, 0.5, 0.1));
    EXPECT_EQ (decayed, brennvark::advanceEnvelope (std::numeric_limits<double>::quiet_NaN(), 0.5, 0.1));

    // A zero step holds the envelope while the level is above it.
    EXPECT_EQ (0.3, brennvark::advanceEnvelope (0.9, 0.3, 0.0));
}

TEST (Coefficients, ReleaseFactorIsFormedInExtendedPrecision)
{
    char text[64];
    // Doubles just below 1 lie about 1.1e-16 apart, so the digits printed beyond that show whether
    // the factor was rounded to double on the way.
    std::snprintf (text, sizeof (text), "%.23Lf", brennvark::releaseFactor);
    EXPECT_STREQ ("0.99981582354398279999935", text);
    EXPECT_NE (Extended (0.9998158235439828), brennvark::releaseFactor);
}

TEST (Coefficients, SoftKneeGain)
{
    const auto c = brennvark::recoverCoefficients (44100.0, brennvark::defaultRawValues());

    // The start of the knee still belongs to the unity region, so the gain is exactly 1 there, as
    // it is for a zero envelope.
    EXPECT_EQ (1.0, brennvark::softKneeGain (c.kneeStart, c));
    EXPECT_EQ (1.0, brennvark::softKneeGain (0.0, c));
    EXPECT_NEAR (1.185, brennvark::softKneeGain (0.4, c), 0.001);
    EXPECT_NEAR (1.0, brennvark::softKneeGain (c.thresholdCubed, c), 1e-12);
    EXPECT_EQ (c.gainScale, brennvark::softKneeGain (1.0, c));

    // The knee starts continuously and steps up by 1.96 dB at its end.
    const double justAbove = std::nextafter (c.kneeStart, 1.0);
    EXPECT_NEAR (1.0, brennvark::softKneeGain (justAbove, c), 1e-9);

    // The last value inside the knee has an effective ratio of 50: 5 dB above the pivot leaves 0.1
    // dB, hence -5.9 dB. At kneeEnd itself the main gain law takes over: -4 dB + 3 dB / 50 = -3.94
    // dB.
    const double below = std::nextafter (c.kneeEnd, 0.0);
    const double levelBelow = dB (below * brennvark::softKneeGain (below, c));
    const double levelAt = dB (c.kneeEnd * brennvark::softKneeGain (c.kneeEnd, c));
    EXPECT_NEAR (-5.9, levelBelow, 0.05);
    EXPECT_NEAR (-3.94, levelAt, 0.005);
    EXPECT_NEAR (1.96, levelAt - levelBelow, 1e-6);

    // Inside the knee the output level is thresholdCubed * (e / thresholdCubed)^(1 / ratio):
    // raised below the pivot, lowered above it.
    for (double e = c.kneeStart * 1.01; e < c.kneeEnd; e *= 1.05)
    {
        // Starting 1 % above kneeStart avoids the point where the gain is exactly 1; steps of 5 %
        // cover the 10 dB in about two dozen values.
        const double gain = brennvark::softKneeGain (e, c);
        EXPECT_EQ (e < c.thresholdCubed, gain > 1.0) << e;
    }
}

TEST (Coefficients, MainGain)
{
    const auto c = brennvark::recoverCoefficients (44100.0, brennvark::defaultRawValues());

    // The squared threshold itself is not reduced; reduction begins with the next larger double,
    // and without a jump.
    EXPECT_EQ (1.0, brennvark::mainGain (c.thresholdSquared, c));
    EXPECT_EQ (1.0, brennvark::mainGain (0.1, c));
    EXPECT_EQ (c.gainScale, brennvark::mainGain (1.0, c));
    // Above the threshold the gain is gainScale * e^-0.98, so for e = 2 it is 0.637 * 0.507 =
    // 0.323.
    EXPECT_NEAR (0.323, brennvark::mainGain (2.0, c), 0.001);
    EXPECT_NEAR (1.0, brennvark::mainGain (std::nextafter (c.thresholdSquared, 1.0), c), 1e-12);

    // Ratio 50: 20 dB over the knee comes out 0.4 dB over it.
    const double e = c.thresholdSquared * 10.0;
    EXPECT_NEAR (0.4, dB (e * brennvark::mainGain (e, c) / c.thresholdSquared), 1e-9);
}

} // namespace
