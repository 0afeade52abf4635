#pragma once

#include "FastTanh.h"

namespace corla
{

/** Tape: a soft saturator whose small-signal gain grows with the amount. No state. */
struct TapeValues
{
    float amount = 0.0f; // T, the smoothed Tape amount
    float rest = 1.0f;   // 1 - T, share of the part that tanh takes off
    float k = 1.0f;      // drive into the saturation
    float tg = 1.0f;     // small-signal gain
};

inline TapeValues makeTapeValues (float amount) noexcept
{
    constexpr float driveRise = 0.85f;              // k = 1 + 0.85·T
    constexpr float gainRise = 0.68f, gainBend = 0.14f; // tg = 1 + T·(0.68 - 0.14·T)

    return { amount, 1.0f - amount, 1.0f + driveRise * amount, 1.0f + amount * (gainRise - gainBend * amount) };
}

template <typename T>
CORLA_ALWAYS_INLINE T tapeStep (T s, const TapeValues& v) noexcept
{
    return v.rest * (s - fastTanh (s)) + fastTanh (v.k * s) * v.tg / v.k;
}

} // namespace corla
