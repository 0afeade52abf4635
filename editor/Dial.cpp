#include "CorlaEditor.h"

#include <utility>

// The dials: binding to parameters, value texts, and the click/space toggle of the section dials.

namespace
{
    const juce::Colour gainLabelColour { 0xff33271b };
    const juce::Colour sectionLabelColour { 0xfff9e6c6 };
    constexpr int valueLabelWidth = 62;
    constexpr int valueLabelHeight = 19;

    // A left press lifts the press glow at least this far, a click release further.
    constexpr float pressGlowOnPress = 0.28f;
    constexpr float pressGlowOnClick = 0.76f;

    // The processor reads a switch as on from this normalised value on.
    constexpr float switchThreshold = 0.5f;

    constexpr double percent = 100.0;
}

CorlaEditor::Dial::~Dial() = default;

void CorlaEditor::Dial::toggleSwitch()
{
    auto& parameter = *switchParameter;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.getValue() < switchThreshold ? 1.0f : 0.0f);
    parameter.endChangeGesture();
}

void CorlaEditor::Dial::mouseDown (const juce::MouseEvent& e)
{
    pressedWithLeft = e.mods.isLeftButtonDown();

    if (pressedWithLeft)
    {
        pressGlow = juce::jmax (pressGlow, pressGlowOnPress);
        repaint();
    }

    // A section dial holds the press back until the pointer has moved far enough to be a drag.
    if (! isSectionDial())
        juce::Slider::mouseDown (e);
}

void CorlaEditor::Dial::mouseDrag (const juce::MouseEvent& e)
{
    if (! isSectionDial())
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    if (! pressedWithLeft)
        return;

    if (e.getDistanceFromDragStart() <= clickSlop)
    {
        if (dragging)
            juce::Slider::mouseDrag (e);
        return;
    }

    if (! dragging)
    {
        // Start the slider's drag at the press point, so the value follows the whole movement.
        juce::Slider::mouseDown (e.withNewPosition (e.getMouseDownPosition().toFloat()));
        dragging = true;
    }

    juce::Slider::mouseDrag (e);
}

void CorlaEditor::Dial::mouseUp (const juce::MouseEvent& e)
{
    if (! isSectionDial() || dragging)
    {
        juce::Slider::mouseUp (e);
    }
    else if (pressedWithLeft)
    {
        pressGlow = juce::jmax (pressGlow, pressGlowOnClick);
        toggleSwitch();
        repaint();
    }

    pressedWithLeft = false;
    dragging = false;
}

bool CorlaEditor::Dial::keyPressed (const juce::KeyPress& key)
{
    if (isSectionDial() && key == juce::KeyPress::spaceKey)
    {
        toggleSwitch();
        return true;
    }

    return keyPressedInGesture (*this, key);
}

void CorlaEditor::Dial::lookAndFeelChanged()
{
    lookAndFeelChangedKeepingValueBox (*this, keepValueBox);
}

void CorlaEditor::lookAndFeelChangedKeepingValueBox (juce::Slider& slider, bool keepValueBox)
{
    // A new size of the value box only needs the slider laid out again; the label, and any edit
    // in it, stays. The value label is the slider's only child.
    if (keepValueBox && slider.getNumChildComponents() > 0)
    {
        slider.resized();
        slider.repaint();
        return;
    }

    slider.juce::Slider::lookAndFeelChanged();
}

bool CorlaEditor::keyPressedInGesture (juce::Slider& slider, const juce::KeyPress& key)
{
    // The keys with which the framework slider steps its value: the arrows, without modifiers.
    const auto steps = ! key.getModifiers().isAnyModifierKeyDown()
                    && (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey)
                        || key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey));

    if (! steps)
        return slider.juce::Slider::keyPressed (key);

    const juce::Slider::ScopedDragNotification gesture (slider);
    return slider.juce::Slider::keyPressed (key);
}

//==============================================================================
void CorlaEditor::configureDial (juce::AudioProcessorValueTreeState& parameters, const juce::Image& knob, size_t index)
{
    auto& dial = dials[index];
    const auto isSection = index >= 2;

    dial.knobImage = knob;
    dial.setLookAndFeel (&look);
    dial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    dial.setTextBoxStyle (isSection ? juce::Slider::TextBoxBelow : juce::Slider::TextBoxAbove,
                          false, valueLabelWidth, valueLabelHeight);
    dial.setColour (juce::Slider::textBoxTextColourId, isSection ? sectionLabelColour : gainLabelColour);
    dial.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    dial.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    dial.setTitle (labels[index]);

    const char* amountId = index == 0 ? "in" : "out";

    if (isSection)
    {
        const auto& row = corlaSections[index - 2];
        amountId = row.valueId;
        dial.switchParameter = parameters.getParameter (row.enabledId);
        dial.setTooltip ("Drag to adjust. Click or press Space to switch this section on or off.");
    }

    addAndMakeVisible (dial);

    // The old attachment, if any, goes only after the new one is in place.
    auto previous = std::exchange (sliderAttachments[index],
                                   std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, amountId, dial));
    previous.reset();

    dial.shownProportion = (float) dial.valueToProportionOfLength (dial.getValue());

    if (isSection)
    {
        const auto section = index - 2;

        dial.textFromValueFunction = [] (double value) { return juce::String (juce::roundToInt (value * percent)) + " %"; };
        dial.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue() / percent; };

        // A freshly opened editor shows the current state without an animation.
        dial.shownValue = (float) dial.getValue();
        dial.switchShown = dial.switchParameter->getValue();

        dial.onValueChange = [this, section] { repaint (sceneAreas[section]); };

        auto previousSwitch = std::exchange (switchAttachments[section],
                                             std::make_unique<juce::ParameterAttachment> (
                                                 *dial.switchParameter,
                                                 [this, section] (float)
                                                 {
                                                     repaint (dials[section + 2].getBounds());
                                                     repaint (sceneAreas[section]);
                                                 },
                                                 nullptr));
        previousSwitch.reset();
    }
    else
    {
        dial.textFromValueFunction = [] (double value) { return juce::String (value, 1) + " dB"; };
    }

    dial.updateText();
}
