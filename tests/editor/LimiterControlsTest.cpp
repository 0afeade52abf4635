// The limiter switch and faders: the switch presses only when it is clicked, and the faders' key
// and typed edits reach the host inside a gesture.
#include "EditorRig.h"
#include "HostGestures.h"

#include <gtest/gtest.h>

using A = CorlaEditorTestAccess;

namespace
{
    // Builds a single, undragged click event at the centre of the component, so handlers can be
    // called directly without a real mouse.
    juce::MouseEvent mouseAt (juce::Component& c, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> centre { 0.5f * (float) c.getWidth(), 0.5f * (float) c.getHeight() };
        return { juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &c, &c, now, centre, now, 1, false };
    }

    // Saves the state of a separate processor, so making it leaves the parameters and the editor
    // under test alone.
    juce::MemoryBlock stateWithLimiter (bool on)
    {
        Tessalorine source (-1);
        source.getParameterTree().getParameter ("limiter_enabled")->setValueNotifyingHost (on ? 1.0f : 0.0f);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    }
}

TEST (LimiterSwitch, OnlyAClickPressesIt)
{
    Tessalorine processor (-1);
    auto& limiter = *processor.getParameterTree().getParameter ("limiter_enabled");
    limiter.setValueNotifyingHost (1.0f);

    // Declared after the processor, so the editor is destroyed first.
    std::unique_ptr<CorlaEditor> editor (dynamic_cast<CorlaEditor*> (processor.createEditor()));
    auto& button = A::limiterSwitch (*editor);

    // Opening with the limiter on shows it on and at rest.
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.pressAmount, 0.0f);

    // Automation and restored states move the switch without pressing it.
    limiter.setValueNotifyingHost (0.0f);
    // Checked straight after the change with no message loop run in between, so the parameter has
    // to reach the button synchronously.
    EXPECT_FALSE (button.getToggleState());
    limiter.setValueNotifyingHost (1.0f);
    EXPECT_TRUE (button.getToggleState());

    // The limiter is on at this point, so loading off and then on changes the switch both times,
    // and the loop leaves it on.
    for (const auto on : { false, true })
    {
        const auto state = stateWithLimiter (on);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (button.getToggleState(), on);
    }

    EXPECT_EQ (button.pressAmount, 0.0f);

    // A click presses it, and carries the new state to the parameter.
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto& component = static_cast<juce::Component&> (button);   // the button's handlers are protected
    component.mouseDown (mouseAt (button, left));
    component.mouseUp (mouseAt (button, {}));
    EXPECT_EQ (button.pressAmount, 1.0f);
    // The last restored state had the limiter on, so one click turns it off.
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (limiter.getValue(), 0.0f);
}

TEST (Fader, KeysAndTypedValuesChangeTheValueOnlyInsideAGesture)
{
    // A null typed text marks a key case; otherwise key is unused and the text goes through the
    // fader's value label.
    struct Case { const char* id; const char* name; int key; const char* typed; };
    const Case cases[] {
        { "limiter_threshold", "up", juce::KeyPress::upKey, nullptr },
        { "limiter_threshold", "left", juce::KeyPress::leftKey, nullptr },
        { "limiter_release", "down", juce::KeyPress::downKey, nullptr },
        { "limiter_release", "right", juce::KeyPress::rightKey, nullptr },
        { "limiter_threshold", "typed", 0, "-9" },
        { "limiter_release", "typed", 0, "250" },
    };

    EditorRig rig (-1);
    // Declared after the rig, so it stops listening before the processor is destroyed.
    HostGestures gestures (rig.processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.name);
        auto& fader = juce::String (c.id) == "limiter_threshold" ? A::thresholdFader (*rig.editor) : A::releaseFader (*rig.editor);
        const auto index = rig.parameter (c.id).getParameterIndex();
        // The middle of the range leaves room for a step either way. This change comes outside a
        // gesture, so the record is cleared after it, not before.
        rig.parameter (c.id).setValueNotifyingHost (0.5f);
        gestures.clear();
        const auto before = fader.getValue();

        if (c.typed == nullptr)
        {
            EXPECT_TRUE (fader.keyPressed (juce::KeyPress (c.key)));
        }
        else
        {
            // The value box is reached as a child of the fader and recognised by its type.
            juce::Label* label = nullptr;
            for (auto* child : fader.getChildren())
                if (auto* l = dynamic_cast<juce::Label*> (child))
                    label = l;
            ASSERT_NE (label, nullptr);
            // The text editor exists only once showEditor() has run. Passing false to hideEditor()
            // keeps the typed text; true would discard it.
            label->showEditor();
            label->getCurrentTextEditor()->setText (c.typed);
            label->hideEditor (false);
            EXPECT_NEAR (fader.getValue(), juce::String (c.typed).getDoubleValue(), 1.0);
        }

        EXPECT_NE (fader.getValue(), before);
        EXPECT_GT (gestures.changes[index], 0);
        // A map entry that was never touched reads as 0, so this also holds for an index with no
        // stray change.
        EXPECT_EQ (gestures.changesOutside[index], 0);
        // One edit must make exactly one gesture, opened and closed; a nested or repeated one
        // would count 2 here.
        EXPECT_EQ (gestures.begins[index], 1);
        EXPECT_EQ (gestures.ends[index], 1);
    }
}
