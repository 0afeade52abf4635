#pragma once

#include <juce_graphics/juce_graphics.h>

/** Scaling of the editor's pictures to the sizes a window draws them at.

    The framework's own resampling (also behind juce::Image::rescaled) reads four neighbouring
    pixels for every target pixel, however far the picture shrinks: a 500 x 700 card drawn at
    73 x 102 then shows one source pixel in about seven along each axis, and fine lines break up
    into stairs. Here every target pixel averages the whole area of the picture it covers when the
    picture shrinks, and interpolates linearly between neighbours when it grows (each axis on its
    own), so a copy made once per window size can be drawn 1:1 in every frame. */
namespace corlaPictures
{
    /** A copy of picture at width x height pixels, in the picture's own pixel format (premultiplied
        ARGB, RGB or single channel). A null picture or a size below one pixel gives a null image. */
    juce::Image scaled (const juce::Image& picture, int width, int height);

    /** The same, at the size of a rectangle (its width and height, rounded to whole pixels). */
    inline juce::Image scaledTo (const juce::Image& picture, juce::Rectangle<float> area)
    {
        return scaled (picture, juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()));
    }
}
