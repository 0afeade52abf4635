#include "CorlaEditor.h"

#include "CanvasTables.h"
#include "PictureScaling.h"

// Canvas geometry: the layout tables, the canvas-to-pixel mapping of both faces, and the layout
// of controls, areas and size-dependent pictures.

const std::array<juce::Rectangle<int>, 7> CorlaEditor::knobRects {{
    { 104, 481, 68, 68 },   // input
    { 240, 481, 68, 68 },   // output
    { 434, 402, 94, 94 },   // Body
    { 702, 419, 86, 86 },   // Tape
    { 963, 405, 92, 92 },   // Sheen
    { 1210, 403, 94, 94 },  // Attack
    { 1468, 403, 94, 94 },  // Density
}};

const std::array<juce::Rectangle<int>, 5> CorlaEditor::sceneRects {{
    { 377, 233, 211, 170 },   // Body
    { 614, 246, 263, 165 },   // Tape
    { 900, 233, 222, 167 },   // Sheen
    { 1144, 234, 228, 163 },  // Attack
    { 1399, 233, 231, 165 },  // Density
}};

const std::array<juce::Rectangle<int>, 2> CorlaEditor::limiterTitles {{
    { 1666, 250, 109, 31 },  // threshold
    { 1787, 250, 92, 31 },   // release
}};

const std::array<const char*, 7> CorlaEditor::labels { "INPUT", "OUTPUT", "BODY", "TAPE", "SHEEN", "ATTACK", "DENSITY" };

namespace
{
    // Single-section face: the column's centre sits at the window's horizontal centre, its top at
    // 14 % of the height, and the column fills at most 86 % of the width and 69 % of the height.
    constexpr float singleCentreX = 0.5f;
    constexpr float singleTopY = 0.14f;
    constexpr float singleMaxWidthShare = 0.86f;
    constexpr float singleMaxHeightShare = 0.69f;

    // Fonts and text boxes, as shares of the window height (or width).
    constexpr float fullValueFontShare = 0.037f;
    constexpr float singleValueFontShare = 0.039f;
    constexpr float singleTextBoxWidthShare = 0.34f;
    constexpr float singleTextBoxHeightShare = 0.047f;

    // A single-section dial box starts 5 units above its knob and always ends at canvas y 551,
    // so its height is 556 minus the knob's top.
    constexpr int singleDialTopMargin = 5;
    constexpr int singleDialHeightBase = 556;

    // Reduction meter segments (inner area: corlaCanvas::meterSideInset, meterEndInset,
    // meterSegments): a segment picture is 1.2 times the inner width and 1.9 times one segment
    // slot high, so neighbours overlap.
    constexpr float segmentWidthFactor = 1.2f;
    constexpr float segmentHeightFactor = 1.9f;

    // The look draws a knob face over the knob area grown by this share of its width on every side.
    constexpr float knobFaceGrow = 0.049f;

    int segmentSide (float value)
    {
        const auto side = juce::roundToInt (value);
        return side < 2 ? 1 : side;
    }

    // The full edition's value boxes grow and shrink with the window as their fonts do. At the
    // opening height of 400 they have the sizes the controls are configured with: dial value boxes
    // 62 x 19, fader value boxes 48 x 17, and plain (gain and fader) text of 15 px inside 5 px side
    // borders. Boxes of a fixed size cut the section percentages off at the largest window, and
    // squeeze the gain and fader values to an ellipsis ("-1...") at the smallest.
    constexpr float fullOpeningHeight = 400.0f;
    constexpr float dialValueBoxWidth = 62.0f, dialValueBoxHeight = 19.0f;
    constexpr float faderValueBoxWidth = 48.0f, faderValueBoxHeight = 17.0f;
    constexpr float plainValueFontHeight = 15.0f, plainValueSideBorder = 5.0f;

    /** Font and side borders of a value label drawn the standard way, times scale. */
    void scalePlainValueLabel (juce::Slider& slider, float scale)
    {
        for (auto* child : slider.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child))
            {
                const auto side = juce::roundToInt (plainValueSideBorder * scale);
                label->setFont (juce::Font (plainValueFontHeight * scale));
                label->setBorderSize ({ 1, side, 1, side });
            }
        }
    }

    void markPercentLabel (CorlaEditor::Dial& dial, float fontHeight)
    {
        if (auto* label = dial.textBox.getComponent())
        {
            label->getProperties().set ("corla-percent", true);
            label->setFont (CorlaEditor::panelFont (fontHeight));
        }
    }
}

template <typename Control>
void CorlaEditor::resizeValueBox (Control& control, int width, int height)
{
    // The box keeps its position and stays editable.
    const juce::ScopedValueSetter<bool> keep (control.keepValueBox, true);
    control.setTextBoxStyle (control.getTextBoxPosition(), false, width, height);
}

juce::Rectangle<int> CorlaEditor::at (juce::Rectangle<int> r) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (isFullEdition())
    {
        const auto sx = w * (1.0f / (float) canvasWidth);
        const auto sy = h / (float) canvasHeight;
        return { juce::roundToInt ((float) r.getX() * sx), juce::roundToInt ((float) r.getY() * sy),
                 juce::roundToInt ((float) r.getWidth() * sx), juce::roundToInt ((float) r.getHeight() * sy) };
    }

    const auto s = (size_t) edition;
    const auto cx = corlaCanvas::columnX[s];
    const auto cw = corlaCanvas::columnWidth[s];
    const auto half = cw / 2;
    const auto scale = juce::jmin ((singleMaxWidthShare * w) / (float) cw,
                                   (singleMaxHeightShare * h) / (float) corlaCanvas::columnHeight);

    return { juce::roundToInt (singleCentreX * w + (float) (r.getX() - cx - half) * scale),
             juce::roundToInt (singleTopY * h + (float) (r.getY() - corlaCanvas::columnTop) * scale),
             juce::roundToInt ((float) r.getWidth() * scale),
             juce::roundToInt ((float) r.getHeight() * scale) };
}

void CorlaEditor::resized()
{
    if (isFullEdition())
        layoutFullEdition();
    else
        layoutSingleEdition ((size_t) edition);
}

void CorlaEditor::layoutFullEdition()
{
    const auto w = getWidth();
    const auto h = getHeight();

    backdropScaled = corlaPictures::scaled (backdrop, w, h);

    dials[0].setBounds (at (corlaCanvas::inputDialBox));
    dials[1].setBounds (at (corlaCanvas::outputDialBox));

    for (size_t s = 0; s < 5; ++s)
        dials[s + 2].setBounds (at ({ corlaCanvas::dialCentreX[s] - corlaCanvas::sectionDialHalfWidth,
                                      corlaCanvas::sectionDialTop,
                                      corlaCanvas::sectionDialWidth,
                                      corlaCanvas::sectionDialHeight }));

    const auto boxScale = (float) h / fullOpeningHeight;

    for (size_t d = 0; d < dials.size(); ++d)
    {
        auto& dial = dials[d];
        dial.knobArea = (at (knobRects[d]) - dial.getPosition()).toFloat();
        resizeValueBox (dial, juce::roundToInt (dialValueBoxWidth * boxScale), juce::roundToInt (dialValueBoxHeight * boxScale));

        if (d >= 2)
            markPercentLabel (dial, fullValueFontShare * (float) h);
        else
            scalePlainValueLabel (dial, boxScale);
    }

    for (size_t s = 0; s < 5; ++s)
        sceneAreas[s] = at (sceneRects[s]);

    limiterSwitch.setBounds (at (corlaCanvas::limiterSwitchBox));
    thresholdFader.setBounds (at (corlaCanvas::thresholdBox));
    releaseFader.setBounds (at (corlaCanvas::releaseBox));

    for (auto* fader : { &thresholdFader, &releaseFader })
    {
        resizeValueBox (*fader, juce::roundToInt (faderValueBoxWidth * boxScale), juce::roundToInt (faderValueBoxHeight * boxScale));
        scalePlainValueLabel (*fader, boxScale);
    }

    meterArea = at (corlaCanvas::meterBox);
    limiterArea = at (corlaCanvas::limiterPanel);

    const auto mw = (float) meterArea.getWidth();
    const auto mh = (float) meterArea.getHeight();
    const auto innerWidth = juce::jmax (0.0f, mw + 2.0f * (-corlaCanvas::meterSideInset * mw));
    const auto innerHeight = juce::jmax (0.0f, mh + 2.0f * (-corlaCanvas::meterEndInset * mh));
    const auto segmentWidth = segmentSide (segmentWidthFactor * innerWidth);
    const auto segmentHeight = segmentSide (segmentHeightFactor * (innerHeight / (float) corlaCanvas::meterSegments));

    segmentUnlitScaled = corlaPictures::scaled (segmentUnlit, segmentWidth, segmentHeight);
    segmentLitScaled = corlaPictures::scaled (segmentLit, segmentWidth, segmentHeight);
    redSegmentScaled = corlaPictures::scaled (redSegment, segmentWidth, segmentHeight);

    const auto card = at (corlaCanvas::cardRect).toFloat();
    sized.cardFace = corlaPictures::scaledTo (cardFace, card);
    sized.cardBack = corlaPictures::scaledTo (cardBack, card);

    const auto badgeLamp = at (corlaCanvas::badgeLedBox).toFloat();
    sized.badgeLampUnlit = corlaPictures::scaledTo (ledUnlit, badgeLamp);
    sized.badgeLampRed = corlaPictures::scaledTo (redLed, badgeLamp);

    const auto clipLamp = at (corlaCanvas::clipLedBox).toFloat();
    sized.clipLampLit = corlaPictures::scaledTo (ledLit, clipLamp);
    sized.clipLampRed = corlaPictures::scaledTo (redLed, clipLamp);

    scaleScenePictures();
}

void CorlaEditor::scaleScenePictures()
{
    // Only the pictures an edition loaded are there to scale (a null picture scales to null).
    const auto lamp = at (corlaCanvas::tapeLampRects[0]).toFloat();
    sized.tapeLampUnlit = corlaPictures::scaledTo (ledUnlit, lamp);
    sized.tapeLampLit = corlaPictures::scaledTo (ledLit, lamp);
    sized.reelLeft = corlaPictures::scaledTo (reelLeft, at (corlaCanvas::reelRects[0]).toFloat());
    sized.reelRight = corlaPictures::scaledTo (reelRight, at (corlaCanvas::reelRects[1]).toFloat());

    // Each shown dial draws the knob face at its knob area grown by knobFaceGrow of its width on
    // every side (the look's drawing at rest).
    for (auto& dial : dials)
        if (dial.getParentComponent() != nullptr)
            dial.knobImage = corlaPictures::scaledTo (knobPicture, dial.knobArea.expanded (knobFaceGrow * dial.knobArea.getWidth()));
}

void CorlaEditor::layoutSingleEdition (size_t section)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto d = section + 2;
    auto& dial = dials[d];
    const auto& knob = knobRects[d];

    const auto k = at (knob);
    const auto centreX = knob.getX() + knob.getWidth() / 2;
    const auto b = at ({ centreX - corlaCanvas::sectionDialHalfWidth,
                         knob.getY() - singleDialTopMargin,
                         corlaCanvas::sectionDialWidth,
                         singleDialHeightBase - knob.getY() });

    resizeValueBox (dial, juce::roundToInt (singleTextBoxWidthShare * w), juce::roundToInt (singleTextBoxHeightShare * h));
    dial.setBounds (b);
    dial.knobArea = juce::Rectangle<int> (k.getX() - b.getX(), k.getY() - b.getY(), k.getWidth(), k.getHeight()).toFloat();
    markPercentLabel (dial, singleValueFontShare * h);

    sceneAreas[section] = at (sceneRects[section]);

    const auto column = at (corlaCanvas::columnRegion (section));
    sized.column = corlaPictures::scaled (singleBackdrop, column.getWidth(), column.getHeight());
    scaleScenePictures();
}
