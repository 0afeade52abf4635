#include "CorlaEditor.h"

#include "CanvasTables.h"
#include "CardFlip.h"

// The brand badge with its flash lamp, the clip lamp, and the flipping playing card of the full
// face.

namespace
{
    // Badge parts, in canvas units (the badge itself is corlaCanvas::badgeBox).
    const juce::Rectangle<int> markBox      { 1467, 586, 19, 18 };
    const juce::Rectangle<int> brandTextBox { 1490, 583, 72, 24 };

    // Badge plate, outline and glow; corners as shares of the badge height.
    constexpr juce::uint32 plateColour = 0xff121315;
    constexpr float plateCorner = 0.43f;
    constexpr juce::uint32 outlineColour = 0xffad895b;
    constexpr float outlineInset = 0.6f, outlineCorner = 0.41f, outlineThickness = 1.0f;
    constexpr float glowSideInset = 0.06f;   // of the badge width
    constexpr float glowEndInset = 1.0f;     // pixels
    constexpr float glowCorner = 0.33f;
    constexpr juce::uint32 glowCentre = 0xffe09840, glowEdge = 0x00ff971c;
    constexpr float glowAlphaBase = 0.14f, glowAlphaKick = 0.2f;

    // Ink of the mark and the name: warms with the mid-band kick, reddens with a flash.
    constexpr juce::uint32 inkRest = 0xfff0ddab, inkKick = 0xffffcc69, inkFlash = 0xffffa18a;
    constexpr float inkFlashShare = 0.32f;
    constexpr float nameFontShare = 0.62f;   // of the badge height

    // The badge lamp rests as a dimmed unlit lamp and flashes red.
    constexpr float badgeLedRestOpacity = 0.72f;

    // The clip lamp turns red above this glow.
    constexpr float clipGlowVisible = 0.001f;

    //==============================================================================
    // A pressed card is this much narrower and shorter (shares of its size).
    constexpr float shrinkWidth = 0.008f, shrinkHeight = 0.01f;

    // Shadow: the card inset by 2.6 % of the card's width, dropped 0.8 px and further with the
    // curl, in four passes that spread wider and fainter.
    constexpr juce::uint32 shadowColour = 0xff402611;
    constexpr float shadowInset = 0.026f;
    constexpr float shadowCurlShiftX = 0.07f, shadowCurlShiftY = 0.065f;
    constexpr float shadowDrop = 0.8f;   // pixels
    constexpr float shadowSpreadBase = 0.28f, shadowSpreadCurl = 0.66f;
    constexpr float shadowCorner = 4.0f; // pixels, added to each pass's spread
    struct ShadowPass { float spread, alpha; };
    constexpr ShadowPass shadowPasses[] { { 3.0f, 0.055f }, { 2.0f, 0.065f }, { 1.0f, 0.075f }, { 0.0f, 0.085f } };

    // A curled card is drawn in seven horizontal bands; its top edge bends most.
    constexpr int cardBands = 7;
    constexpr float curlNarrowing = 0.11f;   // of the width, at curl 1
    constexpr float curlDrop = 0.11f;        // of the height, times curl squared
    constexpr float curlShift = 0.036f;      // leftward, of the width
    constexpr float flatCurl = 0.001f;

    // Each band but the bottom one reaches this far (pixels) into the next band, which is drawn
    // over it: two outlines that merely touch would both soften the shared row and let the
    // background show through as a faint line across the card. The overlap is drawn twice, so a
    // fading card draws its bands opaque into a layer of its own and fades the layer as a whole.
    constexpr float bandSeamOverlap = 1.0f;

    /** One band of a curled card: the image's strip from top to bottom (fractions of the height)
        fitted to the band's bent top edge and cut by the band's outline, all turned by `turn`.
        The band is turned here rather than by the context's transform so that the clip can
        first be narrowed to the band's own rows, a plain rectangle on the screen. */
    void drawCardBand (juce::Graphics& g, corlaPictures::Warp& warp, juce::Rectangle<float> R, const juce::Image& image, float curl,
                       float top, float bottom, float overlap, const juce::AffineTransform& turn)
    {
        struct Edge { float y, left, right; };

        const auto edge = [&] (float f)
        {
            const auto d = (1.0f - f) * curl;
            const auto s = 1.0f - curlNarrowing * d;
            const auto shift = -curlShift * R.getWidth() * d;
            const auto middle = R.getX() + 0.5f * R.getWidth();
            return Edge { R.getY() + (f + curlDrop * d * d) * R.getHeight(),
                          middle - 0.5f * s * R.getWidth() + shift,
                          middle + 0.5f * s * R.getWidth() + shift };
        };

        const auto t = edge (top);
        const auto b = edge (bottom);

        juce::Path outline;
        outline.addQuadrilateral (t.left, t.y, t.right, t.y, b.right, b.y + overlap, b.left, b.y + overlap);
        outline.applyTransform (turn);

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline.getBounds().getSmallestIntegerContainer());
        g.reduceClipRegion (outline);

        const auto w = (float) image.getWidth();
        const auto h = (float) image.getHeight();
        warp.draw (g, image, juce::AffineTransform::fromTargetPoints (0.0f, top * h, t.left, t.y,
                                                                      w, top * h, t.right, t.y,
                                                                      0.0f, bottom * h, b.left, b.y)
                                 .followedBy (turn));
    }

    /** One card over the card rectangle, with its shadow, in the given pose. */
    void drawCard (juce::Graphics& g, corlaPictures::Warp& warp, juce::Rectangle<float> card, const juce::Image& image, const corlaCard::Pose& pose)
    {
        const auto w = card.getWidth();
        const auto h = card.getHeight();
        const juce::Point<float> c (card.getCentreX() + pose.offsetX * w, card.getCentreY() + pose.offsetY * h);
        const auto R = juce::Rectangle<float> (w * (1.0f - shrinkWidth * pose.shrink),
                                               h * (1.0f - shrinkHeight * pose.shrink)).withCentre (c);

        // The shadow lies flat under the card: it does not turn.
        const auto base = R.reduced (shadowInset * w)
                           .translated (shadowCurlShiftX * w * pose.curl, shadowDrop + shadowCurlShiftY * h * pose.curl);
        const auto m = shadowSpreadBase + shadowSpreadCurl * pose.curl;

        for (const auto& pass : shadowPasses)
        {
            const auto spread = pass.spread * m;
            g.setColour (juce::Colour (shadowColour).withAlpha (pass.alpha * pose.opacity));
            g.fillRoundedRectangle (base.expanded (spread), spread + shadowCorner);
        }

        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (pose.opacity);

        if (pose.curl < flatCurl)
        {
            g.addTransform (juce::AffineTransform::rotation (pose.angle, c.x, c.y));
            g.drawImage (image, R, juce::RectanglePlacement::stretchToFit);
            return;
        }

        const auto turn = juce::AffineTransform::rotation (pose.angle, c.x, c.y);
        const auto fading = pose.opacity < 1.0f;

        if (fading)
        {
            // The layer need only hold the turned card (the curl's leftward shift included).
            g.reduceClipRegion (R.expanded (curlShift * R.getWidth() + bandSeamOverlap).transformedBy (turn).getSmallestIntegerContainer());
            g.beginTransparencyLayer (pose.opacity);
            g.setOpacity (1.0f);
        }

        for (int k = 0; k < cardBands; ++k)
            drawCardBand (g, warp, R, image, pose.curl, (float) k / (float) cardBands, (float) (k + 1) / (float) cardBands,
                          k < cardBands - 1 ? bandSeamOverlap : 0.0f, turn);

        if (fading)
            g.endTransparencyLayer();
    }
}

void CorlaEditor::paintBranding (juce::Graphics& g) const
{
    const auto b = at (corlaCanvas::badgeBox).toFloat();

    if (g.clipRegionIntersects (at (corlaCanvas::badgeBox)))
    {
        // Everything of the badge lies inside it: with the clip narrowed to it first, each fill is
        // cut by that one rectangle instead of the whole repaint region.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (at (corlaCanvas::badgeBox));

        const auto bw = b.getWidth();
        const auto bh = b.getHeight();

        g.setColour (juce::Colour (plateColour));
        g.fillRoundedRectangle (b, plateCorner * bh);

        g.setColour (juce::Colour (outlineColour));
        g.drawRoundedRectangle (b.reduced (outlineInset), outlineCorner * bh, outlineThickness);

        const auto inner = b.reduced (glowSideInset * bw, glowEndInset);
        g.setGradientFill (juce::ColourGradient (juce::Colour (glowCentre).withAlpha (glowAlphaBase + glowAlphaKick * midKick),
                                                 inner.getCentre(),
                                                 juce::Colour (glowEdge),
                                                 { inner.getRight(), inner.getCentreY() },
                                                 true));
        g.fillRoundedRectangle (inner, glowCorner * bh);

        const auto ink = juce::Colour (inkRest).interpolatedWith (juce::Colour (inkKick), midKick)
                                               .interpolatedWith (juce::Colour (inkFlash), inkFlashShare * badgeFlash);
        drawOrvantaMark (g, at (markBox).toFloat(), ink);

        g.setColour (ink);
        g.setFont (panelFont (nameFontShare * bh));
        g.drawText ("Orvanta", at (brandTextBox), juce::Justification::centred, true);

        const auto lamp = at (corlaCanvas::badgeLedBox).toFloat();
        g.setOpacity (badgeLedRestOpacity);
        g.drawImage (sized.badgeLampUnlit, lamp, juce::RectanglePlacement::stretchToFit);

        if (badgeFlash > 0.0f)
        {
            g.setOpacity (badgeFlash);
            g.drawImage (sized.badgeLampRed, lamp, juce::RectanglePlacement::stretchToFit);
        }

        g.setOpacity (1.0f);
    }

    const auto clipLamp = at (corlaCanvas::clipLedBox);

    if (g.clipRegionIntersects (clipLamp))
    {
        g.setOpacity (1.0f);
        g.drawImage (sized.clipLampLit, clipLamp.toFloat(), juce::RectanglePlacement::stretchToFit);

        if (clipGlow > clipGlowVisible)
        {
            g.setOpacity (clipGlow);
            g.drawImage (sized.clipLampRed, clipLamp.toFloat(), juce::RectanglePlacement::stretchToFit);
            g.setOpacity (1.0f);
        }
    }
}

void CorlaEditor::paintCard (juce::Graphics& g) const
{
    const auto card = at (corlaCanvas::cardRect).toFloat();
    const auto plan = corlaCard::flipPlan (cardPhase);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (at (corlaCanvas::cardArea));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    for (int i = 0; i < plan.count; ++i)
    {
        const auto& pose = plan.poses[(size_t) i];
        drawCard (g, warp, card, pose.side == corlaCard::Side::face ? sized.cardFace : sized.cardBack, pose);
    }
}
