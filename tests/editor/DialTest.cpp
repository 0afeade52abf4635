// Dials: binding to parameters, value texts, and click / drag / space on section dials.
#include "EditorRig.h"
#include "HostGestures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using A = CorlaEditorTestAccess;

namespace
{
    // The event constructor takes a ModifierKeys value, and these two tell the dial which button a
    // press or drag was made with.
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    // Builds the event that a handler of `c` would receive. Both points are in the coordinates of
    // `c`, because it is passed as the event's component and as its originator. `pressedAt` has to
    // stay the same through a whole gesture, since drag distances are measured from it. The event
    // time and press time are equal, so nothing here can depend on how long a button was held.
    juce::MouseEvent mouse (juce::Component& c, juce::Point<float> position, juce::Point<float> pressedAt,
                            juce::ModifierKeys mods, bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &c, &c, now, pressedAt, now, 1, dragged };
    }

    /** Press at `from`, drag through `path`, release at the last point. */
    void gesture (CorlaEditor::Dial& dial, juce::Point<float> from, std::initializer_list<juce::Point<float>> path,
                  juce::ModifierKeys mods)
    {
        dial.mouseDown (mouse (dial, from, from, mods));
        // Starting at the press point lets an empty path stand for a click without movement: the
        // release then happens exactly at `from`.
        auto last = from;
        for (auto p : path)
        {
            dial.mouseDrag (mouse (dial, p, from, mods, true));
            last = p;
        }
        // The release carries no button flags, so the dial can't learn from this event which
        // button ended the gesture. It counts as dragged only if the path had at least one point.
        dial.mouseUp (mouse (dial, last, from, juce::ModifierKeys(), path.size() > 0));
    }

    // An editor with one section's dial and its two parameters picked out. The base class is
    // constructed first, so the editor already exists when the references below are bound to it.
    struct SectionDialRig : EditorRig
    {
        // `edition` is the processor's and `section` an index from 0 to 4. The two gain dials come
        // first in the dial array, so section 3 is dial 5.
        explicit SectionDialRig (int edition, size_t section)
            : EditorRig (edition),
              dial (A::dials (*editor)[section + 2]),
              amount (parameter (corlaSections[section].valueId)),
              onOff (parameter (corlaSections[section].enabledId))
        {
            // Starts the amount in the middle, so that it can move either way. The gesture
            // recorder already exists when this body runs, so it is cleared to make each test
            // count from zero.
            amount.setValueNotifyingHost (0.5f);
            gestures.clear();
        }

        CorlaEditor::Dial& dial;
        juce::RangedAudioParameter& amount;
        juce::RangedAudioParameter& onOff;
        // Being a member of the derived struct, it is destroyed before the base's editor and
        // processor, so the processor it was given outlives it.
        HostGestures gestures { processor };
    };
}

TEST (Dial, TurningADialSetsItsParameter)
{
    EditorRig rig (-1);
    // Listed in dial order: the loop uses the same index for the id and for the dial.
    const char* ids[] { "in", "out", "weight", "heat", "air", "punch", "ignite" };

    for (size_t d = 0; d < 7; ++d)
    {
        SCOPED_TRACE (ids[d]);
        auto& dial = A::dials (*rig.editor)[d];
        // The two gain dials take decibels, the other five a proportion from 0 to 1.
        const auto target = d < 2 ? -12.5 : 0.25;
        // Synchronous notification makes the attachment write the parameter before this call
        // returns, so the check needs no message loop.
        dial.setValue (target, juce::sendNotificationSync);
        // getValue is normalised to 0..1. Converting it back gives the dial's own unit, so -12.5
        // is compared with -12.5 and not with its position in the range.
        EXPECT_NEAR (rig.parameter (ids[d]).convertFrom0to1 (rig.parameter (ids[d]).getValue()), target, 1e-3);
    }
}

TEST (Dial, ClickTogglesTheSwitchInsideAGestureAndKeepsTheAmount)
{
    SectionDialRig rig (-1, 3);
    // Attached before the click, so that the list holds only repaints made from here on.
    const auto repaints = RepaintRecorder::attach (*rig.editor);
    const auto index = rig.onOff.getParameterIndex();
    // A click inverts the switch, so the expected values below hold only if it starts on.
    ASSERT_EQ (rig.onOff.getValue(), 1.0f);

    // Up to a rounded distance of 3 pixels (3.4 here) a press and release is a click.
    gesture (rig.dial, { 60, 40 }, { { 62, 41 }, { 63.4f, 40 } }, left);
    EXPECT_EQ (rig.onOff.getValue(), 0.0f);
    EXPECT_FLOAT_EQ (rig.amount.getValue(), 0.5f);
    EXPECT_EQ (rig.gestures.begins[index], 1);
    EXPECT_EQ (rig.gestures.ends[index], 1);
    // A lower bound for a left press on a section dial; a right press must leave the glow at
    // exactly 0.
    EXPECT_GE (rig.dial.pressGlow, 0.76f);
    EXPECT_FALSE (rig.dial.pressedWithLeft);

    // The switch's attachment repaints the dial and the section's scene.
    const auto contains = [&] (juce::Rectangle<int> r) { return std::find (repaints->begin(), repaints->end(), r) != repaints->end(); };
    EXPECT_TRUE (contains (rig.dial.getBounds()));
    EXPECT_TRUE (contains (A::sceneAreas (*rig.editor)[3]));

    // A press and release with no move between them. The counts were not cleared, so the second
    // toggle brings both to 2.
    gesture (rig.dial, { 60, 40 }, {}, left);
    EXPECT_EQ (rig.onOff.getValue(), 1.0f);
    EXPECT_EQ (rig.gestures.begins[index], 2);
    EXPECT_EQ (rig.gestures.ends[index], 2);
}

TEST (Dial, DragBeyondThreePixelsChangesTheAmountFromThePressPoint)
{
    SectionDialRig rig (-1, 0);
    const auto before = rig.dial.getValue();

    // The first two moves stay within the slop and change nothing; the third (6 px) starts the
    // drag, which counts the whole distance from the press point.
    rig.dial.mouseDown (mouse (rig.dial, { 60, 40 }, { 60, 40 }, left));
    // Moves 2 pixels from the press point, which is still within the slop.
    rig.dial.mouseDrag (mouse (rig.dial, { 62, 40 }, { 60, 40 }, left, true));
    EXPECT_DOUBLE_EQ (rig.dial.getValue(), before);
    rig.dial.mouseDrag (mouse (rig.dial, { 66, 40 }, { 60, 40 }, left, true));
    EXPECT_TRUE (rig.dial.dragging);
    const auto afterSix = rig.dial.getValue();
    // 250 pixels correspond to the whole range, so 6 pixels add 0.024. A drag counted from the
    // edge of the slop would add only 3 / 250 = 0.012, far outside the tolerance.
    EXPECT_NEAR (afterSix - before, 6.0 / 250.0, 0.0015);

    // Once dragging, coming back within the slop still drags.
    rig.dial.mouseDrag (mouse (rig.dial, { 61, 40 }, { 60, 40 }, left, true));
    // Each move is measured from the press point and not from the previous move, so the value
    // falls back from about 0.524 to 0.504.
    EXPECT_NEAR (rig.dial.getValue() - before, 1.0 / 250.0, 0.0015);
    rig.dial.mouseUp (mouse (rig.dial, { 61, 40 }, { 60, 40 }, {}, true));

    // The release is only 1 pixel from the press point, which would be a click if the drag had not
    // already begun. It must not flip the switch.
    EXPECT_EQ (rig.onOff.getValue(), 1.0f);
    EXPECT_FALSE (rig.dial.dragging);
    EXPECT_NEAR (rig.amount.getValue(), (float) rig.dial.getValue(), 1e-6f);
}

TEST (Dial, RightButtonDoesNothing)
{
    SectionDialRig rig (2, 2);
    // The move is about 14 pixels, well past the slop, so this shows that a right drag leaves the
    // amount alone as well as the switch.
    gesture (rig.dial, { 60, 40 }, { { 70, 30 } }, right);
    EXPECT_EQ (rig.onOff.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (rig.amount.getValue(), 0.5f);
    // Checks the whole container, so a gesture on some other parameter would fail too.
    EXPECT_TRUE (rig.gestures.begins.empty());
    EXPECT_EQ (rig.dial.pressGlow, 0.0f);
}

TEST (Dial, SpaceTogglesOnlyWithoutModifiers)
{
    SectionDialRig rig (4, 4);
    const auto index = rig.onOff.getParameterIndex();

    // Returning true tells JUCE that the key was used, which stops it from being passed on to
    // parent components.
    EXPECT_TRUE (rig.dial.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (rig.onOff.getValue(), 0.0f);
    EXPECT_EQ (rig.gestures.begins[index], 1);
    EXPECT_EQ (rig.gestures.ends[index], 1);

    // The switch is off after the plain space above, so a toggle caused by a modified space would
    // show up as 1.
    for (auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        rig.dial.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys (mods), 0));
        EXPECT_EQ (rig.onOff.getValue(), 0.0f);
    }
}

TEST (Dial, GainDialsDragFromTheFirstPixelAndNeverToggle)
{
    EditorRig rig (-1);
    auto& input = A::dials (*rig.editor)[0];
    const auto before = input.getValue();

    input.mouseDown (mouse (input, { 20, 30 }, { 20, 30 }, left));
    EXPECT_GE (input.pressGlow, 0.28f);
    // Two pixels upwards, as y grows downwards. A section dial would still treat this as part of a
    // click, while a gain dial must already have moved.
    input.mouseDrag (mouse (input, { 20, 28 }, { 20, 30 }, left, true));
    EXPECT_GT (input.getValue(), before);
    input.mouseUp (mouse (input, { 20, 28 }, { 20, 30 }, {}, true));

    // The release is within click distance, so any click handling shared with the section dials
    // would show in one of these switches.
    for (auto* id : { "body_enabled", "tape_enabled", "sheen_enabled", "attack_enabled", "density_enabled" })
        EXPECT_EQ (rig.parameter (id).getValue(), 1.0f);
}

TEST (Dial, ValueTexts)
{
    EditorRig rig (-1);
    auto& dials = A::dials (*rig.editor);

    EXPECT_EQ (dials[2].getTextFromValue (1.0), "100 %");
    EXPECT_EQ (dials[2].getTextFromValue (0.5), "50 %");
    // A bare number is read as a percentage, so "50" gives 0.5 and not 50 clamped to the top of
    // the range.
    EXPECT_DOUBLE_EQ (dials[2].getValueFromText ("50"), 0.5);
    EXPECT_DOUBLE_EQ (dials[2].getValueFromText ("55 %"), 0.55);
    // Text without a number gives 0, the bottom of the range, and does not keep the previous
    // value.
    EXPECT_DOUBLE_EQ (dials[2].getValueFromText ("loud"), 0.0);

    EXPECT_EQ (dials[0].getTextFromValue (0.0), "0.0 dB");
    EXPECT_EQ (dials[1].getTextFromValue (-12.5), "-12.5 dB");
    ASSERT_NE (dials[0].textBox.getComponent(), nullptr);
    // The box must already show formatted text when the editor opens, before any value change
    // refreshes it.
    EXPECT_EQ (dials[0].textBox->getText(), "0.0 dB");
}

TEST (Dial, OpensAtItsValueAndSwitchStateWithoutAnimation)
{
    // EditorRig would create the editor at once. Here the parameters have to be changed first, so
    // that the editor finds them already set.
    Tessalorine processor (-1);
    auto& tree = processor.getParameterTree();
    tree.getParameter ("air")->setValueNotifyingHost (0.7f);
    tree.getParameter ("sheen_enabled")->setValueNotifyingHost (0.0f);

    // Declared after the processor and therefore destroyed before it, which JUCE requires of an
    // editor.
    std::unique_ptr<CorlaEditor> editor (dynamic_cast<CorlaEditor*> (processor.createEditor()));
    auto& sheen = A::dials (*editor)[4];
    // Nothing lets time pass between creation and these checks, so a value that eased in from a
    // default would not have reached 0.7 yet.
    EXPECT_NEAR (sheen.shownValue, 0.7f, 1e-6f);
    EXPECT_EQ (sheen.switchShown, 0.0f);
    EXPECT_NEAR (sheen.shownProportion, 0.7f, 1e-6f);
    // The switch of section 0 was not touched, so this dial shows that the 0 above comes from the
    // parameter and is not a common starting state.
    EXPECT_EQ (A::dials (*editor)[2].switchShown, 1.0f);
}

TEST (Dial, KeysAndTypedValuesChangeTheValueOnlyInsideAGesture)
{
    // Every edit a dial makes reaches the host between a gesture's begin and end: the arrow keys
    // step the value (the page keys are not the slider's), and a value typed into the value box
    // is taken when the box closes.
    struct Edit { const char* name; std::function<void (CorlaEditor::Dial&)> make; bool changes; };
    // The inner lambda captures the key code by value, because it runs long after this call has
    // returned.
    const auto key = [] (int code) { return [code] (CorlaEditor::Dial& d) { d.keyPressed (juce::KeyPress (code)); }; };
    // Captures only the pointer, so the text must outlive the edit table; a string literal does.
    const auto typed = [] (const char* text)
    {
        return [text] (CorlaEditor::Dial& d)
        {
            auto* label = d.textBox.getComponent();
            ASSERT_NE (label, nullptr);
            label->showEditor();
            ASSERT_NE (label->getCurrentTextEditor(), nullptr);
            label->getCurrentTextEditor()->setText (text);
            // False means that the typed contents are not discarded: closing the box commits them.
            label->hideEditor (false);
        };
    };

    // The typed "7" differs from both starting values set in the loop: it means 7 dB on a gain
    // dial and 0.07 on a section dial, against -3 and 0.42.
    const Edit edits[] {
        { "up", key (juce::KeyPress::upKey), true },
        { "down", key (juce::KeyPress::downKey), true },
        { "right", key (juce::KeyPress::rightKey), true },
        { "left", key (juce::KeyPress::leftKey), true },
        { "page up", key (juce::KeyPress::pageUpKey), false },
        { "page down", key (juce::KeyPress::pageDownKey), false },
        { "typed", typed ("7"), true },
    };

    EditorRig rig (-1);
    HostGestures gestures (rig.processor);

    for (size_t d = 0; d < 7; ++d)
    {
        auto& dial = A::dials (*rig.editor)[d];
        // Dials 0 and 1 have fixed ids; from 2 on, dial d belongs to section d - 2.
        const auto index = rig.parameter (d == 0 ? "in" : d == 1 ? "out" : corlaSections[d - 2].valueId).getParameterIndex();

        for (const auto& edit : edits)
        {
            SCOPED_TRACE (juce::String (CorlaEditor::labels[d]) + " " + edit.name);
            // Begins away from the ends of the range, so that both an up and a down step can
            // change the value. This call notifies the host as well, which is why the recorder is
            // cleared right after it.
            dial.setValue (d < 2 ? -3.0 : 0.42, juce::sendNotificationSync);
            gestures.clear();
            const auto before = dial.getValue();

            edit.make (dial);

            EXPECT_EQ (dial.getValue() != before, edit.changes);
            EXPECT_EQ (gestures.changes[index] > 0, edit.changes);
            EXPECT_EQ (gestures.changesOutside[index], 0);
            // One edit must be exactly one gesture. An edit that changes nothing must not open one
            // at all.
            EXPECT_EQ (gestures.begins[index], edit.changes ? 1 : 0);
            EXPECT_EQ (gestures.ends[index], gestures.begins[index]);
        }
    }
}
