// Canvas mapping and layout of both faces at the sizes that matter.
#include "EditorRig.h"

#include <gtest/gtest.h>

using A = CorlaEditorTestAccess;
using R = juce::Rectangle<int>;

namespace
{
    // A window size with the meter area and the segment picture size expected there.
    struct MeterCase { int width, height; R meter; int segmentWidth, segmentHeight; };

    // The rows can't be derived from each other by scaling alone. From 1200 to 1920 the factor is
    // 1.6, which takes the width from 25 to 40, but 19 * 1.6 = 30.4 while the expected height is
    // 31.
    const MeterCase meterCases[] {
        { 1200, 400, { 1109, 148, 36, 165 }, 25, 19 },
        { 820, 273,  { 758, 101, 24, 112 },  17, 13 },
        { 1920, 640, { 1775, 237, 57, 263 }, 40, 31 },
    };

    // The dial and scene rectangles of one single edition, both in editor coordinates.
    struct SingleCase { int edition; R dial; R scene; };

    const SingleCase singleCases[] {
        { 0, { 101, 230, 132, 128 }, { 80, 93, 176, 142 } },
        { 1, { 101, 244, 132, 114 }, { 57, 104, 219, 138 } },
        { 2, { 100, 233, 132, 126 }, { 75, 93, 185, 139 } },
        { 3, { 99, 231, 132, 128 },  { 71, 94, 190, 136 } },
        { 4, { 102, 231, 132, 128 }, { 71, 93, 193, 138 } },
    };
}

TEST (EditorLayout, FullEditionAtItsOpeningSize)
{
    EditorRig rig (-1);
    auto& e = *rig.editor;
    auto& dials = A::dials (e);

    EXPECT_EQ (dials[0].getBounds(), R (55, 261, 52, 61));
    // The knob area is relative to the dial. On a gain dial the knob sits at the bottom (21 + 40 =
    // 61, the dial's height), leaving 21 pixels above it.
    EXPECT_EQ (dials[0].knobArea, juce::Rectangle<float> (6, 21, 40, 40));
    EXPECT_EQ (dials[2].getBounds(), R (236, 235, 93, 88));
    // On a section dial the knob is at the top, and the remaining 88 - 55 = 33 pixels are below
    // it.
    EXPECT_EQ (dials[2].knobArea, juce::Rectangle<float> (18, 0, 55, 55));
    EXPECT_EQ (A::sceneAreas (e)[0], R (221, 136, 124, 100));
    EXPECT_EQ (A::limiterSwitch (e).getBounds(), R (1108, 119, 35, 18));
    EXPECT_EQ (A::thresholdFader (e).getBounds(), R (981, 167, 52, 148));
    EXPECT_EQ (A::releaseFader (e).getBounds(), R (1046, 167, 52, 148));
    // Encloses the switch and both faders checked above: the right edge is 974 + 177 = 1151, and
    // the switch ends at 1143.
    EXPECT_EQ (A::limiterArea (e), R (974, 115, 177, 212));

    EXPECT_EQ (A::backdropScaled (e).getBounds(), R (0, 0, 1200, 400));

    // Section value labels are marked for the embossed drawing and use the 14.8 px panel font;
    // the gain dials' labels keep their own look.
    for (size_t d = 0; d < 7; ++d)
    {
        SCOPED_TRACE (d);
        auto* label = dials[d].textBox.getComponent();
        ASSERT_NE (label, nullptr);
        // Compares for equality, so a mark on a gain dial's label fails just as a missing one on a
        // section dial does.
        EXPECT_EQ (label->getProperties().contains ("corla-percent"), d >= 2);
        if (d >= 2)
        {
            EXPECT_NEAR (label->getFont().getHeight(), 14.8f, 1e-4f);
            EXPECT_TRUE (label->getFont().isBold());
        }
    }
}

TEST (EditorLayout, ReductionMeterAndSegmentPicturesFollowTheSize)
{
    EditorRig rig (-1);
    auto& e = *rig.editor;

    for (const auto& c : meterCases)
    {
        SCOPED_TRACE (c.width);
        // setSize lays the editor out before it returns, so the areas and the rescaled pictures
        // can be read straight away.
        e.setSize (c.width, c.height);
        EXPECT_EQ (A::meterArea (e), c.meter);
        for (auto* image : { &A::segmentUnlitScaled (e), &A::segmentLitScaled (e), &A::redSegmentScaled (e) })
        {
            EXPECT_EQ (image->getWidth(), c.segmentWidth);
            EXPECT_EQ (image->getHeight(), c.segmentHeight);
        }
        EXPECT_EQ (A::backdropScaled (e).getWidth(), c.width);
        EXPECT_EQ (A::backdropScaled (e).getHeight(), c.height);
    }
}

TEST (EditorLayout, LayoutDependsOnlyOnTheLastSize)
{
    EditorRig once (-1), many (-1);
    once.editor->setSize (1500, 500);
    // Passes through smaller and larger windows and ends at 1500 x 500, the size the other editor
    // was given directly. Anything carried over from an earlier layout, such as accumulated
    // rounding, would make the two differ.
    for (auto w : { 820, 1920, 1000, 1500 })
        many.editor->setSize (w, w / 3);

    auto& a = *once.editor;
    auto& b = *many.editor;
    for (size_t d = 0; d < 7; ++d)
    {
        EXPECT_EQ (A::dials (a)[d].getBounds(), A::dials (b)[d].getBounds());
        EXPECT_EQ (A::dials (a)[d].knobArea, A::dials (b)[d].knobArea);
    }
    EXPECT_EQ (A::sceneAreas (a), A::sceneAreas (b));
    EXPECT_EQ (A::meterArea (a), A::meterArea (b));
    EXPECT_EQ (A::segmentLitScaled (a).getBounds(), A::segmentLitScaled (b).getBounds());
}

TEST (EditorLayout, SingleEditionsAtTheirOpeningSize)
{
    for (const auto& c : singleCases)
    {
        SCOPED_TRACE (c.edition);
        EditorRig rig (c.edition);
        auto& e = *rig.editor;
        auto& dial = A::dials (e)[(size_t) c.edition + 2];

        EXPECT_EQ (dial.getBounds(), c.dial);
        EXPECT_EQ (dial.getTextBoxWidth(), 112);
        EXPECT_EQ (dial.getTextBoxHeight(), 21);

        // The scenes of the other four sections must be empty rectangles, so they take up no space
        // in a single edition.
        for (size_t s = 0; s < 5; ++s)
            EXPECT_EQ (A::sceneAreas (e)[s], s == (size_t) c.edition ? c.scene : R());

        EXPECT_EQ (A::meterArea (e), R());
        EXPECT_EQ (A::limiterArea (e), R());

        auto* label = dial.textBox.getComponent();
        ASSERT_NE (label, nullptr);
        EXPECT_TRUE (label->getProperties().contains ("corla-percent"));
        EXPECT_NEAR (label->getFont().getHeight(), 17.16f, 1e-4f);
    }
}

TEST (EditorLayout, AttackKnobSitsInsideItsDialBox)
{
    EditorRig rig (3);
    // The box is 132 pixels wide in the table above, so the knob is centred in it: 27 + 78 + 27 =
    // 132.
    EXPECT_EQ (A::dials (*rig.editor)[5].knobArea, juce::Rectangle<float> (27, 4, 78, 78));
}

TEST (EditorLayout, HalvesRoundToTheEvenNeighbour)
{
    EditorRig rig (-1);
    rig.editor->setSize (1024, 341);

    // At width 1024 every canvas x is halved: 1 -> 0.5 -> 0, 3 -> 1.5 -> 2, 5 -> 2.5 -> 2.
    EXPECT_EQ (rig.editor->at ({ 1, 0, 1, 0 }).getX(), 0);
    EXPECT_EQ (rig.editor->at ({ 3, 0, 3, 0 }).getX(), 2);
    // The width is rounded by itself and not taken from rounded edges: those would be 2 and 5 and
    // give 3, while 2.5 rounds to 2.
    EXPECT_EQ (rig.editor->at ({ 5, 0, 5, 0 }).getWidth(), 2);
}

TEST (EditorLayout, AnEmptyWindowMapsEverythingToEmpty)
{
    // The full and the single editions map the canvas differently, so both have to cope with a
    // size of zero.
    for (auto edition : { -1, 3 })
    {
        EditorRig rig (edition);
        rig.editor->setSize (0, 0);
        EXPECT_TRUE (rig.editor->at ({ 100, 200, 300, 400 }).isEmpty());
        EXPECT_TRUE (rig.editor->at (CorlaEditor::sceneRects[3]).isEmpty());
    }
}

TEST (EditorLayout, SingleEditionMapsEveryCanvasRectangleByItsColumn)
{
    // The Attack column (1135, 195, 245, 364) fills 69 % of a 330 x 440 window's height, centred.
    EditorRig rig (3);
    const auto column = rig.editor->at ({ 1135, 195, 245, 364 });
    // The height is 0.69 * 440 = 303.6, so 304, and the scale is 303.6 / 364 = 0.834. The width
    // becomes 245 * 0.834 = 204, which leaves 63 pixels on either side; vertically there are 62
    // above and 74 below.
    EXPECT_EQ (column, R (63, 62, 204, 304));

    // Rectangles outside the column map by the same law.
    const auto left = rig.editor->at ({ 0, 0, 10, 10 });
    // Canvas x 0 lies 1135 units left of the column, so it lands far outside the window. The
    // mapping must not clamp it to the edge.
    EXPECT_LT (left.getX(), 0);
}

TEST (EditorLayout, FullEditionValueBoxesScaleWithTheWindow)
{
    // At every size the percentages fit their boxes' height, and the gain and fader values fit
    // their boxes at the framework's squeeze limit (0.7) instead of ending in an ellipsis.
    constexpr float squeezeLimit = 0.7f;
    struct Case { int width, height; };
    const Case cases[] { { 820, 273 }, { 1200, 400 }, { 1920, 640 } };

    EditorRig rig (-1);
    auto& e = *rig.editor;
    auto& dials = A::dials (e);

    // The faders are handled here as plain sliders, so the value label is found among the child
    // components. The result is null if there is none, which the caller asserts against.
    const auto labelOf = [] (juce::Slider& slider) -> juce::Label*
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        e.setSize (c.width, c.height);
        // The sizes are given for the opening height of 400. At 273 the scale is 0.6825, so a box
        // of 62 x 19 becomes 42 x 13.
        const auto scale = (float) c.height / 400.0f;

        for (size_t d = 2; d < 7; ++d)
        {
            auto* label = dials[d].textBox.getComponent();
            ASSERT_NE (label, nullptr);
            EXPECT_EQ (dials[d].getTextBoxWidth(), juce::roundToInt (62.0f * scale));
            EXPECT_EQ (label->getHeight(), juce::roundToInt (19.0f * scale));
            EXPECT_GE ((float) label->getHeight(), label->getFont().getHeight());
            EXPECT_TRUE (label->getProperties().contains ("corla-percent"));
        }

        // The explicit element type lets dials and faders share one list as Slider pointers.
        for (auto* slider : std::initializer_list<juce::Slider*> { &dials[0], &dials[1], &A::thresholdFader (e), &A::releaseFader (e) })
        {
            SCOPED_TRACE (slider->getTitle());
            auto* label = labelOf (*slider);
            ASSERT_NE (label, nullptr);
            EXPECT_NEAR (label->getFont().getHeight(), 15.0f * scale, 1e-3f);

            // A label draws its text inside its border, so the room for the text is smaller than
            // its bounds.
            const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
            EXPECT_GE ((float) area.getHeight(), label->getFont().getHeight() - 1.0f);

            // The ends of the range and a negative value with a decimal stand for the longer texts
            // a box has to show.
            for (const auto value : { slider->getMinimum(), slider->getMaximum(), -12.5 })
            {
                const auto text = slider->getTextFromValue (value);
                // Text may be squeezed to 0.7 of its natural width, so a text 60 pixels wide needs
                // a box of at least 42.
                EXPECT_LE (label->getFont().getStringWidthFloat (text) * squeezeLimit, (float) area.getWidth()) << text;
            }
        }
    }
}

TEST (EditorLayout, AValueEditInProgressSurvivesAResize)
{
    // A value box being edited while the host resizes the window keeps its label, its editor
    // and the typed text; the box takes its new size, and closing it sets the value.
    struct Case { int edition; const char* control; int width, height; const char* typed; double value; };
    // The rows cover a section dial, a gain dial, a fader and a single edition. The expected value
    // is in the slider's own unit, so "37" on a section dial means 0.37 and "-6" on a gain dial
    // means -6 dB.
    const Case cases[] {
        { -1, "SHEEN", 1500, 500, "37", 0.37 },
        { -1, "INPUT", 900, 300, "-6", -6.0 },
        { -1, "Threshold", 1920, 640, "-9", -9.0 },
        { 3, "ATTACK", 600, 800, "64", 0.64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control);
        EditorRig rig (c.edition);
        auto& e = *rig.editor;

        juce::Slider* slider = nullptr;
        // The array has all seven dials even in a single edition, so the parent check skips those
        // that were not added to the editor.
        for (auto& dial : A::dials (e))
            if (dial.getTitle() == c.control && dial.getParentComponent() != nullptr)
                slider = &dial;
        for (auto* fader : { &A::thresholdFader (e), &A::releaseFader (e) })
            if (fader->getTitle() == c.control)
                slider = fader;
        ASSERT_NE (slider, nullptr);

        juce::Label* label = nullptr;
        for (auto* child : slider->getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                label = l;
        ASSERT_NE (label, nullptr);

        label->showEditor();
        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // The text is only in the editor so far; the slider keeps its old value until the box
        // closes.
        editor->setText (c.typed);

        const auto boxHeight = slider->getTextBoxHeight();
        e.setSize (c.width, c.height);
        // Makes sure that the resize really changed the box. With an unchanged box the checks
        // below would prove nothing.
        EXPECT_NE (slider->getTextBoxHeight(), boxHeight);
        EXPECT_EQ (label->getHeight(), slider->getTextBoxHeight());

        bool labelKept = false;
        // Compares addresses: if the slider had rebuilt its value box, the child would be a
        // different Label.
        for (auto* child : slider->getChildren())
            labelKept = labelKept || child == label;
        ASSERT_TRUE (labelKept);
        EXPECT_TRUE (label->isBeingEdited());
        // It must be the same editor object, since a new one filled with the same text would lose
        // the caret and the selection.
        ASSERT_EQ (label->getCurrentTextEditor(), editor);
        EXPECT_EQ (editor->getText(), c.typed);

        // False commits the typed text, so the value below comes from what was typed before the
        // resize.
        label->hideEditor (false);
        EXPECT_NEAR (slider->getValue(), c.value, 0.01);
    }
}
