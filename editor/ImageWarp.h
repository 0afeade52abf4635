#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corlaPictures
{
    /** Draws a picture stretched into a rectangle and turned about a point by rendering it into
        whole pixels of its own buffer with bilinear interpolation, and blitting that buffer.

        The framework draws a transformed image through its general edge-table filler, which costs
        several times as much per pixel as a plain copy; the scenes turn or stretch the same few
        pictures in every frame (reels, sun, Body sprite), so they go through this instead. The
        result matches the framework's high-quality resampling of the same picture: bilinear
        between the four nearest pixels, the picture's outside transparent. The buffer is kept
        from call to call. */
    class Warp
    {
    public:
        /** Draws picture stretched into area, turned by angle (radians, clockwise on screen, as
            juce::AffineTransform::rotation) about pivot, at the context's current opacity. Only
            the part inside the context's clip bounds is rendered. */
        void draw (juce::Graphics&, const juce::Image& picture, juce::Rectangle<float> area,
                   float angle = 0.0f, juce::Point<float> pivot = {});

        /** Draws picture through any affine transform from its pixels to the context's, at the
            context's current opacity and cut by its clip (whose bounds limit the rendering). */
        void draw (juce::Graphics&, const juce::Image& picture, const juce::AffineTransform& pictureToTarget);

    private:
        juce::Image buffer;
    };
}
