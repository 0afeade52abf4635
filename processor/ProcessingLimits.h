#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

/** The bounds the processor holds a host's figures and samples to, whatever the host passes. */
namespace corla
{

/** Longest chunk the chain, the oversampler and the limiter engine are prepared for. A larger
    announced maximum block is prepared as this; longer host blocks are cut into chunks of it,
    and the output does not depend on where a block is cut. */
inline constexpr int longestChunk = 8192;

/** A sample rate the processor prepares for: positive and finite. */
inline bool isUsableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0;
}

/** Lowest and highest rate the filters, envelopes and ramps are designed for. Outside this range
    some designs fail: below 2.6 kHz Sheen's corners lie above the oversampled Nyquist frequency,
    and from about 10 MHz the single-precision biquad designs put their poles on or outside the
    unit circle (NaN once four times the rate leaves the float range). There they are designed as
    at the nearer end: below 8 kHz the chain behaves as at 8 kHz, above 768 kHz as at 768 kHz. */
inline constexpr double lowestDesignRate = 8000.0;
inline constexpr double highestDesignRate = 768000.0;

inline double designRateFor (double sampleRate) noexcept
{
    return std::clamp (sampleRate, lowestDesignRate, highestDesignRate);
}

/** Largest input magnitude that enters the chain: 1e10, +200 dBFS. Far beyond any real signal,
    and small enough that nothing in the chain overflows with it, at +24 dB in and out and every
    section at full amount, nor do the squares of the band analysis. */
inline constexpr float largestInputMagnitude = 1.0e10f;

/** An input sample as it enters the chain and the band analysis: NaN, an infinity or a magnitude
    above largestInputMagnitude enters as silence. */
inline float admittedInput (float x) noexcept
{
    return std::fabs (x) <= largestInputMagnitude ? x : 0.0f;
}

/** True when none of the n samples is infinite or NaN (tested on the exponent bits, so the loop
    vectorises). */
inline bool allFinite (const float* samples, int n) noexcept
{
    constexpr std::uint32_t exponentBits = 0x7f800000u; // all set: infinity or NaN
    std::uint32_t found = 0;

    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        found |= (bits & exponentBits) == exponentBits ? 1u : 0u;
    }

    return found == 0;
}

} // namespace corla
