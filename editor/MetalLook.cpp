/*
 * Paints sliders, value labels and the corner grip whenever JUCE calls these look-and-feel
 * methods. Sliders are drawn from the shown values stored on the Dial or Fader itself, not from
 * the position JUCE passes in, so a change appears only once those fields are updated and the
 * component repaints. Fader brightness comes from limiterOn, a single value held by the look and
 * shared by the faders drawn through it. Each drawing is built back to front, shadow first and
 * highlights last, so the order of the calls matters. Most sizes are shares of the component's
 * size, which lets the controls scale with the editor.
 */
#include "CorlaEditor.h"

#include <cmath>

// Drawing of the dials, the limiter faders, the embossed value labels and the resize grip.

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    /** Point at angle t (clockwise from twelve o'clock) and radius r about c. */
    juce::Point<float> onCircle (juce::Point<float> c, float r, float t)
    {
        // Screen y grows downwards, hence the minus: t = 0 gives the point straight above c, and t
        // = pi/2 the point to its right.
        return { c.x + r * std::sin (t), c.y - r * std::cos (t) };
    }

    // Dial proportions, as shares of the knob's width (w) unless noted.
    constexpr float pressShrink = 0.033f;       // of the knob area's width, per unit of press glow
    constexpr float pressDrop = 0.038f;         // of the knob area's height, per unit of press glow
    constexpr float shadowGrow = 0.075f;
    constexpr float shadowDropAtRest = 0.075f;
    constexpr float shadowDropPressed = 0.035f; // taken off the drop per unit of press glow
    constexpr float shadowAlphaAtRest = 0.66f;
    constexpr float shadowAlphaPressed = 0.22f;
    constexpr float faceGrow = 0.049f;
    constexpr float offVeilAlpha = 0.62f;

    constexpr int tickCount = 28;
    constexpr float tickInner = 0.439f;
    constexpr float tickOuter = 0.48f;
    constexpr float tickThickness = 0.012f;
    // Takes over once the knob is narrower than 40 pixels, where 0.012 of the width drops below
    // 0.48.
    constexpr float tickMinThickness = 0.48f;   // pixels
    constexpr float tickAlpha = 0.53f;
    // Base and depth keep the shade factor between 0.21 and 0.83, so after tickAlpha the opacity
    // runs from about 0.11 to 0.44 and no tick vanishes completely.
    constexpr float tickShadeBase = 0.52f;
    constexpr float tickShadeDepth = 0.31f;
    constexpr float tickLightAngle = 5.64f;     // screen angle where the ticks are most opaque

    constexpr float pointerInner = 0.18f;
    constexpr float pointerOuter = 0.345f;
    constexpr float pointerShadowWidth = 0.062f;
    constexpr float pointerWidth = 0.032f;

    // Fader proportions, as shares of the fader area's width W.
    constexpr float trackCentre = 0.46f;
    constexpr float trackHalfWidth = 0.1f;
    constexpr float trackMargin = 3.0f;         // pixels above and below the track
    constexpr float barHalfWidth = 0.8f;        // pixels
    constexpr int faderTicks = 10;
    // Measured from the track's centre line, not from the area's left edge. The marks start
    // outside the track, whose half width is 0.1, and the cap, reaching 0.25 to each side, covers
    // their inner part as it passes.
    constexpr float tickLeft = 0.19f;
    constexpr float tickRight = 0.31f;
    constexpr float capWidth = 0.5f;
    constexpr float capHeight = 0.39f;
    constexpr float capShadowGrow = 0.04f;
    constexpr float capShadowDrop = 0.06f;
    constexpr float capVeilAlpha = 0.54f;

    // Resize grip: six brass studs in a triangle against the corner, each over a dark drop shadow,
    // so that it reads on the cream face as on the dark ground around the single faces. Sizes are
    // shares of the grip's side unless noted.
    constexpr int gripRows = 3;
    // The farthest stud centre lies 0.19 + 2 * 0.28 = 0.75 of the side from the corner, so with
    // its radius of 0.105 the triangle still fits inside the grip.
    constexpr float gripInset = 0.19f;          // corner to the nearest stud centre
    constexpr float gripPitch = 0.28f;          // between neighbouring stud centres
    constexpr float studRadius = 0.105f;
    constexpr float studShadowGrow = 0.5f;      // pixels
    constexpr float studShadowDropX = 0.7f, studShadowDropY = 0.9f;   // pixels
    constexpr float studShadowAlpha = 0.75f;
    constexpr float studRimWidth = 0.6f;        // pixels
    constexpr juce::uint32 studShadow = 0xff160e08, studRim = 0xff3a2412;
    constexpr juce::uint32 studLight = 0xffefd29a, studLightHover = 0xfffff3d6, studDark = 0xff7a4a22;
}

CorlaEditor::MetalLook::~MetalLook() = default;

void CorlaEditor::MetalLook::drawRotarySlider (juce::Graphics& g, int, int, int, int, float,
                                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The cast is unchecked: a rotary slider that uses this look must be a Dial.
    const auto& dial = static_cast<const Dial&> (slider);
    const auto K = dial.knobArea;
    const auto press = dial.pressGlow;
    const auto on = dial.switchShown;

    // Pressing shrinks the knob on all sides and lowers it. For a 100 by 100 area at press 1, 3.3
    // pixels go from each side, leaving 93.4, and the centre sinks by 3.8. All later sizes derive
    // from k, so the whole dial moves as one.
    const auto k = K.reduced (pressShrink * K.getWidth() * press).translated (0.0f, pressDrop * K.getHeight() * press);
    const auto w = k.getWidth();
    const auto c = k.getCentre();

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // A pressed knob sits closer to the panel: from press 0 to 1 the shadow's drop falls from
    // 0.075 to 0.04 of the width and its centre opacity from 0.66 to 0.44.
    const auto shadow = k.expanded (shadowGrow * w).translated (0.0f, (shadowDropAtRest - shadowDropPressed * press) * w);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (shadowAlphaAtRest - shadowAlphaPressed * press),
                                             shadow.getCentre(),
                                             juce::Colours::transparentBlack,
                                             { shadow.getCentreX(), shadow.getBottom() },
                                             true));
    g.fillEllipse (shadow);

    const auto face = k.expanded (faceGrow * w);
    // Images are drawn at the context's current opacity, so it is set to full before the knob goes
    // on.
    g.setOpacity (1.0f);
    g.drawImage (dial.knobImage, face, juce::RectanglePlacement::stretchToFit);

    if (on < 1.0f)
    {
        g.setColour (juce::Colour (0xff777777).withAlpha ((1.0f - on) * offVeilAlpha));
        // The final true fills the image's alpha shape with the current colour instead of drawing
        // its pixels, so the grey veil follows the knob's outline. With switchShown at 0.25 the
        // veil's opacity is 0.75 * 0.62 = 0.465.
        g.drawImage (dial.knobImage, face, juce::RectanglePlacement::stretchToFit, true);
    }

    // Proportion 0 points at the start angle and 1 at the end angle, linear in between.
    const auto angle = rotaryStartAngle + dial.shownProportion * (rotaryEndAngle - rotaryStartAngle);

    for (int i = 0; i < tickCount; ++i)
    {
        // The ticks start from the pointer's angle and so turn with the knob. Their opacity
        // depends on the resulting screen angle, which keeps the light in place while they pass
        // through it.
        const auto t = angle + (float) i * twoPi / (float) tickCount;
        g.setColour (juce::Colour (0xff24170e).withAlpha (tickAlpha * (tickShadeBase + tickShadeDepth * std::cos (t - tickLightAngle))));
        g.drawLine ({ onCircle (c, tickInner * w, t), onCircle (c, tickOuter * w, t) },
                    juce::jmax (tickThickness * w, tickMinThickness));
    }

    const auto inner = onCircle (c, pointerInner * w, angle);
    const auto outer = onCircle (c, pointerOuter * w, angle);
    juce::Path pointer;
    pointer.startNewSubPath (inner);
    pointer.lineTo (outer);

    g.setColour (juce::Colour (0xff160e08));
    // The same path is stroked twice: this wider dark stroke must come first, so that 0.015 of the
    // width stays visible as an outline on each side of the bright one.
    g.strokePath (pointer, juce::PathStrokeType (pointerShadowWidth * w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Only the inner end greys as the switch goes off; the outer end keeps its colour, so the
    // setting stays readable.
    const auto innerColour = juce::Colour (0xffbfa78e).interpolatedWith (juce::Colour (0xff857e76), 1.0f - on);
    g.setGradientFill (juce::ColourGradient (innerColour, inner, juce::Colour (0xffffecd1), outer, false));
    g.strokePath (pointer, juce::PathStrokeType (pointerWidth * w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void CorlaEditor::MetalLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float, float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // As with the dials, the cast is unchecked: a linear slider that uses this look must be a
    // Fader.
    const auto& fader = static_cast<const Fader&> (slider);
    const auto X = (float) x;
    const auto W = (float) width;
    const auto tx = X + trackCentre * W;
    const auto top = (float) y + trackMargin;
    const auto H = (float) height - 2.0f * trackMargin;
    const auto bottom = top + H;
    const auto L = limiterOn;
    // Converts the fader's shown value to a y coordinate through the slider's own range and skew,
    // so the cap agrees with the slider's mapping even when shownValue differs from the current
    // value.
    const auto p = slider.getPositionOfValue ((double) fader.shownValue);

    const juce::Rectangle<float> track (tx - trackHalfWidth * W, top, 2.0f * trackHalfWidth * W, H);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff100b08), tx - trackHalfWidth * W, 0.0f,
                                             juce::Colour (0xff39271a), tx + trackHalfWidth * W, 0.0f, false));
    g.fillRoundedRectangle (track.expanded (0.5f), 3.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffce72).withAlpha (L), tx, p,
                                             juce::Colour (0x00ff8c23), tx, bottom, false));
    // The lit bar runs from the cap's centre down to the track's end and fades out on the way; at
    // limiterOn 0 it is invisible. The jmax keeps the height from going negative if p lies below
    // the track.
    g.fillRect (juce::Rectangle<float> (tx - barHalfWidth, p, 2.0f * barHalfWidth, juce::jmax (0.0f, bottom - p)));

    g.setColour (juce::Colour (0xff89684b));
    // Dividing by faderTicks - 1 puts the first mark at the track's top and the last at its
    // bottom: with H = 90 the ten marks are 10 pixels apart.
    for (int i = 0; i < faderTicks; ++i)
        g.drawHorizontalLine (juce::roundToInt (top + (float) i * H / (float) (faderTicks - 1)),
                              tx + tickLeft * W, tx + tickRight * W);

    const auto cap = juce::Rectangle<float> (capWidth * W, capHeight * W).withCentre ({ tx, p });
    const auto capShadow = cap.expanded (capShadowGrow * W).translated (0.0f, capShadowDrop * W);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x98000000), capShadow.getCentre(),
                                             juce::Colours::transparentBlack, { capShadow.getCentreX(), capShadow.getBottom() },
                                             true));
    g.fillRoundedRectangle (capShadow, 2.0f);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImage (faderCap, cap, juce::RectanglePlacement::stretchToFit);

    // Dims the cap through its own alpha shape, as the dial's veil does. At limiterOn 1 the veil
    // would be fully transparent, so it is skipped.
    if (L < 1.0f)
    {
        g.setColour (juce::Colour (0xff302c29).withAlpha ((1.0f - L) * capVeilAlpha));
        g.drawImage (faderCap, cap, juce::RectanglePlacement::stretchToFit, true);
    }
}

void CorlaEditor::MetalLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Only labels carrying this property are embossed. The others, and a label whose editor is
    // open, take the stock drawing, which leaves the text to the editor.
    if (! label.getProperties().contains ("corla-percent") || label.isBeingEdited())
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    const auto text = label.getText();
    const auto r = label.getLocalBounds().withTrimmedLeft (1).withTrimmedRight (1);
    g.setFont (label.getFont());

    g.setColour (juce::Colour (0xff180f09).withAlpha (0.85f));
    // The dark copy one pixel down and the faint light copy one pixel up must precede the main
    // text, which covers all but their edges and so looks raised.
    g.drawText (text, r.translated (0, 1), juce::Justification::centred, true);

    g.setColour (juce::Colour (0xffbc9565).withAlpha (0.3f));
    g.drawText (text, r.translated (0, -1), juce::Justification::centred, true);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffe7bb), 0.0f, (float) r.getY() + 2.0f,
                                             juce::Colour (0xffc49e6d), 0.0f, (float) r.getBottom() - 2.0f, false));
    g.drawText (text, r, juce::Justification::centred, true);
}

juce::Label* CorlaEditor::MetalLook::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    // Faders get their text boxes here too, so the cast is checked and simply yields null for
    // them. The slider owns the returned label; a later call for the same dial replaces the
    // recorded one.
    if (auto* dial = dynamic_cast<Dial*> (&slider))
        dial->textBox = label;

    return label;
}

void CorlaEditor::MetalLook::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // The shorter side sets the scale while positions count from the bottom right corner, so in a
    // grip that is not square the triangle keeps its shape and stays in that corner.
    const auto side = (float) juce::jmin (w, h);
    const auto r = studRadius * side;
    // Dragging counts as well as hovering, so the studs stay lit if the pointer leaves the grip
    // during a resize.
    const auto light = juce::Colour (isMouseOver || isMouseDragging ? studLightHover : studLight);

    for (int row = 0; row < gripRows; ++row)
    {
        // The limit shortens each row by one stud, 3 + 2 + 1 going upwards. For a side of 20 the
        // bottom row's centres lie 3.8, 9.4 and 15 pixels from the right edge.
        for (int column = 0; row + column < gripRows; ++column)
        {
            const juce::Point<float> c ((float) w - (gripInset + gripPitch * (float) column) * side,
                                        (float) h - (gripInset + gripPitch * (float) row) * side);
            const auto stud = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c);

            g.setColour (juce::Colour (studShadow).withAlpha (studShadowAlpha));
            g.fillEllipse (stud.expanded (studShadowGrow).translated (studShadowDropX, studShadowDropY));

            // The gradient runs from the upper left to the lower right of each stud, matching the
            // shadow that falls down and to the right.
            g.setGradientFill (juce::ColourGradient (light, c.x - 0.5f * r, c.y - 0.6f * r,
                                                     juce::Colour (studDark), c.x + 0.7f * r, c.y + 0.8f * r, false));
            g.fillEllipse (stud);

            g.setColour (juce::Colour (studRim));
            g.drawEllipse (stud, studRimWidth);
        }
    }
}
