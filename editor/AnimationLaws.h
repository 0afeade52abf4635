#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>

#include "processor/CorlaMotion.h"

/** The small laws of the editor's animation timer, as free functions the timer and tests share. */
namespace corlaAnimation
{
    /** Time constants of the smoothing steps, in seconds. */
    inline constexpr float tauFast = 0.035f;
    inline constexpr float tauMedium = 0.045f;
    inline constexpr float tauSlow = 0.075f;
    inline constexpr float tauMidAverage = 0.13f;
    inline constexpr float tauTransient = 0.11f;

    /** Longest step a tick may take, so a stall or a hidden spell does not make values jump. */
    inline constexpr double maxStepSeconds = 0.05;

    /** A value this close to its target after a step lands on it exactly. */
    inline constexpr float snapDistance = 0.002f;

    /** Motion younger than this counts as fresh; older motion reads as silence. */
    inline constexpr double freshnessMs = 125.0;

    /** Step factor of a first-order follower with time constant tau over dt seconds. */
    inline float stepFactor (float dt, float tau) noexcept
    {
        return 1.0f - std::exp (-dt / tau);
    }

    /** Moves value toward target by the factor k and snaps once within snapDistance.
        Returns true when the value moved. */
    inline bool smoothTowards (float& value, float target, float k) noexcept
    {
        if (value == target)
            return false;

        value = value + (target - value) * k;

        if (std::abs (target - value) < snapDistance)
            value = target;

        return true;
    }

    /** As above with one factor for rising and one for falling. */
    inline bool smoothTowards (float& value, float target, float kRise, float kFall) noexcept
    {
        return smoothTowards (value, target, target > value ? kRise : kFall);
    }

    /** Beats per second of the beat clock: the host tempo limited to 0.25..5 Hz, or a free-running
        0.9 Hz while no tempo is known. */
    inline float beatRate (float bpm) noexcept
    {
        constexpr float freeRunningRate = 0.9f;
        if (bpm > 0.0f)
            return juce::jlimit (0.25f, 5.0f, bpm / 60.0f);
        return freeRunningRate;
    }

    // Card cycle: the face rests 20 s, flips in 0.64 s, the back rests 3.5 s, flips back in 0.64 s.
    inline constexpr float cardCycleSeconds = 24.78f;
    inline constexpr float cardFirstFlipStart = 20.0f;
    inline constexpr float cardFlipSeconds = 0.64f;
    inline constexpr float cardSecondFlipOffset = 4.14f; // after the first flip's start

    /** True while the card phase p (seconds into the cycle) lies inside one of the two flips. */
    inline bool inFlipWindow (float p) noexcept
    {
        const auto d = p - cardFirstFlipStart;
        return (d >= 0.0f && d < cardFlipSeconds) || d >= cardSecondFlipOffset;
    }

    /** True when the card must be repainted for a phase step from p0 to p1. */
    inline bool cardNeedsRepaint (float p0, float p1) noexcept
    {
        const auto firstFlipEnd = cardFirstFlipStart + cardFlipSeconds;
        return inFlipWindow (p0) || inFlipWindow (p1)
            || (p0 < firstFlipEnd && firstFlipEnd <= p1)
            || (p1 < firstFlipEnd && firstFlipEnd <= p0);
    }

    /** Copies the scope ring oldest first; slots not yet written lead as zeros. */
    inline void copyScopeHistory (const CorlaMotion& motion, std::uint32_t writeCount, float* history) noexcept
    {
        constexpr auto size = CorlaMotion::scopeSize;
        const auto zeros = writeCount >= size ? 0u : size - writeCount;

        for (std::uint32_t i = 0; i < size; ++i)
            history[i] = i < zeros ? 0.0f
                                   : motion.scope[(writeCount + i) % size].load (std::memory_order_relaxed);
    }

    // Reduction meter follower: fast attack, slower release, and a dead band instead of a snap.
    inline constexpr float meterRiseTau = 0.019f;
    inline constexpr float meterFallTau = 0.105f;
    inline constexpr float meterDeadBand = 0.003f;

    /** Steps the shown meter toward the measured reduction m; returns true when it changed. */
    inline bool stepMeter (float& shown, float m, float dt) noexcept
    {
        const auto tau = m > shown ? meterRiseTau : meterFallTau;
        const auto candidate = shown + (m - shown) * (1.0f - std::exp (-dt / tau));

        if (std::abs (candidate - shown) > meterDeadBand)
        {
            shown = candidate;
            return true;
        }

        return false;
    }
}
