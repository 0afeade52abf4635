#include "CorlaEditor.h"

#include "CanvasTables.h"

// The full edition's face, back to front: white ground, rescaled backdrop, badge and clip lamp,
// playing card, the limiter panel's dimming, the fader titles, the five section columns (dimming,
// scene, title) and the reduction meter. Costly elements are skipped when the repaint's clip
// region misses them, because the timer repaints only what moved.

namespace
{
    constexpr int backdropTileWidth = 256, backdropTileHeight = 64;   // pixels

    // Limiter panel: shaded while the limiter is off.
    constexpr juce::uint32 panelShadeColour = 0xff272622;
    constexpr float panelShadeAlpha = 0.39f;
    constexpr float panelCornerShare = 0.059f;   // of the panel's width

    // Fader titles, in the default typeface, bold.
    constexpr juce::uint32 faderTitleOff = 0xff34302b, faderTitleOn = 0xff302011;
    constexpr float faderTitleFontShare = 0.025f;   // of the window height
    const char* const faderTitles[] { "THRESHOLD", "RELEASE" };

    // Section columns: shaded while the section is off, titled in cream that greys when off.
    constexpr juce::uint32 columnShadeColour = 0xff454545;
    constexpr float columnShadeAlpha = 0.65f;
    constexpr float columnCorner = 5.0f;   // pixels, not scaled
    constexpr juce::uint32 sectionTitleOff = 0xffa7a29a, sectionTitleOn = 0xfff9e6c6;
    constexpr float sectionTitleFontShare = 0.045f;   // of the window height

    // Reduction meter: a dark well with 14 segments from the bottom; the column reads full at a
    // reduction of 1/2.1, and the top segment lights red.
    constexpr juce::uint32 meterWellColour = 0xff382519;
    constexpr float meterCorner = 7.0f;   // pixels, not scaled
    constexpr float meterFullScale = 2.1f;
    constexpr float unlitOpacityOff = 0.45f;   // unlit segments while the limiter is off; 1 when on

    struct MeterImages { const juce::Image& unlit; const juce::Image& lit; const juce::Image& red; };

    void paintReductionMeter (juce::Graphics& g, juce::Rectangle<int> area, float shown, float on, const MeterImages& images)
    {
        if (! g.clipRegionIntersects (area))
            return;

        // Everything of the meter lies inside its area: with the clip narrowed to it first, each
        // fill and image is cut by that one rectangle instead of the whole repaint region.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);

        g.setColour (juce::Colour (meterWellColour));
        g.fillRoundedRectangle (area.toFloat(), meterCorner);

        constexpr auto segments = corlaCanvas::meterSegments;
        const auto v = meterFullScale * shown;
        const auto lit = (v < 0.0f ? 0.0f : juce::jmin (1.0f, v)) * (float) segments * on;

        const auto bounds = area.toFloat();
        const auto inner = bounds.reduced (corlaCanvas::meterSideInset * bounds.getWidth(),
                                           corlaCanvas::meterEndInset * bounds.getHeight());
        const auto centreX = inner.getCentreX();
        const auto bottom = inner.getBottom();
        const auto step = inner.getHeight() / (float) segments;

        for (int i = 0; i < segments; ++i)
        {
            const auto cy = bottom - ((float) i + 0.5f) * step;
            const auto px = juce::roundToInt (centreX - 0.5f * (float) images.unlit.getWidth());
            const auto py = juce::roundToInt (cy - 0.5f * (float) images.unlit.getHeight());

            g.setOpacity (unlitOpacityOff + (1.0f - unlitOpacityOff) * on);
            g.drawImageAt (images.unlit, px, py);

            const auto amount = juce::jlimit (0.0f, 1.0f, lit - (float) i);

            if (amount > 0.0f)
            {
                g.setOpacity (amount);
                g.drawImageAt (i < segments - 1 ? images.lit : images.red, px, py);
            }
        }
    }
}

void CorlaEditor::paint (juce::Graphics& g)
{
    if (! isFullEdition())
    {
        paintSingle (g, (size_t) edition);
        return;
    }

    const auto H = (float) getHeight();
    const auto on = limiterSwitch.onAmount;

    g.fillAll (juce::Colours::white);

    // The backdrop goes down in tiles, each only where the repaint reaches: the framework cuts
    // an image it blits by the repaint's rectangles row by row over the image's whole height, so a
    // window-sized blit into a repaint of a few scenes costs several times the pixels it copies.
    if (backdropScaled.isValid())
        for (int y = 0; y < backdropScaled.getHeight(); y += backdropTileHeight)
            for (int x = 0; x < backdropScaled.getWidth(); x += backdropTileWidth)
            {
                const auto tile = juce::Rectangle<int> (x, y, backdropTileWidth, backdropTileHeight).getIntersection (backdropScaled.getBounds());

                if (g.clipRegionIntersects (tile))
                    g.drawImage (backdropScaled, tile.getX(), tile.getY(), tile.getWidth(), tile.getHeight(),
                                 tile.getX(), tile.getY(), tile.getWidth(), tile.getHeight());
            }

    paintBranding (g);

    if (g.clipRegionIntersects (at (corlaCanvas::cardArea)))
        paintCard (g);

    // With the limiter fully on the shade is clear, and filling it would change no pixel.
    const auto panelShade = (1.0f - on) * panelShadeAlpha;

    if (panelShade > 0.0f && g.clipRegionIntersects (limiterArea))
    {
        const auto panel = limiterArea.toFloat();
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (limiterArea);
        g.setColour (juce::Colour (panelShadeColour).withAlpha (panelShade));
        g.fillRoundedRectangle (panel, panelCornerShare * panel.getWidth());
    }

    g.setColour (juce::Colour (faderTitleOff).interpolatedWith (juce::Colour (faderTitleOn), on));
    g.setFont (juce::Font (faderTitleFontShare * H, juce::Font::bold));
    for (size_t i = 0; i < limiterTitles.size(); ++i)
        g.drawFittedText (faderTitles[i], at (limiterTitles[i]), juce::Justification::centred, 1);

    for (size_t s = 0; s < sceneAreas.size(); ++s)
    {
        const auto sw = dials[s + 2].switchShown;
        const auto column = at (corlaCanvas::columnRegion (s));

        if (sw < 1.0f && g.clipRegionIntersects (column))
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (column);
            g.setColour (juce::Colour (columnShadeColour).withAlpha ((1.0f - sw) * columnShadeAlpha));
            g.fillRoundedRectangle (column.toFloat(), columnCorner);
        }

        if (g.clipRegionIntersects (sceneAreas[s]))
            paintScene (g, s);

        g.setColour (juce::Colour (sectionTitleOff).interpolatedWith (juce::Colour (sectionTitleOn), sw));
        g.setFont (panelFont (sectionTitleFontShare * H));
        g.drawText (labels[s + 2], at (corlaCanvas::titleBox (s)), juce::Justification::centred, true);
    }

    paintReductionMeter (g, meterArea, meterShown, on,
                         { segmentUnlitScaled, segmentLitScaled, redSegmentScaled });
}
