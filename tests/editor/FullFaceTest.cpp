// The full edition's face at 1200 x 400: limiter panel, fader titles, section columns, the
// reduction meter, and which elements a partial repaint touches.
#include "EditorRig.h"
#include "RecordingContext.h"

#include <gtest/gtest.h>

using A = CorlaEditorTestAccess;
using R = juce::Rectangle<int>;

namespace
{
    constexpr float alphaStep = 1.0f / 255.0f;   // colours keep their alpha in 8 bits

    /** A full-edition editor at its opening size, every section on at some amount, nothing moving. */
    struct FaceRig
    {
        FaceRig()
        {
            for (size_t s = 0; s < 5; ++s)
            {
                dial (s).switchShown = 1.0f;
                dial (s).shownValue = 0.5f;
            }
            A::cardPhase (editor()) = 10.0f;
        }

        CorlaEditor& editor() { return *rig.editor; }
        CorlaEditor::Dial& dial (size_t section) { return A::dials (editor())[section + 2]; }
        float& on() { return A::limiterSwitch (editor()).onAmount; }

        EditorRig rig { -1 };
    };

    // Canvas boxes of the face, as the painters use them.
    const R titleBoxes[] { { 385, 198, 188, 39 }, { 631, 198, 224, 39 }, { 913, 198, 191, 39 }, { 1155, 198, 205, 39 }, { 1410, 198, 205, 39 } };
    const R columns[] { { 365, 195, 229, 364 }, { 605, 195, 276, 364 }, { 893, 195, 231, 364 }, { 1135, 195, 245, 364 }, { 1390, 195, 245, 364 } };
    const R faderTitleBoxes[] { { 1666, 250, 109, 31 }, { 1787, 250, 92, 31 } };

    // The meter at 1200 x 400: segment pictures land at x 1114 and, bottom to top, at these rows.
    constexpr int segmentX = 1114;
    constexpr int segmentY[14] { 287, 277, 267, 256, 246, 236, 226, 216, 206, 196, 186, 175, 165, 155 };

    /** Opacity of the draw of image at (x, y), or -1 when there is none. */
    float opacityAt (const RecordingContext& c, const juce::Image& image, int x, int y)
    {
        for (const auto& d : c.drawsOf (image))
            if (d.bounds.getPosition() == juce::Point<float> ((float) x, (float) y))
                return d.opacity;
        return -1.0f;
    }
}

TEST (FullFace, LimiterPanelAndFaderTitlesFollowTheLimiterSwitch)
{
    struct Case { float on; float shadeAlpha; juce::Colour title; };
    const Case cases[] {
        { 0.0f, 0.39f, juce::Colour (0xff34302b) },
        { 1.0f, 0.0f, juce::Colour (0xff302011) },
        { 0.5f, 0.195f, juce::Colour (0xff34302b).interpolatedWith (juce::Colour (0xff302011), 0.5f) },
    };

    FaceRig face;
    auto& e = face.editor();
    const auto panel = A::limiterArea (e);
    ASSERT_EQ (panel, R (974, 115, 177, 212));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.on);
        face.on() = c.on;
        RecordedCanvas canvas (e);
        e.paint (canvas.g);

        // A clear shade (limiter fully on) is not filled at all: it would change no pixel.
        const auto shades = recorded::fillsOfColour (canvas.context, 0xff272622);
        ASSERT_EQ (shades.size(), c.shadeAlpha > 0.0f ? 1u : 0u);
        if (! shades.empty())
        {
            EXPECT_EQ (shades[0].bounds, panel.toFloat());
            EXPECT_NEAR (shades[0].fill.colour.getFloatAlpha(), c.shadeAlpha, alphaStep);
        }

        for (const auto& box : faderTitleBoxes)
        {
            const auto glyphs = recorded::glyphsIn (canvas.context, e.at (box).toFloat());
            ASSERT_FALSE (glyphs.empty());
            for (const auto& glyph : glyphs)
            {
                EXPECT_EQ (glyph.colour, c.title);
                EXPECT_NEAR (glyph.fontHeight, 0.025f * 400.0f, 1e-4f);
            }
        }

        // Inside the panel, away from titles and meter, the backdrop shows through the shade.
        const auto below = A::backdropScaled (e).getPixelAt (1000, 200);
        EXPECT_LE (recorded::channelDistance (canvas.pixel (1000, 200), recorded::over (below, juce::Colour (0xff272622), c.shadeAlpha)), 2);
    }
}

TEST (FullFace, SectionColumnsShadeAndTitlesGreyWithTheSwitch)
{
    struct Case { float sw; float shadeAlpha; juce::Colour title; };
    const Case cases[] {
        { 1.0f, 0.0f, juce::Colour (0xfff9e6c6) },
        { 0.0f, 0.65f, juce::Colour (0xffa7a29a) },
        { 0.5f, 0.325f, juce::Colour (0xffa7a29a).interpolatedWith (juce::Colour (0xfff9e6c6), 0.5f) },
    };

    FaceRig face;
    auto& e = face.editor();

    for (const auto& c : cases)
    {
        for (size_t s = 0; s < 5; ++s)
        {
            SCOPED_TRACE (juce::String (c.sw) + " section " + juce::String ((int) s));
            face.dial (s).switchShown = c.sw;
            RecordedCanvas canvas (e);
            e.paint (canvas.g);

            const auto column = e.at (columns[s]);
            std::vector<RecordingContext::Fill> shades;
            for (const auto& f : recorded::fillsOfColour (canvas.context, 0xff454545))
                if (f.bounds == column.toFloat())
                    shades.push_back (f);

            if (c.shadeAlpha == 0.0f)
            {
                EXPECT_TRUE (shades.empty());
            }
            else
            {
                ASSERT_EQ (shades.size(), 1u);
                EXPECT_NEAR (shades[0].fill.colour.getFloatAlpha(), c.shadeAlpha, alphaStep);

                // Below the scene (where the dial sits, not painted by the face) the backdrop
                // shows through the shade.
                const juce::Point<int> p (column.getCentreX(), column.getBottom() - 30);
                const auto below = A::backdropScaled (e).getPixelAt (p.x, p.y);
                EXPECT_LE (recorded::channelDistance (canvas.pixel (p.x, p.y), recorded::over (below, juce::Colour (0xff454545), c.shadeAlpha)), 2);
            }

            const auto glyphs = recorded::glyphsIn (canvas.context, e.at (titleBoxes[s]).toFloat());
            ASSERT_EQ ((int) glyphs.size(), juce::String (CorlaEditor::labels[s + 2]).length());
            for (const auto& glyph : glyphs)
            {
                EXPECT_EQ (glyph.colour, c.title);
                EXPECT_NEAR (glyph.fontHeight, 0.045f * 400.0f, 1e-4f);
            }

            face.dial (s).switchShown = 1.0f;
        }
    }
}

TEST (FullFace, MeterSegmentsSitInTheirSlotsAt1200x400)
{
    FaceRig face;
    auto& e = face.editor();
    face.on() = 1.0f;
    A::meterShown (e) = 0.0f;
    ASSERT_EQ (A::meterArea (e), R (1109, 148, 36, 165));

    RecordedCanvas canvas (e);
    e.paint (canvas.g);

    const auto unlit = canvas.context.drawsOf (A::segmentUnlitScaled (e));
    ASSERT_EQ (unlit.size(), 14u);
    for (size_t i = 0; i < 14; ++i)
    {
        EXPECT_EQ (unlit[i].bounds, juce::Rectangle<float> ((float) segmentX, (float) segmentY[i], 25.0f, 19.0f)) << i;
        EXPECT_NEAR (unlit[i].opacity, 1.0f, alphaStep);
    }

    EXPECT_FALSE (canvas.context.drew (A::segmentLitScaled (e)));
    EXPECT_FALSE (canvas.context.drew (A::redSegmentScaled (e)));

    // The dark well lies behind the segments: it shows between the meter's edge and the segments.
    const auto wells = recorded::fillsOfColour (canvas.context, 0xff382519);
    ASSERT_EQ (wells.size(), 1u);
    EXPECT_EQ (wells[0].bounds, A::meterArea (e).toFloat());
    EXPECT_EQ (canvas.pixel (1111, 200), juce::Colour (0xff382519));
}

TEST (FullFace, MeterLightsSegmentsWithTheReductionWhileTheLimiterIsOn)
{
    struct Case { float shown; float on; float unlitOpacity; float lit[14]; };   // lit: opacity of each segment's lit picture, 0 = not drawn
    const Case cases[] {
        { 0.3f, 1.0f, 1.0f, { 1, 1, 1, 1, 1, 1, 1, 1, 0.82f, 0, 0, 0, 0, 0 } },
        { 1.0f / 2.1f, 1.0f, 1.0f, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { 0.9f, 1.0f, 1.0f, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { -0.2f, 1.0f, 1.0f, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 0.3f, 0.0f, 0.45f, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 0.3f, 0.5f, 0.725f, { 1, 1, 1, 1, 0.41f, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };

    FaceRig face;
    auto& e = face.editor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.shown) + " on " + juce::String (c.on));
        face.on() = c.on;
        A::meterShown (e) = c.shown;
        RecordedCanvas canvas (e);
        e.paint (canvas.g);

        for (int i = 0; i < 14; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_NEAR (opacityAt (canvas.context, A::segmentUnlitScaled (e), segmentX, segmentY[i]), c.unlitOpacity, alphaStep);

            // Segments 0..12 light with the lit picture, the top one with the red one.
            const auto& litImage = i < 13 ? A::segmentLitScaled (e) : A::redSegmentScaled (e);
            const auto& otherImage = i < 13 ? A::redSegmentScaled (e) : A::segmentLitScaled (e);
            EXPECT_NEAR (opacityAt (canvas.context, litImage, segmentX, segmentY[i]), c.lit[i] > 0.0f ? c.lit[i] : -1.0f, 1.5f * alphaStep);
            EXPECT_EQ (opacityAt (canvas.context, otherImage, segmentX, segmentY[i]), -1.0f);
        }
    }
}

TEST (FullFace, PartialRepaintsSkipWhatTheyMiss)
{
    FaceRig face;
    auto& e = face.editor();
    face.on() = 1.0f;
    A::meterShown (e) = 0.3f;
    const auto cardArea = e.at ({ 115, 163, 185, 216 });
    const auto cardShadow = 0xff402611u;

    const auto cardWasPainted = [&] (const RecordingContext& c)
    {
        return c.clippedTo (cardArea) || c.drew (A::sized (e).cardFace) || c.drew (A::sized (e).cardBack)
            || ! recorded::fillsOfColour (c, cardShadow).empty();
    };
    const auto sceneWasPainted = [&] (const RecordingContext& c)
    {
        for (const auto& area : A::sceneAreas (e))
            if (c.clippedTo (area))
                return true;
        return false;
    };

    for (const auto phase : { 10.0f, 20.32f })
    {
        SCOPED_TRACE (phase);
        A::cardPhase (e) = phase;

        // A repaint of the card area paints the card.
        {
            RecordedCanvas canvas (e);
            canvas.g.reduceClipRegion (cardArea);
            canvas.context.clearRecord();
            e.paint (canvas.g);
            EXPECT_TRUE (cardWasPainted (canvas.context));
            if (phase < 20.0f)
                EXPECT_TRUE (canvas.context.drew (A::sized (e).cardFace));
            else
                EXPECT_TRUE (canvas.context.drewInside (cardArea));   // the curled back's bands
        }

        // A repaint of the meter alone draws the meter and nothing of the card or the scenes; the
        // card's pixels stay as they were.
        {
            RecordedCanvas canvas (e);
            canvas.image.clear (canvas.image.getBounds(), juce::Colours::magenta);
            canvas.g.reduceClipRegion (A::meterArea (e));
            canvas.context.clearRecord();
            e.paint (canvas.g);

            EXPECT_FALSE (cardWasPainted (canvas.context));
            EXPECT_FALSE (sceneWasPainted (canvas.context));
            EXPECT_EQ (canvas.context.drawsOf (A::segmentUnlitScaled (e)).size(), 14u);
            EXPECT_EQ (canvas.pixel (cardArea.getCentreX(), cardArea.getCentreY()), juce::Colours::magenta);
        }

        // A repaint of everything but the card area never paints the card.
        {
            RecordedCanvas canvas (e);
            juce::RectangleList<int> rest (e.getLocalBounds());
            rest.subtract (cardArea);
            canvas.g.reduceClipRegion (rest);
            canvas.context.clearRecord();
            e.paint (canvas.g);
            EXPECT_FALSE (cardWasPainted (canvas.context));
            EXPECT_TRUE (sceneWasPainted (canvas.context));
            EXPECT_TRUE (canvas.context.drewInside (A::sceneAreas (e)[0]));   // the Body sprite
        }
    }
}

TEST (FullFace, EveryPainterLeavesTheStateAsItFoundIt)
{
    FaceRig face;
    auto& e = face.editor();
    face.dial (1).switchShown = 0.4f;        // a fading scene, with its "OFF"
    A::badgeFlash (e) = 0.7f;
    A::clipGlow (e) = 0.5f;
    A::level (e) = 0.5f;

    for (const auto phase : { 10.0f, 20.16f, 20.32f })
    {
        A::cardPhase (e) = phase;
        RecordedCanvas canvas (e);
        e.paint (canvas.g);
        EXPECT_GT (canvas.context.saves, 0);
        EXPECT_EQ (canvas.context.saves, canvas.context.restores) << phase;
    }

    // The badge lowers the opacity for its lamp and sets it back.
    RecordedCanvas canvas (e);
    A::paintBranding (e, canvas.g);
    EXPECT_EQ (canvas.context.currentFill().getOpacity(), 1.0f);
}
