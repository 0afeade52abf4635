#pragma once

#include <cmath>

#include "ChannelPair.h"
#include "Decibels.h"

namespace corla
{

/** Density: a level-dependent waveshaper that adds a share of the difference between the shaped
    value and a 4.1 kHz low-pass of its input, lifts loud values a little and lowers the level for
    amounts above 0.4. Per channel it keeps the one-pole low-pass `low`, fed with the section's input.
*/
struct DensityValues
{
    float amount = 0.0f; // D, the smoothed Density amount
    float drive = 0.0f;  // strength of the waveshaper
    float mix = 0.0f;    // share of (shaped - low-passed input) added
    float lift = 0.0f;   // lift of loud values
    float comp = 1.0f;   // level compensation, 10^(-6.2 · max(D - 0.4, 0) / 20)
};

inline DensityValues makeDensityValues (float amount) noexcept
{
    constexpr float kneeStart = 0.36f, kneeWidth = 0.14f;        // Dk rises from D = 0.36 to 0.5
    constexpr float softenStart = 0.5f, softenRate = 4.0f;       // Dq falls from D = 0.5 to 0.75 ...
    constexpr float softenDepth = 0.8f;                          // ... by 0.8
    constexpr float tameStart = 0.4f;                            // Dx = D above 0.4
    constexpr float driveBase = 1.33f, driveKnee = 0.43f;        // drive = (1.33 + 0.43·Dq·Dk)·D15·(1 - 0.44·Dx)
    constexpr float driveTame = 0.44f;
    constexpr float mixBase = 0.12f, mixKnee = 0.58f;            // mix = (0.12 + 0.58·Dk)·D15
    constexpr float liftDepth = 0.44f;                           // lift = 0.44·D15·Dk
    constexpr float compDecibelsPerDx = -6.2f;                   // comp = 10^(-6.2·Dx/20)

    const float d = amount;
    const float d15 = d * std::sqrt (d);
    const float dk = clamp01 ((d - kneeStart) / kneeWidth);
    const float dq = 1.0f - softenDepth * clamp01 (softenRate * (d - softenStart));
    const float dx = maxOf (d - tameStart, 0.0f);

    DensityValues v;
    v.amount = d;
    v.drive = (driveBase + driveKnee * dq * dk) * d15 * (1.0f - driveTame * dx);
    v.mix = (mixBase + mixKnee * dk) * d15;
    v.lift = liftDepth * d15 * dk;
    v.comp = decibelsToGain (compDecibelsPerDx * dx);
    return v;
}

/** Corner of Density's one-pole low-pass, in Hz. */
inline constexpr double densityLowCornerHz = 4100.0;

template <typename T>
CORLA_ALWAYS_INLINE T densityStep (T s, const DensityValues& v, T& low, float lowCoefficient) noexcept
{
    constexpr float liftStart = 0.27f;                  // |y| where the lift begins ...
    constexpr float liftInverseWidth = 1.0f / 0.3f;     // ... reaching full lift 0.3 above it

    const T a = maxOf (1.0f - absOf (s), T (0.0f));
    const T y = s + v.drive * s * (a * a);
    low = low + (s - low) * lowCoefficient;
    const T g = clamp01 ((absOf (y) - liftStart) * liftInverseWidth);
    return v.comp * (1.0f + v.lift * g) * (y + v.mix * (y - low));
}

} // namespace corla
