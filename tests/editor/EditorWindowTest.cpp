// Window sizes, limits and aspect ratios, and the controls each edition shows.
#include "EditorRig.h"

#include <gtest/gtest.h>

namespace
{
    // Expected values for one edition: opening size, smallest and largest size, and the width to
    // height ratio that ties them. Edition -1 is the wide face, 0 to 4 the upright ones.
    struct WindowCase
    {
        int edition;
        int width, height;
        int minWidth, minHeight, maxWidth, maxHeight;
        double aspect;
    };

    // Width over height gives the aspect in each row, as in 1200 / 400 = 3 and 330 / 440 = 0.75.
    // The exception is 820 x 273, since 820 / 3 = 273.33 has to end on a whole pixel.
    const WindowCase windowCases[] {
        { -1, 1200, 400, 820, 273, 1920, 640, 3.0 },
        {  0,  330, 440, 240, 320,  660, 880, 0.75 },
        {  1,  330, 440, 240, 320,  660, 880, 0.75 },
        {  2,  330, 440, 240, 320,  660, 880, 0.75 },
        {  3,  330, 440, 240, 320,  660, 880, 0.75 },
        {  4,  330, 440, 240, 320,  660, 880, 0.75 },
    };

    // Returns the controls in child order, so callers can compare them by index. The resize corner
    // is left out because a resizable editor holds it as a child too. isVisible() reads the
    // component's own flag, so no window has to be on screen.
    std::vector<juce::Component*> visibleOwnControls (CorlaEditor& editor)
    {
        std::vector<juce::Component*> shown;
        for (auto* child : editor.getChildren())
            if (child->isVisible() && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
                shown.push_back (child);
        return shown;
    }
}

TEST (EditorWindow, OpensAtItsSizeWithItsLimitsAndRatio)
{
    for (const auto& c : windowCases)
    {
        SCOPED_TRACE (c.edition);
        EditorRig rig (c.edition);
        auto& editor = *rig.editor;

        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_TRUE (editor.isResizable());
        EXPECT_NE (editor.resizableCorner, nullptr);

        auto* constrainer = editor.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), c.minWidth);
        EXPECT_EQ (constrainer->getMinimumHeight(), c.minHeight);
        EXPECT_EQ (constrainer->getMaximumWidth(), c.maxWidth);
        EXPECT_EQ (constrainer->getMaximumHeight(), c.maxHeight);
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), c.aspect);
        EXPECT_TRUE (CorlaEditorTestAccess::isTimerRunning (editor));

        // A request far outside the limits ends inside them, at the fixed ratio.
        editor.setBoundsConstrained ({ 0, 0, c.maxWidth * 3, c.maxHeight * 3 });
        EXPECT_EQ (editor.getWidth(), c.maxWidth);
        EXPECT_EQ (editor.getHeight(), c.maxHeight);
        // 10 x 10 is too small both ways and also square, so the minimum and the ratio both have
        // to act: edition -1 ends at 820 x 273.
        editor.setBoundsConstrained ({ 0, 0, 10, 10 });
        EXPECT_EQ (editor.getWidth(), c.minWidth);
        EXPECT_EQ (editor.getHeight(), c.minHeight);
    }
}

TEST (EditorWindow, FullEditionShowsSevenDialsTheSwitchAndTwoFaders)
{
    EditorRig rig (-1);
    auto& e = *rig.editor;
    auto& dials = CorlaEditorTestAccess::dials (e);

    const auto shown = visibleOwnControls (e);
    // A wrong count ends the test here, because shown[0] to shown[9] are read next.
    ASSERT_EQ (shown.size(), 10u);
    for (size_t d = 0; d < 7; ++d)
        EXPECT_EQ (shown[d], &dials[d]);
    EXPECT_EQ (shown[7], &CorlaEditorTestAccess::limiterSwitch (e));
    EXPECT_EQ (shown[8], &CorlaEditorTestAccess::thresholdFader (e));
    EXPECT_EQ (shown[9], &CorlaEditorTestAccess::releaseFader (e));

    for (size_t d = 0; d < 7; ++d)
    {
        EXPECT_EQ (dials[d].getTitle(), juce::String (CorlaEditor::labels[d]));
        EXPECT_EQ (&dials[d].getLookAndFeel(), &CorlaEditorTestAccess::look (e));
        EXPECT_EQ (dials[d].isSectionDial(), d >= 2);
    }

    EXPECT_EQ (CorlaEditorTestAccess::limiterSwitch (e).getButtonText(), "Limiter");
    EXPECT_EQ (CorlaEditorTestAccess::thresholdFader (e).getTitle(), "Threshold");
    EXPECT_EQ (CorlaEditorTestAccess::releaseFader (e).getTitle(), "Release");
}

TEST (EditorWindow, SingleEditionShowsOnlyItsOwnDial)
{
    for (int edition = 0; edition < 5; ++edition)
    {
        SCOPED_TRACE (edition);
        EditorRig rig (edition);
        auto& e = *rig.editor;
        auto& dials = CorlaEditorTestAccess::dials (e);

        const auto shown = visibleOwnControls (e);
        ASSERT_EQ (shown.size(), 1u);
        // Edition n owns dial n + 2, as the first two dials are no section dials: edition 0 shows
        // dials[2], edition 4 shows dials[6].
        EXPECT_EQ (shown[0], &dials[(size_t) edition + 2]);

        for (size_t d = 0; d < 7; ++d)
        {
            const auto own = d == (size_t) edition + 2;
            // The other dials still exist in the array, but they must have neither a parent nor a
            // slider attachment.
            EXPECT_EQ (dials[d].getParentComponent() != nullptr, own);
            EXPECT_EQ (CorlaEditorTestAccess::sliderAttachments (e)[d] != nullptr, own);
        }

        EXPECT_EQ (CorlaEditorTestAccess::limiterSwitch (e).getParentComponent(), nullptr);
        EXPECT_EQ (dials[(size_t) edition + 2].getTextFromValue (1.0), "100 %");
    }
}

TEST (EditorWindow, OpensWithTheLimiterStateAndFaderValuesWithoutAFade)
{
    for (const auto on : { false, true })
    {
        // The parameters are set before the editor exists and no tick is run here, so the values
        // checked below must be in place once createEditor() returns. The processor is declared
        // first and so outlives the editor.
        Tessalorine processor (-1);
        auto& tree = processor.getParameterTree();
        tree.getParameter ("limiter_enabled")->setValueNotifyingHost (on ? 1.0f : 0.0f);
        tree.getParameter ("limiter_threshold")->setValueNotifyingHost (0.25f);
        tree.getParameter ("limiter_release")->setValueNotifyingHost (0.75f);

        std::unique_ptr<CorlaEditor> editor (dynamic_cast<CorlaEditor*> (processor.createEditor()));
        const auto expected = on ? 1.0f : 0.0f;
        EXPECT_EQ (CorlaEditorTestAccess::look (*editor).limiterOn, expected);
        EXPECT_EQ (CorlaEditorTestAccess::limiterSwitch (*editor).onAmount, expected);

        auto& threshold = CorlaEditorTestAccess::thresholdFader (*editor);
        auto& release = CorlaEditorTestAccess::releaseFader (*editor);
        EXPECT_FLOAT_EQ (threshold.shownValue, (float) threshold.getValue());
        EXPECT_NEAR (threshold.getValue(), -22.5, 0.01);
        EXPECT_FLOAT_EQ (release.shownValue, (float) release.getValue());
        // The expected release is converted by the parameter's own range, so this check follows a
        // change of that range.
        EXPECT_NEAR (release.getValue(), tree.getParameterRange ("limiter_release").convertFrom0to1 (0.75f), 0.5);
    }
}

TEST (EditorWindow, DestructorClearsTheActiveFlagBeforeTheControlsLetGoOfTheLook)
{
    // While the editor's destructor detaches its look from the dials, each dial makes a new value
    // label with the default look; this probe notes whether publishing was already switched off.
    struct Probe : juce::LookAndFeel_V4
    {
        CorlaMotion* motion = nullptr;
        int labels = 0, labelsWhileActive = 0;

        juce::Label* createSliderTextBox (juce::Slider& s) override
        {
            ++labels;
            // Reads the flag at the moment the label is made, so a flag cleared too late shows up
            // as a count above zero.
            labelsWhileActive += motion->active.load() ? 1 : 0;
            return juce::LookAndFeel_V4::createSliderTextBox (s);
        }
    } probe;

    EditorRig rig (-1);
    probe.motion = &rig.motion();
    // This tick switches publishing on; if the flag were false from the start, the checks after
    // the reset would prove nothing.
    rig.editor->timerTick (juce::Time::getMillisecondCounterHiRes(), true);
    ASSERT_TRUE (rig.motion().active.load());

    // Installed just before the reset, so labels made while the editor was built are not counted.
    juce::LookAndFeel::setDefaultLookAndFeel (&probe);
    rig.editor.reset();
    // The probe lives on this stack frame, so the default has to be put back before it goes.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    EXPECT_FALSE (rig.motion().active.load());
    EXPECT_GE (probe.labels, 9);             // seven dials and two faders let go of the look
    EXPECT_EQ (probe.labelsWhileActive, 0);
}
