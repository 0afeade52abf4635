#pragma once

#include "FastTanh.h"
#include "SectionBiquad.h"

namespace corla
{

/** Body: adds a saturated copy of a 135 Hz low band and takes away a 410 Hz band.

    Per channel it keeps the one-pole low-pass `low` and the band-pass biquad; both advance only
    while the section runs (amount above 0).
*/
struct BodyValues
{
    float amount = 0.0f; // W, the smoothed Body amount
    float bA = 0.37f;     // share of the saturated low band
    float bB = 0.6f;      // share of the 410 Hz band taken away
};

inline BodyValues makeBodyValues (float amount) noexcept
{
    constexpr float lowShare = 0.37f, lowShareRise = 0.11f;   // bA from 0.37 at W = 0 to 0.48 at W = 1
    constexpr float bandShare = 0.6f, bandShareFall = 0.1f;   // bB from 0.6 to 0.5

    return { amount, lowShare + lowShareRise * amount, bandShare - bandShareFall * amount };
}

/** Corner of Body's one-pole low-pass, in Hz. */
inline constexpr double bodyLowCornerHz = 135.0;
/** Centre and Q of Body's band-pass. */
inline constexpr float bodyBandHz = 410.0f, bodyBandQ = 1.35f;

/** One sample of one channel (or both lanes of a pair): s to the new s. */
template <typename T>
CORLA_ALWAYS_INLINE T bodyStep (T s, const BodyValues& v, T& low, float lowCoefficient,
                   const BiquadCoefficients& band, BiquadState<T>& bandState) noexcept
{
    constexpr float lowDrive = 3.0f; // drive of the low band into its saturation

    low = low + (s - low) * lowCoefficient;
    const T bp = runBiquad (band, bandState, s);
    return s + v.amount * (v.bA * fastTanh (lowDrive * low) - v.bB * bp);
}

} // namespace corla
