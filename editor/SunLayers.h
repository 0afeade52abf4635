#pragma once

#include <array>
#include <cstddef>

/** Which sun frames the Sheen scene shows, and how strongly.

    The sun film has 36 frames: 4..35 form the loop, and 0..3 are laid over 32..35 as the loop
    nears its end, so that the jump back to frame 4 does not show. Across each frame step the next
    frame fades in over the current one.

    The layers are laid over each other at full strength, which makes a true cross-fade of the
    (opaque) frames: the film's picture is a weighted mix of at most three frames whose weights add
    up to 1 (frameMix). The film is drawn once from the pale sheet at the scene's opacity and once
    from the coloured sheet over it at that opacity times the amount's smoothstep k (sheetPlan);
    the pale one is left out once k is practically 1. Drawing each layer at the scene's opacity
    instead would let the disc's coverage climb within every step and fall back at the next. */
namespace corlaSun
{
    inline constexpr int frameCount = 36;
    inline constexpr int loopStart = 4;        // first frame of the loop
    inline constexpr int loopLength = 32;      // sunFrame runs 0 up to 32
    inline constexpr float wrapStart = 28.0f;  // the last four steps blend frames 0..3 in
    inline constexpr float wrapOpacity = 0.25f;
    inline constexpr float paleCutoff = 0.999f;

    struct Layer
    {
        int frame = 0;          // 0..35
        float opacity = 0.0f;
    };

    struct LayerPlan
    {
        int count = 0;
        std::array<Layer, 3> layers {};
    };

    /** The frame layers at sunFrame (0 up to 32) for a scene opacity O, bottom layer first: the
        current frame, the next frame fading in across the step, and during the last four steps
        the wrap frame fading in over it. */
    inline LayerPlan layerPlan (float sunFrame, float opacity) noexcept
    {
        auto f = (int) sunFrame;   // truncated toward zero
        f = f < 0 ? 0 : (f > loopLength - 1 ? loopLength - 1 : f);

        LayerPlan plan;
        plan.layers[(size_t) plan.count++] = { f + loopStart, opacity };

        if (f <= loopLength - 2)
            plan.layers[(size_t) plan.count++] = { f + loopStart + 1, (sunFrame - (float) f) * opacity };

        if (sunFrame > wrapStart)
            plan.layers[(size_t) plan.count++] = { f - (int) wrapStart, (sunFrame - wrapStart) * wrapOpacity * opacity };

        return plan;
    }

    struct FrameWeight
    {
        int frame = 0;          // 0..35
        float weight = 0.0f;
    };

    struct FrameMix
    {
        int count = 0;
        std::array<FrameWeight, 3> frames {};
    };

    /** The film's picture at sunFrame: the layers of layerPlan laid over each other at full
        strength, as weights of their frames (adding up to 1; frames of no weight are left out). */
    inline FrameMix frameMix (float sunFrame) noexcept
    {
        const auto layers = layerPlan (sunFrame, 1.0f);
        FrameMix mix;

        for (int i = 0; i < layers.count; ++i)
        {
            const auto& layer = layers.layers[(size_t) i];
            const auto a = layer.opacity < 0.0f ? 0.0f : (layer.opacity > 1.0f ? 1.0f : layer.opacity);

            // A layer at a covers that share of everything below it.
            for (int j = 0; j < mix.count; ++j)
                mix.frames[(size_t) j].weight *= 1.0f - a;

            if (i == 0 || a > 0.0f)
                mix.frames[(size_t) mix.count++] = { layer.frame, i == 0 ? 1.0f : a };
        }

        return mix;
    }

    enum class Sheet { pale, coloured };

    struct SheetDraw
    {
        Sheet sheet = Sheet::pale;
        float opacity = 0.0f;
    };

    struct SheetPlan
    {
        int count = 0;
        std::array<SheetDraw, 2> draws {};
    };

    /** The film's draws, in order, for a scene opacity O and the amount's smoothstep k: the pale
        film at O (while k < 0.999), then the coloured film over it at O times k (while k > 0). */
    inline SheetPlan sheetPlan (float opacity, float k) noexcept
    {
        SheetPlan plan;

        if (k < paleCutoff)
            plan.draws[(size_t) plan.count++] = { Sheet::pale, opacity };

        if (k > 0.0f)
            plan.draws[(size_t) plan.count++] = { Sheet::coloured, opacity * k };

        return plan;
    }
}
