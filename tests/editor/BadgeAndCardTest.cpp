// The brand badge, the clip lamp and the playing card: the flip plan over the card cycle, where
// the card and the lamps land at 1200 x 400, and what each partial repaint draws.
#include "EditorRig.h"
#include "RecordingContext.h"
#include "editor/CardFlip.h"

#include <gtest/gtest.h>

using A = CorlaEditorTestAccess;
using R = juce::Rectangle<int>;
using juce::Rectangle;
using corlaCard::Side;

namespace
{
    constexpr float alphaStep = 1.0f / 255.0f;

    // At 1200 x 400.
    const Rectangle<float> cardRect { 86, 111, 73, 102 };
    const R cardArea { 67, 95, 108, 127 };
    const R badge { 848, 340, 80, 18 };
    const Rectangle<float> badgeLed { 915, 344, 9, 9 };
    const Rectangle<float> clipLed { 110, 318, 23, 22 };

    void expectBounds (const Rectangle<float>& actual, const Rectangle<float>& expected, float tolerance = 0.01f)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), tolerance);
        EXPECT_NEAR (actual.getY(), expected.getY(), tolerance);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance);
    }
}

TEST (CardFlip, PlanOverTheCycle)
{
    struct Expected { Side side; float offsetX, offsetY, curl, angle, opacity, shrink; };
    struct Case { float phase; int count; Expected poses[2]; };

    const Expected faceAtRest { Side::face, 0, 0, 0, 0, 1, 0 };
    const Expected backAtRest { Side::back, 0, 0, 0, 0, 1, 0 };

    const Case cases[] {
        { 10.0f, 1, { faceAtRest } },
        { 20.0f, 1, { faceAtRest } },                     // the flip starts after exactly 20 s
        { 22.0f, 1, { backAtRest } },
        { 24.14f, 1, { backAtRest } },
        { 0.0f, 1, { faceAtRest } },
        // t = 0.1: only the outgoing face, lifting and curling along S(t / 0.45), still opaque.
        { 20.064f, 1, { { Side::face, -0.2f * 0.07639f, -0.15f * 0.07639f, 0.84f * 0.07639f, -0.095f * 0.07639f, 1, 0 } } },
        // t = 0.25: the face fades out while the back fades in at its starting pose.
        { 20.16f, 2, { { Side::face, -0.2f * 0.6034f, -0.15f * 0.6034f, 0.84f * 0.6034f, -0.095f * 0.6034f, 0.9157f, 0 },
                       { Side::back, 0.19f * 0.99234f, -0.11f * 0.99234f, 1.0f, 0.085f * 0.99234f, 0.1035f, 0 } } },
        // t = 0.5: only the incoming back, opaque, k about 0.358 and curl about 0.709.
        { 20.32f, 1, { { Side::back, 0.19f * 0.358f, -0.11f * 0.358f, 0.7087f, 0.085f * 0.358f, 1, 0 } } },
        // t = 0.8: settled, nearly flat (curl about 0.0005), pressed (shrink about 0.94).
        { 20.512f, 1, { { Side::back, 0, 0, 0.0005f, 0, 1, 0.942f } } },
        // The second flip mirrors the first with the sides swapped.
        { 24.46f, 1, { { Side::face, 0.19f * 0.358f, -0.11f * 0.358f, 0.7087f, 0.085f * 0.358f, 1, 0 } } },
        { 20.64f, 1, { backAtRest } },                    // the end of the first flip
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.phase);
        const auto plan = corlaCard::flipPlan (c.phase);
        ASSERT_EQ (plan.count, c.count);

        for (int i = 0; i < c.count; ++i)
        {
            const auto& p = plan.poses[(size_t) i];
            const auto& x = c.poses[i];
            EXPECT_EQ (p.side, x.side) << i;
            EXPECT_NEAR (p.offsetX, x.offsetX, 1e-3f) << i;
            EXPECT_NEAR (p.offsetY, x.offsetY, 1e-3f) << i;
            EXPECT_NEAR (p.curl, x.curl, 1e-3f) << i;
            EXPECT_NEAR (p.angle, x.angle, 1e-3f) << i;
            EXPECT_NEAR (p.opacity, x.opacity, 1e-3f) << i;
            EXPECT_NEAR (p.shrink, x.shrink, 2e-3f) << i;
        }
    }

    // At t = 0.8 the curl is below the 0.001 under which the card is drawn whole.
    EXPECT_LT (corlaCard::flipPlan (20.512f).poses[0].curl, 0.001f);
}

TEST (Card, RestingCardFillsTheCardRectangleOverItsShadow)
{
    struct Case { float phase; bool face; };
    const Case cases[] { { 10.0f, true }, { 22.0f, false } };

    EditorRig rig (-1);
    auto& e = *rig.editor;
    ASSERT_EQ (e.at ({ 115, 163, 185, 216 }), cardArea);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.phase);
        A::cardPhase (e) = c.phase;
        RecordedCanvas canvas (e);
        A::paintCard (e, canvas.g);

        const auto& shown = c.face ? A::sized (e).cardFace : A::sized (e).cardBack;
        const auto& hidden = c.face ? A::sized (e).cardBack : A::sized (e).cardFace;
        const auto draws = canvas.context.drawsOf (shown);
        ASSERT_EQ (draws.size(), 1u);
        expectBounds (draws[0].bounds, cardRect);
        EXPECT_NEAR (draws[0].opacity, 1.0f, alphaStep);
        EXPECT_FALSE (canvas.context.drew (hidden));

        // Four shadow passes around the card rectangle inset by 2.6 % of its width and dropped
        // 0.8 px, grown by 0.84, 0.56, 0.28 and 0, ever less transparent.
        const auto shadows = recorded::fillsOfColour (canvas.context, 0xff402611);
        ASSERT_EQ (shadows.size(), 4u);
        const auto base = cardRect.reduced (0.026f * 73.0f).translated (0.0f, 0.8f);
        const float grow[] { 0.84f, 0.56f, 0.28f, 0.0f };
        const float alpha[] { 0.055f, 0.065f, 0.075f, 0.085f };
        for (size_t i = 0; i < 4; ++i)
        {
            expectBounds (shadows[i].bounds, base.expanded (grow[i]), 0.02f);
            EXPECT_NEAR (shadows[i].fill.colour.getFloatAlpha(), alpha[i], alphaStep);
        }

        EXPECT_EQ (canvas.context.saves, canvas.context.restores);
    }
}

TEST (Card, CurledCardIsDrawnInSevenBandsAndAFlatOneWhole)
{
    EditorRig rig (-1);
    auto& e = *rig.editor;

    // t = 0.5: the back, curled, in seven bands, each clipped to its outline (each band is
    // rendered into a buffer of its own and blitted through its outline).
    A::cardPhase (e) = 20.32f;
    {
        RecordedCanvas canvas (e);
        A::paintCard (e, canvas.g);
        EXPECT_EQ (canvas.context.images.size(), 7u);
        EXPECT_EQ (canvas.context.pathClips.size(), 7u);
        EXPECT_FALSE (canvas.context.drew (A::sized (e).cardFace));
    }

    // t = 0.8: the back, flat enough to be drawn whole, pressed to about 94 %: 0.8 % narrower
    // and 1 % shorter at full press.
    A::cardPhase (e) = 20.512f;
    {
        RecordedCanvas canvas (e);
        A::paintCard (e, canvas.g);
        const auto draws = canvas.context.drawsOf (A::sized (e).cardBack);
        ASSERT_EQ (draws.size(), 1u);
        const auto shrink = corlaCard::flipPlan (20.512f).poses[0].shrink;
        const auto pressed = Rectangle<float> (73.0f * (1.0f - 0.008f * shrink), 102.0f * (1.0f - 0.01f * shrink)).withCentre (cardRect.getCentre());
        expectBounds (draws[0].bounds, pressed, 0.02f);
        EXPECT_TRUE (canvas.context.pathClips.empty());
    }
}

TEST (Card, FlyingCardsStayInsideTheCardArea)
{
    EditorRig rig (-1);
    auto& e = *rig.editor;

    for (const auto phase : { 20.064f, 20.16f, 20.24f, 24.3f })
    {
        SCOPED_TRACE (phase);
        A::cardPhase (e) = phase;
        RecordedCanvas canvas (e);
        A::paintCard (e, canvas.g);

        auto touchedInside = false;
        for (int y = 0; y < canvas.image.getHeight(); y += 2)
            for (int x = 0; x < 400; ++x)
            {
                const auto painted = canvas.pixel (x, y).getAlpha() != 0;
                if (cardArea.contains (x, y))
                    touchedInside = touchedInside || painted;
                else
                    ASSERT_FALSE (painted) << x << ", " << y;
            }
        EXPECT_TRUE (touchedInside);
    }
}

TEST (Card, FadingCurledCardsShowNoStripesAtTheirBandSeams)
{
    // While a curled card fades, no seam between its bands may be covered twice. On a clear canvas
    // a doubly covered seam is a thin line of higher alpha across the card: pixels standing out
    // above the rows two above and two below, side by side along the seam. (Where the seam meets
    // the card's sides, the bands' own fitting leaves a notch of a pixel or two; a stripe runs on.)
    constexpr int bump = 6;        // in 8-bit alpha steps
    constexpr int longestNotch = 4;

    EditorRig rig (-1);
    auto& e = *rig.editor;

    for (const auto phase : { 20.18f, 20.2f, 20.22f, 20.25f, 24.3f })
    {
        SCOPED_TRACE (phase);
        const auto plan = corlaCard::flipPlan (phase);
        auto curledAndFading = false;
        for (int i = 0; i < plan.count; ++i)
            curledAndFading = curledAndFading || (plan.poses[(size_t) i].curl >= 0.001f && plan.poses[(size_t) i].opacity < 1.0f);
        ASSERT_TRUE (curledAndFading);

        A::cardPhase (e) = phase;
        RecordedCanvas canvas (e);
        A::paintCard (e, canvas.g);

        const juce::Image::BitmapData pixels (canvas.image, juce::Image::BitmapData::readOnly);
        const auto raised = [&] (int x, int y)
        {
            const auto alpha = [&] (int row) { return (int) pixels.getPixelColour (x, row).getAlpha(); };
            return alpha (y) - juce::jmax (alpha (y - 2), alpha (y + 2)) > bump;
        };

        // The longest line of raised pixels, each one a column on from the last and at most a row
        // above or below it.
        auto longest = 0;
        for (int x = cardArea.getX(); x < cardArea.getRight(); ++x)
            for (int y = cardArea.getY() + 3; y < cardArea.getBottom() - 3; ++y)
            {
                auto length = 0;
                for (auto cx = x, cy = y; cx < cardArea.getRight() && raised (cx, cy); ++cx, ++length)
                    cy = raised (cx + 1, cy) ? cy : (raised (cx + 1, cy - 1) ? cy - 1 : cy + 1);
                longest = juce::jmax (longest, length);
            }

        EXPECT_LE (longest, longestNotch);
    }
}

TEST (Badge, GlowInkAndFlashLampFollowKickAndFlash)
{
    struct Case { float kick, flash; float glowAlpha; juce::Colour ink; float redLamp; };
    const Case cases[] {
        { 0.0f, 0.0f, 0.14f, juce::Colour (0xfff0ddab), -1.0f },
        { 1.0f, 1.0f, 0.34f, juce::Colour (0xffffcc69).interpolatedWith (juce::Colour (0xffffa18a), 0.32f), 1.0f },
        { 0.0f, 0.5f, 0.14f, juce::Colour (0xfff0ddab).interpolatedWith (juce::Colour (0xffffa18a), 0.16f), 0.5f },
    };

    EditorRig rig (-1);
    auto& e = *rig.editor;
    ASSERT_EQ (e.at ({ 1447, 580, 136, 30 }), badge);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kick) + " " + juce::String (c.flash));
        A::midKick (e) = c.kick;
        A::badgeFlash (e) = c.flash;
        RecordedCanvas canvas (e);
        A::paintBranding (e, canvas.g);

        // Plate, then the radial glow whose centre alpha rises with the kick.
        const auto plates = recorded::fillsOfColour (canvas.context, 0xff121315);
        ASSERT_EQ (plates.size(), 1u);
        EXPECT_EQ (plates[0].bounds, badge.toFloat());

        const RecordingContext::Fill* glow = nullptr;
        for (const auto& f : canvas.context.fills)
            if (f.fill.isGradient())
                glow = &f;
        ASSERT_NE (glow, nullptr);
        EXPECT_TRUE (glow->fill.gradient->isRadial);
        EXPECT_NEAR (glow->fill.gradient->getColour (0).getFloatAlpha(), c.glowAlpha, alphaStep);
        EXPECT_EQ (glow->fill.gradient->getColour (1).getAlpha(), 0);

        // The name is written in the ink; the mark is filled with it.
        const auto name = recorded::glyphsIn (canvas.context, badge.toFloat());
        ASSERT_EQ (name.size(), 7u);
        for (const auto& glyph : name)
            EXPECT_EQ (glyph.colour, c.ink);
        EXPECT_EQ (recorded::fillsOfColour (canvas.context, c.ink.getARGB()).size(), 1u);

        // The badge lamp: a dimmed unlit lamp, and the red lamp over it while flashing.
        const auto unlit = canvas.context.drawsOf (A::sized (e).badgeLampUnlit);
        ASSERT_EQ (unlit.size(), 1u);
        expectBounds (unlit[0].bounds, badgeLed);
        EXPECT_NEAR (unlit[0].opacity, 0.72f, alphaStep);

        const auto red = canvas.context.drawsOf (A::sized (e).badgeLampRed);
        std::vector<RecordingContext::ImageDraw> redOnBadge;
        for (const auto& d : red)
            if (d.bounds == badgeLed)
                redOnBadge.push_back (d);

        if (c.redLamp < 0.0f)
        {
            EXPECT_TRUE (redOnBadge.empty());
        }
        else
        {
            ASSERT_EQ (redOnBadge.size(), 1u);
            EXPECT_NEAR (redOnBadge[0].opacity, c.redLamp, alphaStep);
        }

        EXPECT_EQ (canvas.context.currentFill().getOpacity(), 1.0f);
    }
}

TEST (Badge, ClipLampRestsLitAndTurnsRedWhileClipping)
{
    struct Case { float glow; float redOpacity; };
    const Case cases[] { { 0.0f, -1.0f }, { 0.001f, -1.0f }, { 0.0011f, 0.0011f }, { 0.6f, 0.6f }, { 1.0f, 1.0f } };

    EditorRig rig (-1);
    auto& e = *rig.editor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.glow);
        A::clipGlow (e) = c.glow;
        RecordedCanvas canvas (e);
        A::paintBranding (e, canvas.g);

        const auto lit = canvas.context.drawsOf (A::sized (e).clipLampLit);
        ASSERT_EQ (lit.size(), 1u);
        expectBounds (lit[0].bounds, clipLed);
        EXPECT_EQ (lit[0].opacity, 1.0f);

        std::vector<RecordingContext::ImageDraw> red;
        for (const auto& d : canvas.context.drawsOf (A::sized (e).clipLampRed))
            if (d.bounds == clipLed)
                red.push_back (d);

        if (c.redOpacity < 0.0f)
        {
            EXPECT_TRUE (red.empty());
        }
        else
        {
            ASSERT_EQ (red.size(), 1u);
            EXPECT_NEAR (red[0].opacity, c.redOpacity, alphaStep);
        }
    }
}

TEST (Badge, RepaintsOfTheBadgeAndTheClipLampStayApart)
{
    EditorRig rig (-1);
    auto& e = *rig.editor;
    A::badgeFlash (e) = 1.0f;
    A::clipGlow (e) = 1.0f;

    {
        RecordedCanvas canvas (e);
        canvas.g.reduceClipRegion (clipLed.toNearestInt());
        A::paintBranding (e, canvas.g);
        EXPECT_TRUE (canvas.context.drew (A::sized (e).clipLampLit));
        EXPECT_FALSE (canvas.context.drew (A::sized (e).badgeLampUnlit));
        EXPECT_TRUE (canvas.context.glyphs.empty());
        EXPECT_TRUE (canvas.context.fills.empty());
    }

    {
        RecordedCanvas canvas (e);
        canvas.g.reduceClipRegion (badge);
        A::paintBranding (e, canvas.g);
        EXPECT_TRUE (canvas.context.drew (A::sized (e).badgeLampUnlit));
        EXPECT_FALSE (canvas.context.drew (A::sized (e).clipLampLit));
        EXPECT_FALSE (canvas.context.drew (A::sized (e).clipLampRed));
    }
}
