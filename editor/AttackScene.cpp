#include "CorlaEditor.h"
#include "ScopeTrace.h"

#include <cmath>
#include <array>

// The Attack scene: an oscilloscope trace of the recent input over a faint centre line.

namespace
{
    // Inner box of the screen: margins of 17 % of the height and 3.5 % of the width.
    constexpr float verticalMargin = 0.17f;
    constexpr float horizontalMargin = 0.035f;

    constexpr juce::uint32 centreLineColour = 0xffffbd65;
    constexpr float centreLineAlpha = 0.14f;

    // Below this display level only the centre line shows.
    constexpr float silentLevel = 0.003f;

    // Gain: the history's peak is drawn at (0.5 + 0.42 a) of the half height; a peak below 0.1
    // counts as 0.1, so low noise stays small.
    constexpr float gainBase = 0.5f, gainAmount = 0.42f;
    constexpr float quietPeak = 0.1f;
    constexpr float halfHeightShare = 0.48f;   // of the inner height, at full deflection
    constexpr float taperRate = 12.0f;         // full height after 1/12 of the width from each end

    // Strokes, in pixels: a wide warm glow under a thin bright line.
    constexpr float visibilityGain = 1.65f;
    constexpr juce::uint32 wideColour = 0xffff8a28, thinColour = 0xffffce72;
    constexpr float wideAlphaBase = 0.12f, wideAlphaTransient = 0.16f;
    constexpr float wideWidth = 4.3f, thinWidth = 1.15f;

    // How far (pixels) the chords of the strokes' rounded joints may fall inside the true arcs.
    constexpr float jointTolerance = 0.02f;
}

void CorlaEditor::paintAttack (juce::Graphics& g, juce::Rectangle<float> area, float a, float e) const
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto innerHeight = juce::jmax (0.0f, h - 2.0f * verticalMargin * h);
    const auto innerWidth = juce::jmax (0.0f, w - 2.0f * horizontalMargin * w);
    const auto x0 = x + horizontalMargin * w;
    const auto ym = y + verticalMargin * h + 0.5f * innerHeight;

    g.setOpacity (1.0f);
    g.setColour (juce::Colour (centreLineColour).withAlpha (centreLineAlpha * e));
    g.drawHorizontalLine (juce::roundToInt (ym), x0, x0 + innerWidth);

    if (level < silentLevel)
        return;

    constexpr auto n = (int) CorlaMotion::scopeSize;
    auto peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = juce::jmax (peak, std::abs (history[i]));

    const auto gain = (gainBase + gainAmount * a) / juce::jmax (peak, quietPeak);

    std::array<juce::Point<float>, (size_t) n> trace;

    for (int i = 0; i < n; ++i)
    {
        const auto t = (float) i / (float) (n - 1);
        const auto taper = juce::jmin (1.0f, taperRate * juce::jmin (t, 1.0f - t));
        const auto v = juce::jlimit (-1.0f, 1.0f, gain * history[i]);
        trace[(size_t) i] = { x0 + innerWidth * t, ym - halfHeightShare * innerHeight * taper * v };
    }

    const auto visibility = juce::jlimit (0.0f, 1.0f, visibilityGain * level) * e;

    g.setColour (juce::Colour (wideColour).withAlpha ((wideAlphaBase + wideAlphaTransient * transient) * visibility));
    g.fillPath (corlaScope::strokeOutline (trace.data(), n, wideWidth, jointTolerance));
    g.setColour (juce::Colour (thinColour).withAlpha (visibility));
    g.fillPath (corlaScope::strokeOutline (trace.data(), n, thinWidth, jointTolerance));
}
