#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** Pixel helpers for the editor's image tests. */
namespace imageCompare
{
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
            return false;

        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (da.getPixelColour (x, y).getARGB() != db.getPixelColour (x, y).getARGB())
                    return false;

        return true;
    }

    /** Decodes an embedded picture without the image cache, as the file holds it. */
    juce::Image decodeFresh (const char* resourceName);

    inline double luma (juce::Colour c) { return 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue(); }

    /** Mean absolute luminance step between horizontal neighbours inside an area: lettering makes
        many sharp steps along a row, a plain band or a smooth ramp few. */
    inline double horizontalDetail (const juce::Image& image, juce::Rectangle<int> area)
    {
        const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
        double sum = 0.0;
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x + 1 < area.getRight(); ++x)
            {
                sum += std::abs (luma (d.getPixelColour (x + 1, y)) - luma (d.getPixelColour (x, y)));
                ++n;
            }

        return sum / n;
    }
}
