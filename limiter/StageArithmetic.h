#pragma once

// Building blocks of the engine's per-sample arithmetic, shared by its limiting loops.
//
// The limiter's stages compute in x87 extended precision, rounded to single precision at
// the end. Next to the literal extended evaluation this header offers a fast evaluation with the
// same results: the expression is evaluated in double precision at both ends of an interval that
// is known to contain the extended value just before its final rounding. Every rounding step is
// monotonic, so when both ends round to the same float, that float is exactly the extended
// result; otherwise the caller falls back to the extended evaluation (a tiny share of samples).

#include "limiter/Coefficients.h"
#include "limiter/Extended.h"
#include "limiter/PowerLawBounds.h"

#include <cmath>
#include <limits>

#if ! defined(__SSE2__)
 #error "brennvark needs SSE2 (x86-64)"
#endif

#if defined(__FAST_MATH__)
 #error "brennvark must be compiled without -ffast-math: its results depend on every rounding"
#endif

#include <emmintrin.h>

namespace brennvark::stage
{

/** A stage's output sample: (gain * level) * scale in extended precision, rounded to float. */
inline float output (double gain, double level, Extended scale) noexcept
{
    return static_cast<float> ((Extended (gain) * Extended (level)) * scale);
}

/** A gain-table entry after a stage: the earlier entry times the stage gain in extended
    precision, rounded to float.
*/
inline float chainedGain (float earlier, double gain) noexcept
{
    return static_cast<float> (Extended (earlier) * Extended (gain));
}

/** Relative widening of the double estimates: covers their own roundings (a few 1e-16) and the
    extended roundings of the exact evaluation (a few 1e-20) many times over, while staying far
    below a float's resolution (6e-8).
*/
constexpr double roundingMargin = 1e-14;

constexpr float smallestNormalFloat = std::numeric_limits<float>::min();

/** The float that ((gain * level) * scale), formed in extended precision and rounded to single
    precision, takes for every gain in [lowerGain, upperGain] (0 < lowerGain <= upperGain,
    scale > 0). Returns false when the float is not determined, or when it would be subnormal
    (where flush-to-zero modes could make the double and the extended rounding differ).
*/
inline bool roundedProduct (double lowerGain, double upperGain, double level, double scale, float& result) noexcept
{
    const double magnitude = std::fabs (level);
    const auto lower = static_cast<float> (((lowerGain * magnitude) * scale) * (1.0 - roundingMargin));
    const auto upper = static_cast<float> (((upperGain * magnitude) * scale) * (1.0 + roundingMargin));

    if (lower != upper || (lower < smallestNormalFloat && magnitude != 0.0))
        return false;

    result = std::signbit (level) ? -lower : lower;
    return true;
}

/** roundedProduct for two levels at once (the two channels of a frame), in SSE2 lanes 0 and 1.
    Returns a bit mask with bit c set when lane c is determined; result holds the floats in its
    lanes 0 and 1.
*/
inline int roundedProducts (double lowerGain, double upperGain, __m128d level, double scale, __m128& result) noexcept
{
    const __m128d signBit = _mm_set1_pd (-0.0);
    const __m128d magnitude = _mm_andnot_pd (signBit, level);
    const __m128d lowerPre = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (_mm_set1_pd (lowerGain), magnitude), _mm_set1_pd (scale)),
                                         _mm_set1_pd (1.0 - roundingMargin));
    const __m128d upperPre = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (_mm_set1_pd (upperGain), magnitude), _mm_set1_pd (scale)),
                                         _mm_set1_pd (1.0 + roundingMargin));
    const __m128 lower = _mm_cvtpd_ps (lowerPre);
    const __m128 upper = _mm_cvtpd_ps (upperPre);

    const int same = _mm_movemask_ps (_mm_cmpeq_ps (lower, upper));
    const int normal = _mm_movemask_ps (_mm_cmpge_ps (lower, _mm_set1_ps (smallestNormalFloat)));
    const int zero = _mm_movemask_pd (_mm_cmpeq_pd (magnitude, _mm_setzero_pd()));

    result = _mm_or_ps (lower, _mm_cvtpd_ps (_mm_and_pd (level, signBit)));
    return same & (normal | zero) & 3;
}

/** Bounds on the main stage's gain: exactly 1 up to the knee, otherwise an interval around the
    ratio-50 law's value. False when the envelope lies outside the range of the bounds.
*/
inline bool boundMainGain (double envelope, const Coefficients& c, double& lower, double& upper) noexcept
{
    if (! (envelope > c.thresholdSquared))
    {
        lower = upper = 1.0;
        return true;
    }

    if (! boundCompressionPower (envelope, lower, upper))
        return false;

    lower *= c.gainScale;
    upper *= c.gainScale;
    return true;
}

} // namespace brennvark::stage
