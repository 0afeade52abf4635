/*
 * Compares the fast limiter arithmetic with slower evaluations over large random samples. The
 * one-lane form must either give the exact float of the extended evaluation for a whole interval
 * of gains or decline to answer. The two-lane form must agree with it in both respects, and the
 * power-law bounds must enclose std::pow closely. The generators have fixed seeds, so a failure
 * repeats; adding or removing a draw changes the values that follow.
 */
#include "limiter/PowerLawBounds.h"
#include "limiter/StageArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
using brennvark::Extended;
namespace stage = brennvark::stage;

// Unlike ==, this tells +0 from -0 and accepts two NaNs with the same bits.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

double randomLevel (std::mt19937_64& rng)
{
    // Ordinary levels mostly, with zeros, subnormal-producing and overflowing magnitudes.
    std::uniform_int_distribution<int> kind (0, 19);
    std::uniform_real_distribution<double> exponent (-8.0, 2.0);
    const double sign = (rng() & 1) != 0 ? -1.0 : 1.0;

    // Four of the twenty kinds are extremes, so about 80 percent of the levels are ordinary, from
    // 1e-8 to 1e2. 2^-140 lies below the smallest normal float, 2^-126, and magnitudes from 2^127
    // can pass the float limit once gain and scale are applied.
    switch (kind (rng))
    {
        case 0:  return sign * 0.0;
        case 1:  return sign * std::ldexp (1.0 + std::uniform_real_distribution<double> (0.0, 1.0) (rng), -140);
        case 2:  return sign * std::ldexp (1.0 + std::uniform_real_distribution<double> (0.0, 1.0) (rng), 127);
        case 3:  return sign * static_cast<double> (std::numeric_limits<float>::max());
        default: return sign * std::pow (10.0, exponent (rng));
    }
}

// Whenever the fast evaluation claims a result, it must be the extended evaluation's result for
// every gain in the interval; and for ordinary material it must almost always claim one.
TEST (StageArithmetic, RoundedProductIsTheExtendedResultWhenItAnswers)
{
    std::mt19937_64 rng (31);
    std::uniform_real_distribution<double> gainExponent (-3.0, 0.3);
    std::uniform_real_distribution<double> scaleDistribution (1.0, 5.7);
    std::uniform_real_distribution<double> within (0.0, 1.0);

    long answered = 0, ordinary = 0, ordinaryAnswered = 0;

    for (int n = 0; n < 400000; ++n)
    {
        const double level = randomLevel (rng);
        const double scale = n % 3 == 0 ? 1.0 : scaleDistribution (rng);
        double lower = std::pow (10.0, gainExponent (rng)), upper = lower;

        if (n % 2 == 1)
            upper = lower * (1.0 + 2e-11);   // as wide as the law's bounds

        float fast;

        // Declining is allowed and leaves fast unread; the counts checked at the end keep it from
        // becoming the usual answer.
        if (! stage::roundedProduct (lower, upper, level, scale, fast))
            continue;

        ++answered;
        const double middle = lower + (upper - lower) * within (rng);

        for (double gain : { lower, middle, upper })
            ASSERT_TRUE (sameBits (stage::output (gain, level, scale), fast))
                << "gain " << gain << " level " << level << " scale " << scale;
    }

    // The ordinary case: normal levels, an exact gain.
    for (int n = 0; n < 100000; ++n)
    {
        const double level = std::pow (10.0, std::uniform_real_distribution<double> (-6.0, 1.0) (rng));
        float fast;
        ++ordinary;
        ordinaryAnswered += stage::roundedProduct (0.5, 0.5, level, 1.2589254117941673, fast);
    }

    // The extreme levels may be declined, so more than three quarters is enough here, while
    // ordinary levels with an exact gain must be answered in more than 99900 of 100000 cases.
    EXPECT_GT (answered, 300000);
    EXPECT_GT (ordinaryAnswered, ordinary * 999 / 1000);
}

TEST (StageArithmetic, TwoLaneFormAgreesWithTheScalarForm)
{
    std::mt19937_64 rng (7);

    for (int n = 0; n < 200000; ++n)
    {
        const double levels[2] = { randomLevel (rng), randomLevel (rng) };
        const double lower = std::pow (10.0, std::uniform_real_distribution<double> (-2.0, 0.0) (rng));
        const double upper = n % 2 == 0 ? lower : lower * (1.0 + 2e-11);
        const double scale = 1.0 + 0.5 * (n % 7);

        __m128 lanes;
        const int determined = stage::roundedProducts (lower, upper, _mm_loadu_pd (levels), scale, lanes);
        // The store writes four floats although two lanes are of interest. Bit c of determined
        // belongs to levels[c], and a lane whose bit is clear is not compared.
        float values[4];
        _mm_storeu_ps (values, lanes);

        for (int c = 0; c < 2; ++c)
        {
            float scalar;
            const bool scalarDetermined = stage::roundedProduct (lower, upper, levels[c], scale, scalar);
            ASSERT_EQ (scalarDetermined, ((determined >> c) & 1) != 0) << levels[c];

            if (scalarDetermined)
            {
                ASSERT_TRUE (sameBits (scalar, values[c])) << levels[c];
            }
        }
    }
}

TEST (StageArithmetic, CompressionPowerBoundsBracketPow)
{
    std::mt19937_64 rng (99);
    std::uniform_real_distribution<double> logEnvelope (std::log (std::ldexp (1.0, -32)), std::log (std::ldexp (1.0, 32)));

    for (int n = 0; n < 1000000; ++n)
    {
        const double e = std::exp (logEnvelope (rng));
        double lower = 0.0, upper = 0.0;
        ASSERT_TRUE (brennvark::boundCompressionPower (e, lower, upper)) << e;

        const double p = std::pow (e, -0.98);
        ASSERT_LE (lower, p) << e;
        ASSERT_GE (upper, p) << e;
        // This limit is close to the relative width of 2e-11 that the tests above give their gain
        // intervals.
        ASSERT_LT ((upper - lower) / p, 2.1e-11) << e;
    }

    double lower = 7.0, upper = 7.0;
    // The accepted range runs from 2^-32 up to but not including 2^32, and a refusal leaves lower
    // as it was.
    EXPECT_FALSE (brennvark::boundCompressionPower (std::ldexp (1.0, 32), lower, upper));
    EXPECT_FALSE (brennvark::boundCompressionPower (std::ldexp (1.0, -33), lower, upper));
    EXPECT_FALSE (brennvark::boundCompressionPower (-0.5, lower, upper));
    EXPECT_EQ (7.0, lower);

    // Both ends of every exponent's range.
    for (int k = -32; k < 32; ++k)
    {
        // The two factors give the first and last double with exponent k; for k = 31 the last one
        // is just below the excluded 2^32.
        for (double m : { 1.0, std::nextafter (2.0, 1.0) })
        {
            const double e = std::ldexp (m, k);
            ASSERT_TRUE (brennvark::boundCompressionPower (e, lower, upper));
            const double p = std::pow (e, -0.98);
            EXPECT_TRUE (lower <= p && p <= upper) << e;
        }
    }
}

} // namespace
