// Drawing a turned or stretched picture through its own bilinear rendering and a blit, against
// the framework's transformed drawing of the same picture.
#include "editor/ImageWarp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** A picture like the scenes': a coloured disc with soft detail, inside a transparent margin. */
    juce::Image disc (int size)
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
        const auto c = 0.5f * (float) size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // Distances are taken from pixel centres, hence the half: at size 73 the centre is
                // 36.5, which is the middle of pixel 36.
                const auto dx = (float) x + 0.5f - c, dy = (float) y + 0.5f - c;
                // r reaches 1 at 0.4 of the size, so a 73 pixel picture has a disc of radius 29.2
                // and a clear margin of about 7 pixels on every side.
                const auto r = std::sqrt (dx * dx + dy * dy) / (0.4f * (float) size);
                if (r >= 1.0f)
                    continue;
                // Opaque up to r = 5/6, then a soft rim: r = 0.9 gives alpha 0.6.
                const auto alpha = juce::jlimit (0.0f, 1.0f, (1.0f - r) * 6.0f);
                // The ripple runs differently along x and y; a plain disc would look the same at
                // any angle and could not show a wrong turn.
                const auto shade = 0.5f + 0.5f * std::sin (0.35f * (float) x) * std::cos (0.2f * (float) y);
                image.setPixelAt (x, y, juce::Colour::fromFloatRGBA (1.0f, 0.4f + 0.5f * shade, 0.2f, alpha));
            }
        return image;
    }

    // Largest difference in any channel of any pixel, on the 0 to 255 scale. The size is taken
    // from a, so both pictures must be equally large. Premultiplied values keep the colour of
    // almost clear pixels from counting at full weight.
    int worstDifference (const juce::Image& a, const juce::Image& b)
    {
        auto worst = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y).getPixelARGB(), q = b.getPixelAt (x, y).getPixelARGB();   // premultiplied
                for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(), p.getAlpha() - q.getAlpha() })
                    worst = juce::jmax (worst, std::abs (d));
            }
        return worst;
    }
}

TEST (ImageWarp, MatchesTheFrameworksTransformedDrawing)
{
    const auto picture = disc (73);
    struct Case { juce::Rectangle<float> area; float angle; float opacity; };
    const Case cases[] {
        { { 20.0f, 15.0f, 73.0f, 73.0f }, 0.0f, 1.0f },          // 1:1 at whole pixels
        { { 20.3f, 15.7f, 73.0f, 73.0f }, 0.7f, 1.0f },          // turned, between pixels
        { { 10.0f, 12.0f, 80.5f, 64.2f }, 0.0f, 0.6f },          // stretched, faded
        { { 14.0f, 9.0f, 70.0f, 70.0f }, -2.9f, 0.35f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.angle) + " " + c.area.toString());
        const auto pivot = c.area.getCentre();

        juce::Image framework (juce::Image::ARGB, 110, 100, true), ours (juce::Image::ARGB, 110, 100, true);
        {
            juce::Graphics g (framework);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.setOpacity (c.opacity);
            g.addTransform (juce::AffineTransform::rotation (c.angle, pivot.x, pivot.y));
            g.drawImage (picture, c.area, juce::RectanglePlacement::stretchToFit);
        }
        {
            juce::Graphics g (ours);
            g.setOpacity (c.opacity);
            // Gets the same area, angle and pivot that the framework's drawing above takes as a
            // transform, so the two results can be compared pixel by pixel.
            corlaPictures::Warp warp;
            warp.draw (g, picture, c.area, c.angle, pivot);
        }

        EXPECT_LE (worstDifference (framework, ours), 4);

    }
}

TEST (ImageWarp, RendersOnlyInsideTheClip)
{
    const auto picture = disc (60);
    juce::Image whole (juce::Image::ARGB, 80, 80, true), clipped (juce::Image::ARGB, 80, 80, true);
    // One warp serves both draws, the whole one first, so nothing left from that draw may show up
    // outside the clip in the second.
    corlaPictures::Warp warp;
    {
        juce::Graphics g (whole);
        warp.draw (g, picture, { 10, 10, 60, 60 }, 0.4f, { 40, 40 });
    }
    {
        juce::Graphics g (clipped);
        g.reduceClipRegion (30, 25, 20, 30);
        warp.draw (g, picture, { 10, 10, 60, 60 }, 0.4f, { 40, 40 });
    }

    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
        {
            // The clip covers columns 30 to 49 and rows 25 to 54. Inside it the pixels must match
            // exactly, so clipping may not shift the sampling; outside they must stay clear.
            const auto inside = juce::Rectangle<int> (30, 25, 20, 30).contains (x, y);
            ASSERT_EQ (clipped.getPixelAt (x, y), inside ? whole.getPixelAt (x, y) : juce::Colour()) << x << ", " << y;
        }
}
