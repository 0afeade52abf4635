#pragma once

#include <juce_graphics/juce_graphics.h>

/** Arithmetic on premultiplied ARGB pixels, two channels at a time: the red and blue channels,
    and the alpha and green channels, each pair in the 16-bit lanes of one 32-bit word (a channel
    times a weight of up to 256 fits in a lane). */
namespace corlaPictures
{
    /** A weighted sum of pixels whose weights, in 256ths, add up to 256; rounded to nearest. */
    struct PixelSum
    {
        static constexpr juce::uint32 lanes = 0x00ff00ffu, rounding = 0x00800080u;

        void add (juce::uint32 pixel, juce::uint32 weight) noexcept
        {
            redBlue += weight * (pixel & lanes);
            alphaGreen += weight * ((pixel >> 8) & lanes);
        }

        juce::uint32 pixel() const noexcept { return ((redBlue >> 8) & lanes) | (alphaGreen & ~lanes); }

        juce::uint32 redBlue = rounding, alphaGreen = rounding;
    };

    /** A pixel times weight / 256 (weight 0..256), truncated: the framework's arithmetic for
        drawing at an opacity and for what shows under a pixel laid over another. */
    inline juce::uint32 scaledPixel (juce::uint32 pixel, juce::uint32 weight) noexcept
    {
        constexpr auto lanes = PixelSum::lanes;
        return (((pixel & lanes) * weight >> 8) & lanes) | (((pixel >> 8) & lanes) * weight & ~lanes);
    }
}
