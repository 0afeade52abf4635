#include "CorlaEditor.h"

#include "CanvasTables.h"

// The single-section face: a warm paper panel with a thin border and the maker line, the
// section's column of the backdrop in a dark brown frame with its title and scene, and the brand
// name and a usage hint at the bottom. The section's dial is a child component drawn over it.

namespace
{
    constexpr juce::uint32 groundColour = 0xff22190f;

    // Paper panel: a diagonal gradient, inset 2.4 % of the width, corners 5.5 % of the width.
    constexpr juce::uint32 paperStops[] { 0xfffff1db, 0xfff1d6ae, 0xfff7e3c4, 0xffb78c62 };
    constexpr double paperStopAt[] { 0.0, 0.42, 0.87, 1.0 };
    constexpr float panelInset = 0.024f;
    constexpr float panelCorner = 0.055f;

    // Border: a further 1.3 % of the width inside the panel, 0.3 % of the width thick.
    constexpr juce::uint32 borderColour = 0xff966a40;
    constexpr float borderInset = 0.013f;
    constexpr float borderThickness = 0.003f;

    // Texts: colour, font height (share of the width) and box (top and height as shares of the height).
    constexpr juce::uint32 makerColour = 0xff392515;
    constexpr float makerFont = 0.045f, makerTop = 0.063f, makerHeight = 0.045f;
    constexpr juce::uint32 footerColour = 0xff553818;
    constexpr float brandFont = 0.044f, brandTop = 0.877f, brandHeight = 0.032f;
    constexpr float hintFont = 0.032f, hintTop = 0.917f, hintHeight = 0.03f;

    // Column: a frame 1.4 % of the width around it, the base under the picture, its own corners.
    constexpr juce::uint32 frameColour = 0xff8e623b, columnBaseColour = 0xff39291d;
    constexpr float frameGrow = 0.014f, frameCorner = 0.047f, columnCorner = 0.04f;

    // Switched off: the column darkens by up to 0.8 and the title greys.
    constexpr juce::uint32 columnShadeColour = 0xff454545;
    constexpr float columnShadeAlpha = 0.8f;
    constexpr juce::uint32 titleOff = 0xffa7a29a, titleOn = 0xfff9e6c6;
    constexpr float titleFont = 0.072f;
    // Down, as a share of the width: the column's painted band is centred on the title box, and
    // the single face's larger title font sits centred in it with this small offset.
    constexpr float titleShift = 0.003f;

    juce::Rectangle<int> textBox (float width, float height, float top, float boxHeight)
    {
        return { 0, juce::roundToInt (top * height), juce::roundToInt (width), juce::roundToInt (boxHeight * height) };
    }
}

void CorlaEditor::paintSingle (juce::Graphics& g, size_t section)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.fillAll (juce::Colour (groundColour));

    const auto paperTopLeft = juce::Colour (paperStops[0]);
    const auto paperBottomRight = juce::Colour (paperStops[3]);
    juce::ColourGradient paper (paperTopLeft, 0.0f, 0.0f, paperBottomRight, W, H, false);
    paper.addColour (paperStopAt[1], juce::Colour (paperStops[1]));
    paper.addColour (paperStopAt[2], juce::Colour (paperStops[2]));
    g.setGradientFill (paper);

    const auto panel = getLocalBounds().toFloat().reduced (panelInset * W);
    g.fillRoundedRectangle (panel, panelCorner * W);

    g.setColour (juce::Colour (borderColour));
    g.drawRoundedRectangle (panel.reduced (borderInset * W), panelCorner * W, borderThickness * W);

    g.setColour (juce::Colour (makerColour));
    g.setFont (panelFont (makerFont * W));
    g.drawText ("SENVO KALUSTRA", textBox (W, H, makerTop, makerHeight), juce::Justification::centred, true);

    const auto column = at (corlaCanvas::columnRegion (section));
    const auto K = column.toFloat();

    g.setColour (juce::Colour (frameColour));
    g.fillRoundedRectangle (K.expanded (frameGrow * W), frameCorner * W);

    g.setColour (juce::Colour (columnBaseColour));
    g.fillRoundedRectangle (K, columnCorner * W);

    {
        juce::Graphics::ScopedSaveState clipped (g);
        juce::Path rounded;
        rounded.addRoundedRectangle (K, columnCorner * W);
        g.reduceClipRegion (rounded);
        g.drawImageAt (sized.column, column.getX(), column.getY());

        const auto e = dials[section + 2].switchShown;

        if (e < 1.0f)
        {
            g.setColour (juce::Colour (columnShadeColour).withAlpha (columnShadeAlpha * (1.0f - e)));
            g.fillRect (K);
        }

        if (g.clipRegionIntersects (sceneAreas[section]))
            paintScene (g, section);

        g.setColour (juce::Colour (titleOff).interpolatedWith (juce::Colour (titleOn), e));
        g.setFont (panelFont (titleFont * W));
        g.drawText (labels[section + 2],
                    at (corlaCanvas::titleBox (section)).translated (0, juce::roundToInt (titleShift * W)),
                    juce::Justification::centred, true);
    }

    g.setColour (juce::Colour (footerColour));
    g.setFont (panelFont (brandFont * W));
    g.drawText ("Orvanta", textBox (W, H, brandTop, brandHeight), juce::Justification::centred, true);

    g.setFont (juce::Font (hintFont * W));
    g.drawText ("Drag to adjust  /  Click to bypass", textBox (W, H, hintTop, hintHeight), juce::Justification::centred, true);
}
