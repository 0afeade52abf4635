#pragma once

#include "FastTanh.h"
#include "SectionBiquad.h"

namespace corla
{

/** Sheen: adds a saturated 5.2 kHz high band and a 3.3 kHz presence band and lowers the direct
    signal slightly. Per channel it keeps the high-pass and the band-pass biquad. */
struct SheenValues
{
    float amount = 0.0f; // S, the smoothed Sheen amount
    float dry = 1.0f;    // share of the direct signal
    float hiG = 0.0f;    // share of the saturated high band
    float bG = 0.0f;     // share of the presence band
};

inline SheenValues makeSheenValues (float amount) noexcept
{
    constexpr float excessStart = 0.3f;                  // Sx = S above 0.3
    constexpr float dryDip = 0.08f, dryDipRate = 8.0f;   // dry falls by 0.08, reached at S = 1/8
    constexpr float highBase = 0.96f, highRise = 0.33f, highExcess = 0.48f; // hiG = S·(0.96 + 0.33·S - 0.48·Sx)
    constexpr float bandRise = 0.43f, bandExcess = 0.31f; // bG = 0.43·S - 0.31·Sx

    const float s = amount;
    const float sx = maxOf (s - excessStart, 0.0f);
    return { s,
             1.0f - dryDip * minOf (dryDipRate * s, 1.0f),
             s * (highBase + highRise * s - highExcess * sx),
             bandRise * s - bandExcess * sx };
}

/** Corner of Sheen's high-pass (Q 1/sqrt 2), centre and Q of its presence band-pass. */
inline constexpr float sheenHighHz = 5200.0f;
inline constexpr float sheenPresenceHz = 3300.0f, sheenPresenceQ = 0.85f;

template <typename T>
CORLA_ALWAYS_INLINE T sheenStep (T s, const SheenValues& v,
                    const BiquadCoefficients& high, BiquadState<T>& highState,
                    const BiquadCoefficients& presence, BiquadState<T>& presenceState) noexcept
{
    constexpr float highDrive = 1.4f; // drive of the high band into its saturation

    const T h = runBiquad (high, highState, s);
    const T b = runBiquad (presence, presenceState, s);
    return v.dry * s + v.hiG * fastTanh (highDrive * h) + v.bG * b;
}

} // namespace corla
