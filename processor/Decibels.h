#pragma once

#include <cmath>

namespace corla
{

/** Level at or below which a gain in decibels counts as silence. */
inline constexpr float silenceDecibels = -100.0f;

/** 10^(dB/20) in single precision, 0 at or below silenceDecibels. */
inline float decibelsToGain (float decibels) noexcept
{
    return decibels > silenceDecibels ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

} // namespace corla
