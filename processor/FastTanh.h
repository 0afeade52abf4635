#pragma once

#include "ChannelPair.h"

namespace corla
{

namespace detail
{
    /** tanh of a non-negative double, accurate to a few parts in 10^16 of the result.

        tanh(t) = m / (m + 2) with m = e^(2t) - 1. The exponential is split as 2^k · e^r with
        |r| <= ln 2 / 2, e^r - 1 comes from its Taylor series (no cancellation for small t), and
        m = 2^k · (e^r - 1) + (2^k - 1). Written once for a double and for a pair of doubles, so
        both give the same bits. NaN passes through; arguments from 10 on give 1 after rounding
        to single precision.
    */
    template <typename D>
    CORLA_ALWAYS_INLINE D tanhOfMagnitude (D t) noexcept
    {
        constexpr double saturation = 10.0;                     // tanh rounds to 1 in single precision from about 9.01 on
        constexpr double inverseLn2 = 1.4426950408889634074;    // 1 / ln 2
        constexpr double roundingShift = 0x1.8p52;               // adding it rounds to an integer held in the low mantissa bits
        constexpr double ln2High = 6.93147180369123816490e-01;  // ln 2, high 32 bits: k · ln2High is exact for k < 2^21
        constexpr double ln2Low = 1.90821492927058770002e-10;   // ln 2 - ln2High

        // 1/n! for the series of e^r - 1 = r + r^2 (1/2! + r/3! + ... + r^11/13!)
        constexpr double inverseFactorial[] = {
            1.0 / 2.0, 1.0 / 6.0, 1.0 / 24.0, 1.0 / 120.0, 1.0 / 720.0, 1.0 / 5040.0, 1.0 / 40320.0,
            1.0 / 362880.0, 1.0 / 3628800.0, 1.0 / 39916800.0, 1.0 / 479001600.0, 1.0 / 6227020800.0
        };

        t = minOf (D (saturation), t); // the second operand wins for NaN, so NaN stays NaN
        const D u = t + t;
        const D shifted = u * inverseLn2 + roundingShift;
        const D k = shifted - roundingShift;
        const D r = (u - k * ln2High) - k * ln2Low;

        // The series by Estrin's scheme: pairs, then pairs of pairs, so that its terms are not one
        // long chain of dependent operations.
        const D r2 = r * r;
        const D r4 = r2 * r2;
        const D r8 = r4 * r4;
        const D p0 = inverseFactorial[0] + inverseFactorial[1] * r;
        const D p1 = inverseFactorial[2] + inverseFactorial[3] * r;
        const D p2 = inverseFactorial[4] + inverseFactorial[5] * r;
        const D p3 = inverseFactorial[6] + inverseFactorial[7] * r;
        const D p4 = inverseFactorial[8] + inverseFactorial[9] * r;
        const D p5 = inverseFactorial[10] + inverseFactorial[11] * r;
        const D series = ((p0 + p1 * r2) + (p2 + p3 * r2) * r4) + (p4 + p5 * r2) * r8;

        const D expMinusOneOfR = r + r2 * series;
        const D twoToK = powerOfTwoFromShifted (shifted);
        const D m = twoToK * expMinusOneOfR + (twoToK - 1.0);
        return m / (m + 2.0);
    }
}

/** Single-precision hyperbolic tangent, within 2 ulp of std::tanh (float) for every float. */
CORLA_ALWAYS_INLINE float fastTanh (float x) noexcept
{
    return withSignOf (narrow (detail::tanhOfMagnitude (absOf (widen (x)))), x);
}

/** The same for both lanes of a pair, bit for bit. */
CORLA_ALWAYS_INLINE ChannelPair fastTanh (ChannelPair x) noexcept
{
    return withSignOf (narrow (detail::tanhOfMagnitude (absOf (widen (x)))), x);
}

} // namespace corla
