#include "CorlaEditor.h"

#include "CanvasTables.h"

#include <algorithm>

// Preparation of the embedded pictures: erased title lettering, sun frames, the sunspot mask,
// the card face and back, red lamps, and the brand glyph. Every routine works on its own copy or
// a new image, because the image cache may hand the same decoded picture to another editor.

namespace
{
    /** Boxes of lettering baked into the backdrop, in canvas units, besides the five title boxes. */
    const juce::Rectangle<int> limiterTitleBox { 1665, 246, 111, 38 };
    const juce::Rectangle<int> cardLetteringBox { 132, 185, 154, 186 };

    /** Pixels over which the erasing fill fades in from a box's edge. */
    constexpr float eraseFadePixels = 5.0f;

    // Sun sheets: 6 x 6 frames of 192 x 192 pixels, row by row.
    constexpr int solarColumns = 6;
    constexpr int solarFrameSize = 192;

    // Sunspots: only this crop of the picture is used; its darker parts become the spots.
    const juce::Rectangle<int> sunspotCrop { 272, 442, 110, 76 };
    constexpr float spotGreenLimit = 0.62f;
    constexpr float spotContrast = 2.8f;
    constexpr float spotMaxAlpha = 0.89f;
    constexpr float spotEdgeFade = 0.17f;   // per pixel from the crop's edge
    const juce::Colour spotColour { 0xff200806 };

    // Card: pixels this opaque count as card; the face is shown at 500 x 700 pixels.
    constexpr juce::uint8 cardAlphaLimit = 0xab;
    constexpr int cardWidth = 500, cardHeight = 700;
    constexpr float paperGreenStart = 0.52f;
    constexpr float paperWarmthSlope = 2.1f;
    constexpr float paperGreenLoss = 0.026f;
    constexpr float paperBlueLoss = 0.095f;

    // Card back, 256 x 358 pixels.
    constexpr int cardBackWidth = 256, cardBackHeight = 358;

    // Red lamps keep red; green and blue come from the cube of the old green.
    constexpr float redLedGreen = 0.27f;
    constexpr float redLedBlue = 0.18f;

    void eraseBox (juce::Image::BitmapData& data, juce::Rectangle<int> box, float sx, float sy)
    {
        const auto x0 = juce::roundToInt ((float) box.getX() * sx);
        const auto x1 = juce::roundToInt ((float) box.getRight() * sx);
        const auto y0 = juce::roundToInt ((float) box.getY() * sy);
        const auto y1 = juce::roundToInt ((float) box.getBottom() * sy);

        if (y1 <= y0 || x1 <= x0)
            return;

        const auto span = x1 - x0;
        const auto leftX = juce::jlimit (0, data.width - 1, x0 - 1);
        const auto rightX = juce::jlimit (0, data.width - 1, x1);

        for (int y = juce::jmax (0, y0); y < juce::jmin (y1, data.height); ++y)
        {
            const auto a = data.getPixelColour (leftX, y);
            const auto b = data.getPixelColour (rightX, y);

            for (int j = 0; j < span; ++j)
            {
                const auto x = x0 + j;
                if (x < 0 || x >= data.width)
                    continue;

                const auto fill = a.interpolatedWith (b, (float) j / (float) span);
                const auto d = std::min ({ j, span - 1 - j, y - y0, y1 - 1 - y });
                const auto old = data.getPixelColour (x, y);
                data.setPixelColour (x, y, old.interpolatedWith (fill, juce::jmin (1.0f, (float) d / eraseFadePixels)));
            }
        }
    }
}

void CorlaEditor::removeBakedTitles()
{
    backdrop = backdrop.createCopy();
    juce::Image::BitmapData data (backdrop, juce::Image::BitmapData::readWrite);

    const auto sx = (float) backdrop.getWidth() / (float) canvasWidth;
    const auto sy = (float) backdrop.getHeight() / (float) canvasHeight;

    if (isFullEdition())
    {
        for (size_t s = 0; s < 5; ++s)
            eraseBox (data, corlaCanvas::titleBox (s), sx, sy);

        eraseBox (data, limiterTitleBox, sx, sy);
        eraseBox (data, cardLetteringBox, sx, sy);
    }
    else
    {
        eraseBox (data, corlaCanvas::titleBox ((size_t) edition), sx, sy);
    }
}

void CorlaEditor::loadSunArtwork()
{
    loadSolarFrames (footageFrames, "CorlaSolarFootage_png");
    loadSolarFrames (paleFrames, "CorlaSolarPale_png");
    sunspots = prepareSunspots (loadPicture ("CorlaSunspots_jpg"));
}

void CorlaEditor::loadSolarFrames (std::array<juce::Image, 36>& frames, const char* resourceName)
{
    const auto sheet = loadPicture (resourceName);

    for (int i = 0; i < (int) frames.size(); ++i)
        frames[(size_t) i] = sheet.getClippedImage ({ solarFrameSize * (i % solarColumns),
                                                      solarFrameSize * (i / solarColumns),
                                                      solarFrameSize, solarFrameSize });
}

juce::Image CorlaEditor::prepareSunspots (const juce::Image& picture)
{
    const auto crop = picture.getClippedImage (sunspotCrop);
    const auto w = crop.getWidth();
    const auto h = crop.getHeight();

    juce::Image mask (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);

    if (w <= 0 || h <= 0)
        return mask;

    const juce::Image::BitmapData source (crop, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (mask, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const auto green = source.getPixelColour (x, y).getFloatGreen();
            const auto d = std::min ({ x, y, w - 1 - x, h - 1 - y });
            const auto alpha = juce::jlimit (0.0f, spotMaxAlpha, spotContrast * (spotGreenLimit - green))
                             * juce::jlimit (0.0f, 1.0f, spotEdgeFade * (float) d);
            target.setPixelColour (x, y, spotColour.withAlpha (alpha));
        }
    }

    return mask;
}

juce::Image CorlaEditor::trimTransparentBorder (const juce::Image& picture)
{
    const auto w = picture.getWidth();
    const auto h = picture.getHeight();
    auto minX = w, minY = h, maxX = 0, maxY = 0;

    {
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                if (data.getPixelColour (x, y).getAlpha() >= cardAlphaLimit)
                {
                    minX = juce::jmin (minX, x);
                    maxX = juce::jmax (maxX, x);
                    minY = juce::jmin (minY, y);
                    maxY = juce::jmax (maxY, y);
                }
            }
        }
    }

    if (maxX - minX <= 0 || maxY - minY <= 0)
        return picture;

    return picture.getClippedImage ({ minX, minY, maxX - minX + 1, maxY - minY + 1 });
}

juce::Image CorlaEditor::warmCardPaper (const juce::Image& picture)
{
    auto result = picture.rescaled (cardWidth, cardHeight, juce::Graphics::highResamplingQuality);

    // rescaled() hands back the same pixels when the size already matches; never edit those.
    if (result.getPixelData() == picture.getPixelData())
        result = result.createCopy();

    juce::Image::BitmapData data (result, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            const auto c = data.getPixelColour (x, y);
            const auto g = c.getFloatGreen();
            const auto warmth = juce::jlimit (0.0f, 1.0f, paperWarmthSlope * (g - paperGreenStart));
            data.setPixelColour (x, y, juce::Colour::fromFloatRGBA (c.getFloatRed(),
                                                                    g * (1.0f - paperGreenLoss * warmth),
                                                                    c.getFloatBlue() * (1.0f - paperBlueLoss * warmth),
                                                                    c.getFloatAlpha()));
        }
    }

    return result;
}

juce::Image CorlaEditor::makeCardBack()
{
    juce::Image image (juce::Image::ARGB, cardBackWidth, cardBackHeight, true);
    juce::Graphics g (image);

    const auto paper = image.getBounds().toFloat().reduced (5.0f);
    g.setColour (juce::Colour (0xfff6e8ca));
    g.fillRoundedRectangle (paper, 21.0f);

    const auto field = paper.reduced (15.0f);
    g.setColour (juce::Colour (0xff55191a));
    g.fillRoundedRectangle (field, 14.0f);

    const auto frame = field.reduced (5.0f);
    constexpr float frameLine = 2.5f;
    g.setColour (juce::Colour (0xffc79d62));
    g.drawRoundedRectangle (frame, 9.0f, frameLine);

    // A pattern of 8 rows by 6 small marks inside the gold frame: the last row ends as far above
    // the frame's bottom line as the first row starts below its top line.
    constexpr int patternRows = 8, patternColumns = 6;
    constexpr float patternLeft = 30.0f, patternTop = 32.0f, patternStepX = 36.0f, markSize = 18.0f;
    const auto frameInnerTop = frame.getY() + 0.5f * frameLine;
    const auto frameInnerBottom = frame.getBottom() - 0.5f * frameLine;
    const auto lastRowTop = frameInnerBottom - (patternTop - frameInnerTop) - markSize;
    const auto patternStepY = (lastRowTop - patternTop) / (float) (patternRows - 1);

    for (int r = 0; r < patternRows; ++r)
        for (int c = 0; c < patternColumns; ++c)
            drawOrvantaMark (g, { patternLeft + patternStepX * (float) c, patternTop + patternStepY * (float) r, markSize, markSize },
                             juce::Colour (0xffd6a577));

    const auto disc = juce::Rectangle<float> (104.0f, 104.0f).withCentre (paper.getCentre());
    g.setColour (juce::Colour (0xff3a1011));
    g.fillEllipse (disc);
    g.setColour (juce::Colour (0xffdbb980));
    g.drawEllipse (disc, 2.5f);

    drawOrvantaMark (g, { 98.0f, 148.0f, 64.0f, 64.0f }, juce::Colour (0xfff4d9a5));
    return image;
}

juce::Image CorlaEditor::makeRedLed (const juce::Image& frame)
{
    auto result = frame.createCopy();
    juce::Image::BitmapData data (result, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            const auto c = data.getPixelColour (x, y);
            const auto g = c.getFloatGreen();
            const auto q = g * g * g;
            data.setPixelColour (x, y, juce::Colour::fromFloatRGBA (c.getFloatRed(), redLedGreen * q, redLedBlue * q, c.getFloatAlpha()));
        }
    }

    return result;
}

void CorlaEditor::drawOrvantaMark (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // A crescent open to the right over the left half of an h x h square, and a rounded bar to its
    // right at mid height; the area's width is not used.
    const auto x = area.getX();
    const auto y = area.getY();
    const auto h = area.getHeight();
    const auto u = h / 2.0f;
    const auto cx = x + u;

    juce::Path mark;
    mark.startNewSubPath (cx, y);
    mark.cubicTo (x + 0.22f * u, y, x, y + u - 0.59f * u, x, y + u);
    mark.cubicTo (x, y + u + 0.59f * u, x + 0.22f * u, y + h, cx, y + h);
    mark.lineTo (cx, y + 1.5f * u);
    mark.cubicTo (cx - 0.7f * u, y + 1.5f * u, cx - 0.7f * u, y + 0.5f * u, cx, y + 0.5f * u);
    mark.closeSubPath();
    mark.addRoundedRectangle (cx + 0.33f * u, y + 0.5f * u, 0.51f * u, u, 0.27f * u);

    g.setColour (colour);
    g.fillPath (mark);
}
