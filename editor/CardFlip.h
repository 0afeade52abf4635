#pragma once

#include "AnimationLaws.h"

#include <array>

/** The playing card's flip plan: which side of the card is drawn at a moment of the card cycle,
    and how each drawn card lies. The card painter draws the poses in order, the outgoing card
    first and the incoming card over it. */
namespace corlaCard
{
    enum class Side { face, back };

    /** How one card is drawn over the card rectangle. */
    struct Pose
    {
        Side side = Side::face;
        float offsetX = 0.0f;   // shift of the card's centre, in card widths
        float offsetY = 0.0f;   // ... and in card heights
        float curl = 0.0f;      // 0 flat; larger values bend the top edge away
        float angle = 0.0f;     // rotation in radians about the shifted centre
        float opacity = 1.0f;   // of the image and its shadow
        float shrink = 0.0f;    // 0..1; at 1 the card is slightly narrower and shorter (a press)
    };

    struct Plan
    {
        int count = 0;
        std::array<Pose, 2> poses {};
    };

    /** Smootherstep x^3 (x (6x - 15) + 10), for x in 0..1. */
    inline float smootherStep (float x) noexcept
    {
        return x * x * x * (x * (6.0f * x - 15.0f) + 10.0f);
    }

    inline float clamp01 (float x) noexcept
    {
        return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    }

    // Course of one flip over its progress t (0..1), both flips alike.
    // Outgoing card: flies up and left, turns and curls over the first 0.45, fading out from 0.19.
    inline constexpr float outgoingMoveSpan = 0.45f;
    inline constexpr float outgoingOffsetX = -0.2f, outgoingOffsetY = -0.15f;
    inline constexpr float outgoingCurl = 0.84f;
    inline constexpr float outgoingAngle = -0.095f;
    inline constexpr float outgoingFadeStart = 0.19f, outgoingFadeSpan = 0.26f;
    // Incoming card: appears at 0.2 from the other side, fading in over 0.2, and settles back to
    // the rest position by 0.72; it uncurls from 0.3 to 0.82.
    inline constexpr float incomingStart = 0.2f;
    inline constexpr float incomingFadeSpan = 0.2f;
    inline constexpr float incomingSettleSpan = 0.52f;
    inline constexpr float incomingOffsetX = 0.19f, incomingOffsetY = -0.11f;
    inline constexpr float incomingAngle = 0.085f;
    inline constexpr float incomingUncurlStart = 0.3f, incomingUncurlSpan = 0.52f;
    // The landing press: shrink rises from 0.74 to 1 by 0.815 and eases back from 0.82 to 1.
    inline constexpr float pressStart = 0.74f, pressRiseSpan = 0.075f;
    inline constexpr float releaseStart = 0.82f, releaseSpan = 0.18f;

    /** The cards to draw at cardPhase seconds into the card cycle. */
    inline Plan flipPlan (float cardPhase) noexcept
    {
        using namespace corlaAnimation;

        const auto p = cardPhase - cardFirstFlipStart;
        float t;
        Side outgoing, incoming;

        if (p < cardSecondFlipOffset)
        {
            t = p / cardFlipSeconds;
            outgoing = Side::face;
            incoming = Side::back;
        }
        else   // the second flip, and a phase that is not a number
        {
            t = (p - cardSecondFlipOffset) / cardFlipSeconds;
            outgoing = Side::back;
            incoming = Side::face;
        }

        Plan plan;
        const auto add = [&plan] (Pose pose) { plan.poses[(size_t) plan.count++] = pose; };

        if (t <= 0.0f)
        {
            add ({ outgoing });
            return plan;
        }

        if (t >= 1.0f)
        {
            add ({ incoming });
            return plan;
        }

        const auto e = smootherStep (t / outgoingMoveSpan < 1.0f ? t / outgoingMoveSpan : 1.0f);

        if (e < 1.0f)
            add ({ outgoing,
                   outgoingOffsetX * e, outgoingOffsetY * e, outgoingCurl * e, outgoingAngle * e,
                   1.0f - smootherStep (clamp01 ((t - outgoingFadeStart) / outgoingFadeSpan)),
                   0.0f });

        if (t > incomingStart)
        {
            const auto k = 1.0f - smootherStep (clamp01 ((t - incomingStart) / incomingSettleSpan));
            add ({ incoming,
                   incomingOffsetX * k, incomingOffsetY * k,
                   1.0f - smootherStep (clamp01 ((t - incomingUncurlStart) / incomingUncurlSpan)),
                   incomingAngle * k,
                   smootherStep (clamp01 ((t - incomingStart) / incomingFadeSpan)),
                   smootherStep (clamp01 ((t - pressStart) / pressRiseSpan))
                       * (1.0f - smootherStep (clamp01 ((t - releaseStart) / releaseSpan))) });
        }

        return plan;
    }
}
