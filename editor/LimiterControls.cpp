#include "CorlaEditor.h"

// The full edition's limiter controls: the on/off switch with its lamp, and the two faders.

namespace
{
    constexpr float downLookDepth = 0.45f;     // press depth while the framework shows the button down
    constexpr float faceInset = 1.5f;          // pixels between bezel and face at rest
    constexpr float pressInset = 0.5f;         // extra inset per unit of press depth
    constexpr float pressDrop = 1.2f;          // pixels the face sinks per unit of press depth
    constexpr float bezelInset = 0.7f;
    constexpr float cornerShare = 0.21f;       // of the bezel's height
    constexpr float lampX = 0.17f;             // of the face's width
    constexpr float haloDiameter = 9.6f;
    constexpr float coreDiameter = 3.2f;
    constexpr float textHeightShare = 0.66f;   // of the face's height
    constexpr float textLeftCut = 0.18f;       // of the face's width, kept free for the lamp

    constexpr int faderTextBoxWidth = 48;
    constexpr int faderTextBoxHeight = 17;
}

CorlaEditor::Fader::~Fader() = default;

bool CorlaEditor::Fader::keyPressed (const juce::KeyPress& key)
{
    return keyPressedInGesture (*this, key);
}

void CorlaEditor::Fader::lookAndFeelChanged()
{
    lookAndFeelChangedKeepingValueBox (*this, keepValueBox);
}

CorlaEditor::LimiterSwitch::~LimiterSwitch() = default;

void CorlaEditor::LimiterSwitch::internalClickCallback (const juce::ModifierKeys& modifiers)
{
    // Every click and key press on the switch passes here; the button attachment's updates of the
    // toggle state (the opening state, automation, a restored state) reach clicked() without it.
    const juce::ScopedValueSetter<bool> fromUser (clickFromUser, true);
    juce::ToggleButton::internalClickCallback (modifiers);
}

void CorlaEditor::LimiterSwitch::clicked()
{
    if (! clickFromUser)
        return;

    pressAmount = 1.0f;
    repaint();
}

void CorlaEditor::LimiterSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto on = onAmount;
    const auto depth = juce::jmax (shouldDrawButtonAsDown ? downLookDepth : 0.0f, pressAmount);
    const auto inset = faceInset + pressInset * depth;

    const auto bezel = getLocalBounds().toFloat().reduced (bezelInset);
    const auto corner = cornerShare * bezel.getHeight();
    g.setColour (juce::Colour (0xff20140c));
    g.fillRoundedRectangle (bezel, corner);

    const auto face = bezel.reduced (inset).translated (0.0f, pressDrop * depth);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff544a3f).interpolatedWith (juce::Colour (0xff98704a), on),
                                             0.0f, face.getY(),
                                             juce::Colour (0xff25211e), 0.0f, face.getBottom(), false));
    g.fillRoundedRectangle (face, 0.75f * corner);

    g.setColour (juce::Colour (0xff817266).interpolatedWith (juce::Colour (0xffffc270), on));
    g.drawRoundedRectangle (face.reduced (0.35f), 0.7f * corner, shouldDrawButtonAsHighlighted ? 0.9f : 0.55f);

    const juce::Point<float> lamp { face.getX() + lampX * face.getWidth(), face.getCentreY() };
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffbb55).withAlpha (0.55f * on), lamp,
                                             juce::Colour (0x00ff9f35), lamp.translated (0.5f * haloDiameter, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (haloDiameter, haloDiameter).withCentre (lamp));

    g.setColour (juce::Colour (0xff645342).interpolatedWith (juce::Colour (0xffffd484), on));
    g.fillEllipse (juce::Rectangle<float> (coreDiameter, coreDiameter).withCentre (lamp));

    // The word follows the toggle state at once; the lamp and colours fade with onAmount.
    g.setColour (juce::Colour (0xffc8beb1).interpolatedWith (juce::Colour (0xffffe0a4), on));
    g.setFont (panelFont (textHeightShare * face.getHeight()));
    g.drawText (getToggleState() ? "ON" : "OFF", face.withTrimmedLeft (textLeftCut * face.getWidth()),
                juce::Justification::centred, true);
}

//==============================================================================
void CorlaEditor::configureFader (Fader& fader, juce::AudioProcessorValueTreeState& parameters,
                                  const char* title, const char* tooltip, const char* parameterId,
                                  std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment)
{
    fader.setLookAndFeel (&look);
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, faderTextBoxWidth, faderTextBoxHeight);
    fader.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff342411));
    fader.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    fader.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    fader.setColour (juce::Slider::trackColourId, juce::Colour (0xff8e572a));
    fader.setTitle (title);
    fader.setTooltip (tooltip);
    addAndMakeVisible (fader);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, parameterId, fader);
    fader.shownValue = (float) fader.getValue();
}
