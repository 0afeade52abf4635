// The section scenes: "OFF" against the switch, what each scene shows at amount 0, the Tape
// scene's reels and lamps, and the Attack trace's scale.
#include "EditorRig.h"
#include "RecordingContext.h"

#include <gtest/gtest.h>

using A = CorlaEditorTestAccess;
using R = juce::Rectangle<int>;
using juce::Rectangle;

namespace
{
    // One step of an 8-bit alpha channel. Colours store their alpha in 8 bits, so an expected
    // opacity can be met only to within about this much.
    constexpr float alphaStep = 1.0f / 255.0f;
    // Scene numbers, used both as the index into the scene areas and, shifted by two, into the
    // dials.
    constexpr size_t body = 0, tape = 1, sheen = 2, attack = 3, density = 4;

    /** A full-edition editor with busy animation state: every scene has something to show. */
    struct SceneRig
    {
        // Fixed values make each painting repeatable. The level of 0.5 matters beyond this rig:
        // the Attack test derives its stroke opacity from it. The history is a sine with a peak of
        // about 0.6, so the trace has a shape until a test overwrites it.
        explicit SceneRig (int edition = -1) : rig (edition)
        {
            auto& e = editor();
            A::level (e) = 0.5f;
            A::tapeGlow (e) = 0.5f;
            A::bodyPulse (e) = 0.8f;
            A::beatDecay (e) = 1.0f;
            A::transient (e) = 0.3f;
            for (int i = 0; i < 256; ++i)
                A::history (e)[i] = 0.6f * std::sin (0.2f * (float) i);
        }

        CorlaEditor& editor() { return *rig.editor; }
        // Scene dials start at index 2: Body (0) reads dials[2] and Density (4) reads dials[6].
        CorlaEditor::Dial& dial (size_t s) { return A::dials (editor())[s + 2]; }

        // Writes the displayed values directly, so the next paint uses exactly these numbers,
        // including switch positions part of the way between off and on.
        void set (size_t s, float on, float amount)
        {
            dial (s).switchShown = on;
            dial (s).shownValue = amount;
        }

        /** Paints scene s alone and returns what was drawn. */
        std::unique_ptr<RecordedCanvas> paint (size_t s)
        {
            // The canvas has the size of the whole editor, so recorded positions compare directly
            // with the scene areas. It lives on the heap because its graphics context refers to
            // the recording context beside it, and that address has to stay put when the canvas is
            // returned.
            auto canvas = std::make_unique<RecordedCanvas> (editor());
            A::paintScene (editor(), canvas->g, s);
            return canvas;
        }

        EditorRig rig;
    };

    // Glyphs and clips don't count, so a scene that shows nothing but the word "OFF" is reported
    // as not drawn.
    bool drewScene (const RecordingContext& c) { return ! c.images.empty() || ! c.fills.empty(); }

    void expectBounds (const Rectangle<float>& actual, const Rectangle<float>& expected, float tolerance = 0.01f)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), tolerance);
        EXPECT_NEAR (actual.getY(), expected.getY(), tolerance);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance);
    }
}

// The word's opacity is 1 - on, while the scene appears as the switch leaves zero. The cases next
// to the ends pin the cut-offs: at 0.0009 the scene is still skipped, and at 0.9995 the word,
// which would have an opacity of 0.0005, is dropped. At 0.5 both are drawn.
TEST (Scenes, OffWordCrossFadesWithTheSwitch)
{
    struct Case { float on; bool scene; float offAlpha; };   // offAlpha < 0: no "OFF"
    const Case cases[] {
        { 0.0f, false, 1.0f },
        { 0.0009f, false, 0.9991f },
        { 0.5f, true, 0.5f },
        { 0.9995f, true, -1.0f },
        { 1.0f, true, -1.0f },
    };

    SceneRig rig;
    auto& e = rig.editor();

    for (size_t s = 0; s < 5; ++s)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String ((int) s) + " on " + juce::String (c.on));
            rig.set (s, c.on, 0.6f);
            const auto canvas = rig.paint (s);
            const auto& rec = canvas->context;

            EXPECT_EQ (drewScene (rec), c.scene);

            if (c.offAlpha < 0.0f)
            {
                EXPECT_TRUE (rec.glyphs.empty());
            }
            else
            {
                // Has to stop the test when it fails, since the loop below would otherwise pass
                // without checking a single glyph.
                ASSERT_EQ (rec.glyphs.size(), 3u);   // "OFF"
                for (const auto& glyph : rec.glyphs)
                {
                    // The colour is compared with its alpha forced to opaque, because the fade is
                    // carried in the alpha and is checked separately on the next line.
                    EXPECT_EQ (glyph.colour.withAlpha ((juce::uint8) 255), juce::Colour (0xffa9a9a9));
                    EXPECT_NEAR (glyph.colour.getFloatAlpha(), c.offAlpha, alphaStep);
                    EXPECT_NEAR (glyph.fontHeight, 0.038f * 400.0f, 1e-4f);
                    EXPECT_TRUE (A::sceneAreas (e)[s].toFloat().contains (glyph.baseline));
                }
            }

            // Each saved state has to be restored, whichever of the two layers was drawn, or a
            // clip or transform would leak into what is painted next.
            EXPECT_EQ (rec.saves, rec.restores);
        }
        rig.set (s, 1.0f, 0.6f);
    }
}

// The switch is fully on throughout, so whatever is absent here is absent because of the amount
// and not because of the switch.
TEST (Scenes, AtAmountZero)
{
    SceneRig rig;
    auto& e = rig.editor();
    for (size_t s = 0; s < 5; ++s)
        rig.set (s, 1.0f, 0.0f);

    // Sheen and Density show nothing at all, however strong the beat.
    for (auto s : { sheen, density })
    {
        const auto canvas = rig.paint (s);
        EXPECT_FALSE (drewScene (canvas->context)) << s;
        EXPECT_TRUE (canvas->context.glyphs.empty());
    }

    // Body: the sprite at (0.64, 0.84) of the area (drawn over the whole pixels it covers),
    // opacity 0.22, no glow, whatever the pulse.
    {
        const auto area = A::sceneAreas (e)[body].toFloat();
        const auto canvas = rig.paint (body);
        // Width and height shrink by different factors around the area's centre. An area of 100 by
        // 200, for example, would give a sprite of 64 by 168.
        const auto S = Rectangle<float> (0.64f * area.getWidth(), 0.84f * area.getHeight()).withCentre (area.getCentre());
        EXPECT_EQ (A::sized (e).bodySprite.getBounds(), R (0, 0, juce::roundToInt (S.getWidth()), juce::roundToInt (S.getHeight())));
        ASSERT_EQ (canvas->context.images.size(), 1u);
        // S can have fractional edges while the sprite covers whole pixels, so the search
        // rectangle is rounded outwards. Searching within S itself could miss the sprite.
        const auto sprite = canvas->context.drawsWithin (S.getSmallestIntegerContainer());
        ASSERT_EQ (sprite.size(), 1u);
        EXPECT_NEAR (sprite[0].opacity, 0.22f, alphaStep);
        EXPECT_TRUE (canvas->context.fills.empty());
    }

    // Tape: both reels, and lamps that stay unlit.
    {
        const auto canvas = rig.paint (tape);
        // The rectangle is in the face's design coordinates, which at() converts to editor pixels.
        // At this size it becomes (362, 146, 73, 73), the figure used in the reel test below.
        EXPECT_EQ (canvas->context.drawsWithin (e.at ({ 617, 249, 125, 125 })).size(), 1u);
        EXPECT_EQ (canvas->context.drawsWithin (e.at ({ 748, 249, 125, 125 })).size(), 1u);
        const auto unlit = canvas->context.drawsOf (A::sized (e).tapeLampUnlit);
        ASSERT_EQ (unlit.size(), 2u);
        EXPECT_NEAR (unlit[0].opacity, 1.0f, alphaStep);
        // Accepts both ways of staying dark: no lit lamp drawn at all, or one drawn with an
        // opacity of exactly zero.
        for (const auto& lit : canvas->context.drawsOf (A::sized (e).tapeLampLit))
            EXPECT_EQ (lit.opacity, 0.0f);
    }

    // Attack: the trace still shows (centre line, glow stroke, line stroke).
    {
        const auto canvas = rig.paint (attack);
        EXPECT_EQ (canvas->context.fills.size(), 3u);
    }
}

// The other end of the range from amount 0: the sprite fills its whole area at full opacity. The
// pulse is set to zero so that the expected glow depends on the amount alone.
TEST (Scenes, BodyGrowsAndGlowsWithTheAmount)
{
    SceneRig rig;
    auto& e = rig.editor();
    rig.set (body, 1.0f, 1.0f);
    A::bodyPulse (e) = 0.0f;
    const auto area = A::sceneAreas (e)[body].toFloat();

    const auto canvas = rig.paint (body);
    EXPECT_EQ (A::sized (e).bodySprite.getBounds(), R (0, 0, (int) area.getWidth(), (int) area.getHeight()));
    const auto sprite = canvas->context.drawsWithin (area.toNearestInt());
    ASSERT_EQ (sprite.size(), 1u);
    EXPECT_NEAR (sprite[0].opacity, 1.0f, alphaStep);

    // The glow: the sprite grown by 13 % of the area's width, amber at alpha 0.095 in the middle.
    ASSERT_EQ (canvas->context.fills.size(), 1u);
    const auto& glow = canvas->context.fills[0];
    ASSERT_TRUE (glow.fill.isGradient());
    // The same distance, 13 % of the width, is added on all four sides, so the glow is 26 % of the
    // area's width wider than the sprite and taller by that same distance.
    expectBounds (glow.bounds, area.expanded (0.13f * area.getWidth()), 0.05f);
    EXPECT_EQ (glow.fill.gradient->getColour (0).withAlpha ((juce::uint8) 255), juce::Colour (0xffff991c));
    EXPECT_NEAR (glow.fill.gradient->getColour (0).getFloatAlpha(), 0.095f, alphaStep);
}

// Runs in two editions because each places the reels and lamps differently. Every case needs its
// own rig, as the edition is fixed when the editor is built.
TEST (Scenes, TapeReelsAndLampsLandOnTheirRectangles)
{
    struct Case { int edition; R reels[2]; R lamps[2]; };
    const Case cases[] {
        { -1, { { 362, 146, 73, 73 }, { 438, 146, 73, 73 } }, { { 371, 221, 21, 21 }, { 482, 221, 21, 21 } } },
        { 1, { { 60, 107, 104, 104 }, { 169, 107, 104, 104 } }, { { 74, 213, 30, 30 }, { 232, 213, 30, 30 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edition);
        SceneRig rig (c.edition);
        auto& e = rig.editor();
        rig.set (tape, 1.0f, 1.0f);
        A::reelAngle (e) = 0.0f;
        A::level (e) = 0.1f;
        A::tapeGlow (e) = 0.2f;

        const auto canvas = rig.paint (tape);
        EXPECT_EQ (canvas->context.drawsWithin (c.reels[0]).size(), 1u);
        EXPECT_EQ (canvas->context.drawsWithin (c.reels[1]).size(), 1u);
        // The reel pictures are already held at the size they are shown, so at angle zero they
        // need no further scaling.
        EXPECT_EQ (A::sized (e).reelLeft.getBounds(), c.reels[0].withZeroOrigin());
        EXPECT_EQ (A::sized (e).reelRight.getBounds(), c.reels[1].withZeroOrigin());

        // Lamp brightness: 1.8 a (0.58 level + 0.42 glow), here 1.8 (0.058 + 0.084) = 0.2556.
        const auto unlit = canvas->context.drawsOf (A::sized (e).tapeLampUnlit);
        const auto lit = canvas->context.drawsOf (A::sized (e).tapeLampLit);
        ASSERT_EQ (unlit.size(), 2u);
        ASSERT_EQ (lit.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            // Relies on drawing order: the left lamp is recorded before the right one, both in the
            // unlit and in the lit pictures.
            expectBounds (unlit[i].bounds, c.lamps[i].toFloat());
            expectBounds (lit[i].bounds, c.lamps[i].toFloat());
            EXPECT_NEAR (lit[i].opacity, 0.2556f, alphaStep);
        }

        // A quarter turn turns each picture about its rectangle's centre: over its rectangle the
        // scene shows the reel as the framework draws it turned that way (within rounding).
        A::reelAngle (e) = juce::MathConstants<float>::halfPi;
        const auto turned = rig.paint (tape);
        for (size_t i = 0; i < 2; ++i)
        {
            const auto& reel = i == 0 ? A::sized (e).reelLeft : A::sized (e).reelRight;
            const auto r = c.reels[i].toFloat();
            // As large as the canvas and just as transparent, so both images can be read at the
            // same coordinates. The lamps lie below the reels' rectangles and can't disturb the
            // comparison.
            juce::Image expected (juce::Image::ARGB, turned->image.getWidth(), turned->image.getHeight(), true);
            {
                juce::Graphics g (expected);
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                // The rotation has to be in place before the reel is drawn, and it turns about the
                // rectangle's centre, so the square picture lands on its own rectangle again.
                g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, r.getCentreX(), r.getCentreY()));
                g.drawImage (reel, r, juce::RectanglePlacement::stretchToFit);
            }

            auto worst = 0;
            // Leaves out a border of two pixels, where resampling blends the picture with the
            // transparency around it. Of a reel of 73 by 73 pixels, 69 by 69 are compared.
            for (int y = c.reels[i].getY() + 2; y < c.reels[i].getBottom() - 2; ++y)
                for (int x = c.reels[i].getX() + 2; x < c.reels[i].getRight() - 2; ++x)
                {
                    // These are premultiplied channels, so a colour difference in a nearly
                    // transparent pixel counts only as much as it is visible.
                    const auto p = turned->pixel (x, y).getPixelARGB(), q = expected.getPixelAt (x, y).getPixelARGB();
                    for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(), p.getAlpha() - q.getAlpha() })
                        worst = juce::jmax (worst, std::abs (d));
                }
            EXPECT_LE (worst, 4);
        }
    }
}

TEST (Scenes, AttackTraceScalesToItsPeak)
{
    struct Case { float amount; float peak; float deflection; };   // deflection as a share of 0.48 h'
    // The share is (0.5 + 0.42 amount) times peak / max (0.1, |peak|). Amount 0.5 with peak 0.1
    // gives 0.71 x 1, and amount 1 with peak 0.05 gives 0.92 x 0.5 = 0.46. Peaks of 0.8 and 1.9
    // therefore reach equally far.
    const Case cases[] {
        { 0.0f, 0.8f, 0.5f },
        { 1.0f, 0.8f, 0.92f },
        { 1.0f, -0.8f, -0.92f },
        { 1.0f, 1.9f, 0.92f },
        { 0.5f, 0.1f, 0.71f },
        { 1.0f, 0.05f, 0.46f },   // a quiet history is scaled as if its peak were 0.1
        { 1.0f, 0.0f, 0.0f },     // silence lies on the middle line
    };

    SceneRig rig;
    auto& e = rig.editor();
    const auto area = A::sceneAreas (e)[attack].toFloat();
    // A margin of 17 % at the top and at the bottom leaves 66 % of the height for the trace, with
    // its middle at half the area's height.
    const auto innerHeight = area.getHeight() - 0.34f * area.getHeight();
    const auto middle = area.getY() + 0.17f * area.getHeight() + 0.5f * innerHeight;
    constexpr float thinHalfWidth = 1.15f / 2.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.amount) + " peak " + juce::String (c.peak));
        rig.set (attack, 1.0f, c.amount);
        std::fill (std::begin (A::history (e)), std::end (A::history (e)), 0.0f);
        // With a single sample standing out of a flat history, the stroke's vertical bounds show
        // that sample's deflection and nothing else.
        A::history (e)[128] = c.peak;

        const auto canvas = rig.paint (attack);
        ASSERT_EQ (canvas->context.fills.size(), 3u);

        // The centre line, then the glow stroke, then the thin bright stroke.
        EXPECT_EQ (canvas->context.fills[0].bounds.getY(), (float) juce::roundToInt (middle));
        const auto& line = canvas->context.fills[2];
        // At the rig's level of 0.5 this comes to 0.825. The limit matters only for levels above
        // about 0.61.
        EXPECT_NEAR (line.fill.colour.getFloatAlpha(), juce::jlimit (0.0f, 1.0f, 1.65f * 0.5f), alphaStep);

        const auto reach = c.deflection * 0.48f * innerHeight;
        // A positive peak goes up and a negative one down, while the rest of the trace stays on
        // the middle line. Hence min and max: for peak -0.8 the top edge is the middle line and
        // the bottom edge lies 0.4416 of the inner height below it, each pushed out by half the
        // stroke.
        const auto top = juce::jmin (middle, middle - reach) - thinHalfWidth;
        const auto bottom = juce::jmax (middle, middle - reach) + thinHalfWidth;
        EXPECT_NEAR (line.bounds.getY(), top, 0.15f);
        EXPECT_NEAR (line.bounds.getBottom(), bottom, 0.15f);
    }

    // Below the level of 0.003 only the centre line shows.
    A::level (e) = 0.002f;
    const auto quiet = rig.paint (attack);
    ASSERT_EQ (quiet->context.fills.size(), 1u);
    EXPECT_NEAR (quiet->context.fills[0].fill.colour.getFloatAlpha(), 0.14f, alphaStep);
}

TEST (Scenes, DensityDrawsAHaloAndACoreForEachOfItsDots)
{
    SceneRig rig;
    auto& e = rig.editor();
    rig.set (density, 1.0f, 0.6f);
    const auto area = A::sceneAreas (e)[density].toFloat();

    const auto canvas = rig.paint (density);
    const auto& fills = canvas->context.fills;
    // 72 dots with two fills each. The loop below steps in pairs and depends on each halo being
    // recorded directly before its core.
    ASSERT_EQ (fills.size(), 144u);

    for (size_t i = 0; i < fills.size(); i += 2)
    {
        EXPECT_EQ (fills[i].fill.colour.withAlpha ((juce::uint8) 255), juce::Colour (0xffff8326));
        EXPECT_NEAR (fills[i].bounds.getWidth(), 2.28f * fills[i + 1].bounds.getWidth(), 0.01f);
        EXPECT_NEAR (fills[i].bounds.getCentreX(), fills[i + 1].bounds.getCentreX(), 0.01f);
        // Only the centre of the core has to lie within the area. The dot's edge and its wider
        // halo may reach past it.
        EXPECT_TRUE (area.contains (fills[i + 1].bounds.getCentre()));
    }
}
