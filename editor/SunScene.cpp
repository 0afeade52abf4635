#include "CorlaEditor.h"

#include "SunLayers.h"

#include <cmath>

// The Sheen scene: a turning film of sun frames (pale at low amounts, coloured as the amount
// rises) over a warm halo that swells with the high band, and three sunspots crossing the face.

namespace
{
    // Sun size: 0.22 of the scene height at amount 0, 0.88 at amount 1 (by the amount's smoothstep).
    constexpr float sunMinDiameter = 0.22f, sunDiameterRange = 0.66f;

    // Glow from the high band, and the scene opacity's curve over the amount.
    constexpr float glowBase = 0.45f, glowHighBand = 0.55f;
    constexpr float opacityExponent = 0.82f;

    // Halo: margin around the sun and centre alpha, both growing with the glow.
    constexpr juce::uint32 haloPale = 0xffffdf93, haloRed = 0xffff3614;
    constexpr float haloMarginBase = 0.08f, haloMarginGlow = 0.14f;
    constexpr float haloAlphaBase = 0.32f, haloAlphaGlow = 0.45f;

    // Sunspots: they cross a disc of 0.425 of the sun's diameter, at 0.9 of the scene opacity.
    constexpr float spotDiscShare = 0.425f;
    constexpr float spotOpacity = 0.9f;
    constexpr float spotWidth = 0.45f, spotHeight = 0.30f;   // of the disc radius, at size factor 1
    constexpr float spotTravel = 0.86f;                      // horizontal reach, of the disc radius

    struct Spot { float angleOffset, size, verticalOffset; };
    constexpr Spot spots[] { { 0.0f, 1.0f, 0.23f }, { 1.57f, 0.52f, -0.11f }, { 3.14f, 0.58f, -0.45f } };
}

void CorlaEditor::paintSun (juce::Graphics& g, juce::Rectangle<float> area, float a, float e) const
{
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();
    const auto k = a * a * (3.0f - 2.0f * a);
    const auto D = (sunMinDiameter + sunDiameterRange * k) * area.getHeight();
    const juce::Rectangle<float> sun (cx - 0.5f * D, cy - 0.5f * D, D, D);
    const auto glow = (glowBase + glowHighBand * highGlow) * a;
    const auto O = std::pow (a, opacityExponent) * e;

    // Halo.
    const auto haloColour = juce::Colour (haloPale).interpolatedWith (juce::Colour (haloRed), k);
    const auto m = D * (haloMarginBase + haloMarginGlow * glow);
    const juce::Rectangle<float> halo (sun.getX() - m, sun.getY() - m, juce::jmax (0.0f, D + 2.0f * m), juce::jmax (0.0f, D + 2.0f * m));
    g.setGradientFill (juce::ColourGradient (haloColour.withAlpha ((haloAlphaBase + haloAlphaGlow * glow) * O), cx, cy,
                                             haloColour.withAlpha (0.0f), halo.getRight(), cy, true));
    g.fillEllipse (halo);

    // The turning film: the frames of the moment mixed into one picture per sheet, the coloured
    // sheet laid over the pale one as the sheet plan draws them, at about the sun's own size,
    // stretched into the sun square and turned about the centre.
    {
        const auto side = juce::jmax (1, juce::roundToInt (D));
        const auto film = sunFilm.sheets (paleFrames, footageFrames, corlaSun::frameMix (sunFrame), side, corlaSun::sheetPlan (O, k));
        g.setOpacity (film.opacity);
        warp.draw (g, film.image, sun, sunRotation, { cx, cy });
    }

    // Sunspots, on a disc that does not turn.
    const auto r = spotDiscShare * D;
    juce::Graphics::ScopedSaveState onDisc (g);
    juce::Path disc;
    disc.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.reduceClipRegion (disc.getBounds().getSmallestIntegerContainer());   // a disc-sized clip to cut the disc with
    g.reduceClipRegion (disc);
    g.setOpacity (spotOpacity * O);

    // The mask at the largest spot's full width; the others and the turning narrow it a little.
    const auto& mask = sunFilm.spotMask (sunspots, juce::jmax (1, juce::roundToInt (spotWidth * r)),
                                         juce::jmax (1, juce::roundToInt (spotHeight * r)));

    for (const auto& spot : spots)
    {
        const auto p = spotPhase + spot.angleOffset;
        const auto c = std::cos (p);

        if (c <= 0.0f)
            continue;

        const auto w = c * spotWidth * r * spot.size;
        const auto h = spotHeight * r * spot.size;
        const juce::Point<float> centre (cx + spotTravel * r * std::sin (p), cy + spot.verticalOffset * r);
        g.drawImage (mask, juce::Rectangle<float> (w, h).withCentre (centre), juce::RectanglePlacement::stretchToFit);
    }
}
