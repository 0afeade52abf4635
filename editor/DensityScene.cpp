#include "CorlaEditor.h"

#include <cmath>

// The Density scene: a sphere of 72 glowing dots on a golden-angle spiral, turning about its
// vertical axis and swelling with the beat.

namespace
{
    constexpr int dotCount = 72;
    constexpr float goldenAngle = 2.399963f;   // radians

    // Sphere radius, as a share of the scene height: smaller at high amounts, swelling with the beat.
    constexpr float radiusBase = 0.42f, radiusAmount = -0.13f, radiusPulse = 0.14f;
    constexpr float pulseBase = 0.35f, pulseAmount = 0.65f;
    constexpr float widthStretch = 1.2f;   // the sphere is drawn wider than high
    constexpr float perspective = 0.25f;
    constexpr float wobbleBase = 0.93f, wobbleDepth = 0.07f, wobbleTurn = 2.0f, wobbleSpread = 1.7f;

    // Dots: size as a share of the scene height, brightness with depth and pulse.
    constexpr float dotBase = 0.017f, dotAmount = 0.011f, dotPulse = 0.008f;
    constexpr float brightBase = 0.25f, brightAmount = 0.75f;
    constexpr float dotBright = 0.58f, dotDepthBright = 0.31f, dotPulseBright = 0.11f;
    constexpr float haloBase = 0.12f, haloPulse = 0.23f;
    constexpr float haloDiameter = 2.28f;   // of the dot's diameter
    constexpr float coreWarmth = 0.6f;

    constexpr juce::uint32 haloColour = 0xffff8326;
    constexpr juce::uint32 coreBack = 0xffffcc73, coreFront = 0xfffff0c7;
}

void CorlaEditor::paintDensity (juce::Graphics& g, juce::Rectangle<float> area, float a, float e) const
{
    const auto cx = area.getCentreX(), cy = area.getCentreY(), h = area.getHeight();
    const auto P = (pulseBase + pulseAmount * a) * beatDecay;
    const auto R = (radiusBase + radiusAmount * a + radiusPulse * P) * h;
    const auto q = sphereAngle;

    g.setOpacity (1.0f);
    const auto B = (brightBase + brightAmount * a) * e;
    const auto d0 = (dotBase + dotAmount * a + dotPulse * P) * h;
    const auto K = haloBase + haloPulse * P;

    for (int i = 0; i < dotCount; ++i)
    {
        const auto y = 1.0f - (float) (2 * i + 1) / (float) dotCount;
        const auto r = std::sqrt (1.0f - y * y);
        const auto f = goldenAngle * (float) i;
        const auto z = r * std::sin (f + q);
        const auto u = r * std::cos (f + q);
        const auto k = 1.0f / (1.0f - perspective * z);
        const auto m = wobbleBase + wobbleDepth * std::sin (wobbleTurn * q + wobbleSpread * (float) i);
        const juce::Point<float> centre (cx + m * k * widthStretch * R * u, cy + m * k * R * y);
        const auto d = d0 * k;
        const auto b = (dotBright + dotDepthBright * z + dotPulseBright * P) * B;

        const auto haloSize = juce::jmax (0.0f, haloDiameter * d);
        const auto halo = juce::Rectangle<float> (haloSize, haloSize).withCentre (centre);

        // Each dot lies inside its halo: with the clip narrowed to the halo first, the framework
        // rasterises the two small discs over their own few rows rather than the whole scene's.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (halo.getSmallestIntegerContainer());

        g.setColour (juce::Colour (haloColour).withAlpha (K * b));
        g.fillEllipse (halo);

        g.setColour (juce::Colour (coreBack).interpolatedWith (juce::Colour (coreFront), juce::jlimit (0.0f, 1.0f, coreWarmth * (z + P)))
                         .withAlpha (b));
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (centre));
    }
}
