// Editor tests that need a real window on an X display (run under xvfb-run): the visibility flag
// the timer writes, pictures rendered by the snapshot tool after simulated playback, and the
// tool's choice of the card's moment.
#include "editor/EditorRig.h"
#include "EditorSnapshot.h"

#include <gtest/gtest.h>

using A = CorlaEditorTestAccess;

namespace
{
    /** Mean absolute deviation from the mean colour: 0 for a blank picture. */
    double colourSpread (const juce::Image& image)
    {
        const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
        double mean[3] {}, spread = 0.0;
        const auto n = (double) image.getWidth() * image.getHeight();

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = d.getPixelColour (x, y);
                mean[0] += c.getRed() / n; mean[1] += c.getGreen() / n; mean[2] += c.getBlue() / n;
            }

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = d.getPixelColour (x, y);
                spread += (std::abs (c.getRed() - mean[0]) + std::abs (c.getGreen() - mean[1]) + std::abs (c.getBlue() - mean[2])) / n;
            }

        return spread;
    }

    double imageCompareLuma (juce::Colour c) { return 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue(); }

    struct SizeCase { int edition; int requestWidth, requestHeight; int width, height; };

    const SizeCase sizeCases[] {
        { -1, 0, 0, 1200, 400 },       // opening size
        { -1, 5000, 5000, 1920, 640 }, // constrained to the largest size
        { -1, 100, 100, 820, 273 },    // ... and to the smallest
        { -1, 1500, 500, 1500, 500 },
        { 0, 0, 0, 330, 440 },
        { 1, 2000, 2000, 660, 880 },
        { 2, 10, 10, 240, 320 },
        { 3, 0, 0, 330, 440 },
        { 4, 480, 640, 480, 640 },
    };
}

TEST (DesktopEditor, ActiveFlagFollowsVisibility)
{
    ASSERT_TRUE (kalustraSnapshot::canOpenWindows()) << "needs an X display (xvfb-run -a)";

    EditorRig rig (-1);
    auto& editor = *rig.editor;

    A::timerCallback (editor);
    EXPECT_FALSE (rig.motion().active.load());     // not on the desktop yet

    editor.addToDesktop (0);
    editor.setVisible (true);
    A::timerCallback (editor);
    EXPECT_TRUE (rig.motion().active.load());

    editor.setVisible (false);
    const auto levelBefore = A::level (editor);
    rig.motion().level = 0.5f;
    rig.motion().sequence.fetch_add (1);
    A::timerCallback (editor);
    EXPECT_FALSE (rig.motion().active.load());
    EXPECT_EQ (A::level (editor), levelBefore);     // hidden ticks move nothing

    editor.setVisible (true);
    A::timerCallback (editor);
    EXPECT_TRUE (rig.motion().active.load());

    editor.removeFromDesktop();
    rig.editor.reset();
    EXPECT_FALSE (rig.motion().active.load());
}

TEST (DesktopEditor, SnapshotsHaveTheConstrainedSizesAndAreNotBlank)
{
    ASSERT_TRUE (kalustraSnapshot::canOpenWindows()) << "needs an X display (xvfb-run -a)";

    for (const auto& c : sizeCases)
    {
        SCOPED_TRACE (juce::String (c.edition) + " " + juce::String (c.requestWidth) + "x" + juce::String (c.requestHeight));
        kalustraSnapshot::Options options;
        options.edition = c.edition;
        options.width = c.requestWidth;
        options.height = c.requestHeight;
        options.seconds = 0.5;

        const auto result = kalustraSnapshot::render (options);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        EXPECT_EQ (result.image.getWidth(), c.width);
        EXPECT_EQ (result.image.getHeight(), c.height);
        EXPECT_TRUE (result.wasShowing);
        EXPECT_EQ (result.ticks, 30);
        EXPECT_GT (colourSpread (result.image), 10.0);
    }
}

TEST (DesktopEditor, PlaybackPublishesMotionWhileTheEditorShows)
{
    ASSERT_TRUE (kalustraSnapshot::canOpenWindows()) << "needs an X display (xvfb-run -a)";

    kalustraSnapshot::Options options;
    options.edition = -1;
    options.seconds = 1.0;
    options.parameters = { { "punch", 0.7f }, { "limiter_enabled", 1.0f } };

    const auto result = kalustraSnapshot::render (options);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    EXPECT_TRUE (result.wasShowing);
    EXPECT_GT (result.publications, 60u);   // more than one publication per animation step
}

TEST (SnapshotTool, CardPhaseOptionShowsTheCardAtThatPhase)
{
    // The clock's one skip puts the card clock at the asked phase on the last step; without a
    // phase there is no skip.
    EXPECT_EQ (kalustraSnapshot::cardClockSkipMs (-1.0, 60), 0.0);
    EXPECT_NEAR (kalustraSnapshot::cardClockSkipMs (22.0, 31), 1000.0 * (22.0 - 0.5), 1e-6);
    EXPECT_NEAR (kalustraSnapshot::cardClockSkipMs (0.25, 31), 1000.0 * (0.25 - 0.5 + (double) 24.78f), 1e-3);

    struct ParseCase { const char* value; bool ok; };
    const ParseCase parseCases[] { { "20.3", true }, { "0", true }, { "24.78", false }, { "-1", false }, { "soon", false } };
    for (const auto& c : parseCases)
    {
        kalustraSnapshot::Options options;
        juce::File output;
        juce::String error;
        const auto ok = kalustraSnapshot::parseArguments ({ "--card-phase", c.value, "--output", "x.png" }, options, output, error);
        EXPECT_EQ (ok, c.ok) << c.value << ": " << error;
    }

    ASSERT_TRUE (kalustraSnapshot::canOpenWindows()) << "needs an X display (xvfb-run -a)";

    // A point of the card rectangle (86, 111, 73, 102) at 1200 x 400 that is dark red in the
    // back's field, between its rows of marks, and pale paper on the face.
    const juce::Point<int> probe (86 + juce::roundToInt (0.223f * 73.0f), 111 + juce::roundToInt (0.3f * 102.0f));
    struct Case { double phase; bool back; };
    const Case cases[] { { 10.0, false }, { 22.0, true }, { 24.0, true }, { 0.5, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.phase);
        kalustraSnapshot::Options options;
        options.edition = -1;
        options.seconds = 0.5;
        options.cardPhase = c.phase;

        const auto result = kalustraSnapshot::render (options);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        const auto luma = imageCompareLuma (result.image.getPixelAt (probe.x, probe.y));
        if (c.back)
            EXPECT_LT (luma, 90.0);
        else
            EXPECT_GT (luma, 180.0);
    }
}
