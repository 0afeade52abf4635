#pragma once

#include <array>

/** Which sun frames the Sheen scene draws, and how strongly.

    The sun film has 36 frames: 4..35 form the loop, and 0..3 are laid over 32..35 as the loop
    nears its end, so that the jump back to frame 4 does not show. Every layer is drawn from the
    pale sheet and from the coloured sheet; the coloured one fades in with the amount's smoothstep
    k, and the pale one is left out once k is practically 1. */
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

    enum class Sheet { pale, coloured };

    struct Draw
    {
        Sheet sheet = Sheet::pale;
        int frame = 0;
        float opacity = 0.0f;
    };

    struct DrawPlan
    {
        int count = 0;
        std::array<Draw, 6> draws {};
    };

    /** Every frame image to draw, in order: for each layer the pale frame (while k < 0.999) and
        then the coloured frame at the layer's opacity times k (while k > 0). */
    inline DrawPlan drawPlan (float sunFrame, float opacity, float k) noexcept
    {
        const auto layers = layerPlan (sunFrame, opacity);
        DrawPlan plan;

        for (int i = 0; i < layers.count; ++i)
        {
            const auto& layer = layers.layers[(size_t) i];

            if (k < paleCutoff)
                plan.draws[(size_t) plan.count++] = { Sheet::pale, layer.frame, layer.opacity };

            if (k > 0.0f)
                plan.draws[(size_t) plan.count++] = { Sheet::coloured, layer.frame, layer.opacity * k };
        }

        return plan;
    }
}
