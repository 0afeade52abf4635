// The artwork routines on small pictures made here, and the erased titles of the real backdrop.
#include "EditorRig.h"
#include "ImageCompare.h"
#include "editor/CanvasTables.h"

#include <gtest/gtest.h>

using A = CorlaEditorTestAccess;

namespace
{
    juce::Image filled (int w, int h, juce::Colour c)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Image::BitmapData d (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                d.setPixelColour (x, y, c);
        return image;
    }

    void expectColour (juce::Colour c, float r, float g, float b, float a)
    {
        EXPECT_NEAR (c.getFloatRed(), r, 1.5f / 255.0f);
        EXPECT_NEAR (c.getFloatGreen(), g, 1.5f / 255.0f);
        EXPECT_NEAR (c.getFloatBlue(), b, 1.5f / 255.0f);
        EXPECT_NEAR (c.getFloatAlpha(), a, 1.5f / 255.0f);
    }

    /** Deterministic noise, so that erased boxes are easy to tell from untouched pixels. */
    juce::Image noisy (int w, int h)
    {
        juce::Image image (juce::Image::RGB, w, h, false);
        juce::Image::BitmapData d (image, juce::Image::BitmapData::writeOnly);
        juce::Random random (42);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                d.setPixelColour (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        return image;
    }

    juce::Rectangle<int> paintedBounds (const juce::Image& image)
    {
        const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
        juce::Rectangle<int> bounds;
        bool any = false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (d.getPixelColour (x, y).getAlpha() > 127)
                {
                    const juce::Rectangle<int> p (x, y, 1, 1);
                    bounds = any ? bounds.getUnion (p) : p;
                    any = true;
                }
        return bounds;
    }
}

TEST (ArtworkPreparation, SunFramesAreReadRowByRow)
{
    std::array<juce::Image, 36> frames;
    CorlaEditor::loadSolarFrames (frames, "CorlaSolarFootage_png");
    const auto sheet = imageCompare::decodeFresh ("CorlaSolarFootage_png");

    EXPECT_TRUE (imageCompare::samePixels (frames[0], sheet.getClippedImage ({ 0, 0, 192, 192 })));
    EXPECT_TRUE (imageCompare::samePixels (frames[7], sheet.getClippedImage ({ 192, 192, 192, 192 })));
    EXPECT_TRUE (imageCompare::samePixels (frames[35], sheet.getClippedImage ({ 960, 960, 192, 192 })));
}

TEST (ArtworkPreparation, SunspotMaskFollowsDarknessAndFadesAtTheEdge)
{
    // Crop (272, 442, 110, 76): left half black, right half pale green.
    auto picture = filled (400, 600, juce::Colours::black);
    {
        juce::Graphics g (picture);
        g.setColour (juce::Colour::fromFloatRGBA (0.0f, 0.62f, 0.0f, 1.0f));
        g.fillRect (272 + 55, 442, 55, 76);
    }

    const auto mask = CorlaEditor::prepareSunspots (picture);
    ASSERT_EQ (mask.getBounds(), juce::Rectangle<int> (0, 0, 110, 76));

    EXPECT_EQ (mask.getPixelAt (0, 30).getAlpha(), 0);      // on the edge
    EXPECT_EQ (mask.getPixelAt (20, 0).getAlpha(), 0);
    EXPECT_EQ (mask.getPixelAt (80, 30).getAlpha(), 0);     // green 0.62: no spot
    EXPECT_NEAR (mask.getPixelAt (3, 30).getFloatAlpha(), 0.89f * 0.51f, 1.5f / 255.0f);
    const auto spot = mask.getPixelAt (30, 30);             // black, six or more pixels in
    EXPECT_NEAR (spot.getFloatAlpha(), 0.89f, 1.5f / 255.0f);
    EXPECT_NEAR (spot.getRed(), 0x20, 2);
    EXPECT_NEAR (spot.getGreen(), 0x08, 2);
}

TEST (ArtworkPreparation, TrimKeepsTheOpaqueBoundingBox)
{
    const auto empty = filled (40, 30, juce::Colours::transparentBlack);
    EXPECT_EQ (CorlaEditor::trimTransparentBorder (empty).getPixelData(), empty.getPixelData());

    // Counting pixels (alpha 171 and up) span columns 10..20 and rows 5..9; alpha 170 does not count.
    auto picture = filled (40, 30, juce::Colours::transparentBlack);
    picture.setPixelAt (10, 5, juce::Colours::red.withAlpha ((juce::uint8) 171));
    picture.setPixelAt (20, 9, juce::Colours::blue);
    picture.setPixelAt (30, 25, juce::Colours::green.withAlpha ((juce::uint8) 170));

    const auto trimmed = CorlaEditor::trimTransparentBorder (picture);
    EXPECT_EQ (trimmed.getBounds(), juce::Rectangle<int> (0, 0, 11, 5));
    EXPECT_EQ (trimmed.getPixelAt (10, 4).getARGB(), juce::Colours::blue.getARGB());

    // A single opaque column is used untrimmed.
    auto column = filled (40, 30, juce::Colours::transparentBlack);
    column.setPixelAt (7, 3, juce::Colours::white);
    column.setPixelAt (7, 12, juce::Colours::white);
    EXPECT_EQ (CorlaEditor::trimTransparentBorder (column).getPixelData(), column.getPixelData());
}

TEST (ArtworkPreparation, WarmPaperDimsOnlyBrightGreenAndBlue)
{
    const auto white = CorlaEditor::warmCardPaper (filled (50, 70, juce::Colours::white));
    ASSERT_EQ (white.getBounds(), juce::Rectangle<int> (0, 0, 500, 700));
    expectColour (white.getPixelAt (250, 350), 1.0f, 0.974f, 0.905f, 1.0f);

    const auto dark = CorlaEditor::warmCardPaper (filled (50, 70, juce::Colour::fromFloatRGBA (0.3f, 0.5f, 0.8f, 1.0f)));
    expectColour (dark.getPixelAt (100, 100), 0.3f, 0.5f, 0.8f, 1.0f);

    // A picture already at the card's size is copied, not edited in place.
    const auto source = filled (500, 700, juce::Colours::white);
    CorlaEditor::warmCardPaper (source);
    EXPECT_EQ (source.getPixelAt (10, 10).getARGB(), juce::Colours::white.getARGB());
}

TEST (ArtworkPreparation, RedLampKeepsRedAndAlpha)
{
    auto frame = filled (4, 1, juce::Colours::white);
    frame.setPixelAt (1, 0, juce::Colour::fromFloatRGBA (0.8f, 0.0f, 0.9f, 1.0f));
    frame.setPixelAt (2, 0, juce::Colours::white.withAlpha (0.5f));

    const auto red = CorlaEditor::makeRedLed (frame);
    expectColour (red.getPixelAt (0, 0), 1.0f, 0.27f, 0.18f, 1.0f);
    expectColour (red.getPixelAt (1, 0), 0.8f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR (red.getPixelAt (2, 0).getFloatAlpha(), 0.5f, 1.0f / 255.0f);
    EXPECT_EQ (frame.getPixelAt (0, 0).getARGB(), juce::Colours::white.getARGB());
}

TEST (ArtworkPreparation, BrandMarkIgnoresTheAreaWidth)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g (image);
        CorlaEditor::drawOrvantaMark (g, { 10.0f, 10.0f, 0.0f, 50.0f }, juce::Colours::black);
    }

    // The glyph spans 0.92 h = 46 px from x = 10, and the full height.
    const auto b = paintedBounds (image);
    EXPECT_NEAR (b.getX(), 10, 1);
    EXPECT_NEAR (b.getRight(), 56, 1);
    EXPECT_NEAR (b.getY(), 10, 1);
    EXPECT_NEAR (b.getBottom(), 60, 1);
}

TEST (ArtworkPreparation, CardBackLayers)
{
    const auto back = CorlaEditor::makeCardBack();
    ASSERT_EQ (back.getBounds(), juce::Rectangle<int> (0, 0, 256, 358));
    EXPECT_EQ (back.getPixelAt (1, 1).getAlpha(), 0);                     // outside the rounded paper
    EXPECT_EQ (back.getPixelAt (10, 179).getARGB(), 0xfff6e8caU);         // paper border
    EXPECT_EQ (back.getPixelAt (22, 100).getARGB(), 0xff55191aU);         // dark field
    EXPECT_EQ (back.getPixelAt (128, 135).getARGB(), 0xff3a1011U);        // central disc above the mark
}

TEST (ArtworkPreparation, CardBackMarksStayInsideTheGoldFrame)
{
    // The frame's line runs from 331.75 to 334.25 at the bottom (26.25 at the top inside). Every
    // row of marks ends above it with dark field between: the rows next to the line are plain
    // field, and the line's own rows are plain gold, away from the rounded corners.
    const auto back = CorlaEditor::makeCardBack();
    const juce::Image::BitmapData data (back, juce::Image::BitmapData::readOnly);
    constexpr juce::uint32 field = 0xff55191a, gold = 0xffc79d62, mark = 0xffd6a577;

    struct Band { int top, bottom; juce::uint32 colour; };
    const Band bands[] { { 27, 31, field }, { 327, 330, field }, { 332, 333, gold } };

    for (const auto& band : bands)
        for (int y = band.top; y <= band.bottom; ++y)
            for (int x = 40; x <= 216; ++x)
                ASSERT_EQ (data.getPixelColour (x, y).getARGB(), band.colour) << x << ", " << y;

    // All eight rows are there: a line down through the first column's bars crosses eight marks.
    int rows = 0;
    for (int y = 26; y < 332; ++y)
        rows += data.getPixelColour (44, y).getARGB() == mark && data.getPixelColour (44, y - 1).getARGB() != mark ? 1 : 0;
    EXPECT_EQ (rows, 8);
}

TEST (ArtworkPreparation, ErasingTouchesOnlyTheEditionsTitleBoxes)
{
    // A noisy 2048 x 683 backdrop maps canvas units one to one: Body's box covers columns
    // 385..572 and rows 198..236, and its fill runs between columns 384 and 573.
    const auto source = noisy (2048, 683);

    for (const auto edition : { 0, -1 })
    {
        SCOPED_TRACE (edition);
        EditorRig rig (edition);
        auto& backdrop = A::backdrop (*rig.editor);
        backdrop = source;
        A::removeBakedTitles (*rig.editor);

        EXPECT_NE (backdrop.getPixelData(), source.getPixelData());
        const juce::Image::BitmapData before (source, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData after (backdrop, juce::Image::BitmapData::readOnly);

        const juce::Rectangle<int> bodyBox (385, 198, 188, 39);
        const juce::Rectangle<int> tapeBox (631, 198, 224, 39);
        int changedOutside = 0;

        for (int y = 150; y < 300; ++y)
            for (int x = 300; x < 900; ++x)
            {
                const auto inBody = bodyBox.contains (x, y);
                const auto inTape = tapeBox.contains (x, y);
                const auto changed = before.getPixelColour (x, y) != after.getPixelColour (x, y);

                if (! inBody && ! inTape)
                    changedOutside += changed ? 1 : 0;
                else if (inTape && edition == 0)
                    changedOutside += changed ? 1 : 0;
            }

        EXPECT_EQ (changedOutside, 0);

        // The outermost ring keeps its pixels; five pixels in, the horizontal fill has taken over.
        EXPECT_EQ (after.getPixelColour (385, 210), before.getPixelColour (385, 210));
        EXPECT_EQ (after.getPixelColour (450, 198), before.getPixelColour (450, 198));
        const auto y = 217;
        const auto j = 100;
        const auto fill = before.getPixelColour (384, y).interpolatedWith (before.getPixelColour (573, y), (float) j / 188.0f);
        const auto got = after.getPixelColour (385 + j, y);
        EXPECT_NEAR (got.getRed(), fill.getRed(), 1);
        EXPECT_NEAR (got.getGreen(), fill.getGreen(), 1);
        EXPECT_NEAR (got.getBlue(), fill.getBlue(), 1);
    }
}

TEST (ArtworkPreparation, BakedLetteringIsGoneFromTheBackdrop)
{
    // Inside every erased box (five pixels in from its edge) the rows of the prepared backdrop are
    // smooth, where the original picture's lettering made sharp steps along them.
    EditorRig rig (-1);
    const auto& prepared = A::backdrop (*rig.editor);
    const auto original = imageCompare::decodeFresh ("PellamorenBackdrop_png");
    const auto sx = (float) original.getWidth() / 2048.0f;
    const auto sy = (float) original.getHeight() / 683.0f;

    std::vector<juce::Rectangle<int>> boxes;
    for (size_t s = 0; s < 5; ++s)
        boxes.push_back (corlaCanvas::titleBox (s));
    boxes.push_back ({ 1665, 246, 111, 38 });   // the limiter's title
    boxes.push_back ({ 132, 185, 154, 186 });   // lettering inside the card area

    for (const auto& box : boxes)
    {
        SCOPED_TRACE (box.toString());
        const auto pixels = juce::Rectangle<int> (juce::roundToInt ((float) box.getX() * sx), juce::roundToInt ((float) box.getY() * sy),
                                                  juce::roundToInt ((float) box.getWidth() * sx), juce::roundToInt ((float) box.getHeight() * sy))
                                .reduced (5);
        const auto before = imageCompare::horizontalDetail (original, pixels);
        const auto after = imageCompare::horizontalDetail (prepared, pixels);
        EXPECT_GT (before, 3.0);
        EXPECT_LT (after, 0.1 * before);
    }
}
