// The single-section face: where the column, its frame, the title and the texts land at the
// sizes that matter, and how a switched-off section looks.
#include "EditorRig.h"
#include "RecordingContext.h"

#include <gtest/gtest.h>

using A = CorlaEditorTestAccess;
using R = juce::Rectangle<int>;
using juce::Rectangle;

namespace
{
    constexpr float alphaStep = 1.0f / 255.0f;

    /** Vertical centre of a line of text drawn with the panel font, from its glyphs' baselines. */
    float lineCentre (const std::vector<RecordingContext::Glyph>& glyphs)
    {
        const auto& g = glyphs.front();
        const auto font = CorlaEditor::panelFont (g.fontHeight);
        return g.baseline.y - font.getAscent() + 0.5f * font.getHeight();
    }

    std::unique_ptr<RecordedCanvas> paintFace (CorlaEditor& e)
    {
        auto canvas = std::make_unique<RecordedCanvas> (e);
        e.paint (canvas->g);
        return canvas;
    }
}

TEST (SingleFace, ColumnAndTitleAtTheSizesThatMatter)
{
    struct Case { int edition; int width, height; R column; int titleShift; };
    const Case cases[] {
        { 0, 330, 440, { 70, 62, 191, 304 }, 1 },
        { 1, 330, 440, { 50, 62, 230, 304 }, 1 },
        { 2, 330, 440, { 69, 62, 193, 304 }, 1 },
        { 3, 330, 440, { 63, 62, 204, 304 }, 1 },
        { 4, 330, 440, { 63, 62, 204, 304 }, 1 },
        { 0, 240, 320, { 51, 45, 139, 221 }, 1 },     // the smallest window
        { 3, 660, 880, { 126, 123, 409, 607 }, 2 },   // the largest
    };
    const R titleBoxes[] { { 385, 198, 188, 39 }, { 631, 198, 224, 39 }, { 913, 198, 191, 39 }, { 1155, 198, 205, 39 }, { 1410, 198, 205, 39 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.edition) + " at " + juce::String (c.width));
        EditorRig rig (c.edition);
        auto& e = *rig.editor;
        e.setSize (c.width, c.height);
        const auto canvas = paintFace (e);

        const auto column = canvas->context.drawsOf (A::sized (e).column);
        ASSERT_EQ (column.size(), 1u);
        EXPECT_EQ (column[0].bounds, c.column.toFloat());

        // The title sits in its box moved down by 0.3 % of the width.
        const auto box = e.at (titleBoxes[c.edition]).translated (0, c.titleShift).toFloat();
        const auto title = recorded::glyphsIn (*&canvas->context, box);
        ASSERT_EQ ((int) title.size(), juce::String (CorlaEditor::labels[(size_t) c.edition + 2]).length());
        EXPECT_NEAR (title.front().fontHeight, 0.072f * (float) c.width, 1e-3f);
        EXPECT_NEAR (lineCentre (title), box.getCentreY(), 0.5f);
    }

    // The figures of the default size for the title boxes after the shift.
    EditorRig rig (0);
    EXPECT_EQ (rig.editor->at (titleBoxes[0]).translated (0, 1), R (87, 65, 157, 33));
}

TEST (SingleFace, PanelFrameAndTextsAt330x440)
{
    EditorRig rig (0);
    auto& e = *rig.editor;
    const auto canvas = paintFace (e);
    const auto& rec = canvas->context;
    const auto K = Rectangle<float> (70, 62, 191, 304);

    // Dark ground, the paper panel inset 2.4 % of the width, its border 1.3 % further in.
    EXPECT_EQ (canvas->pixel (2, 2), juce::Colour (0xff22190f));
    const auto panel = Rectangle<float> (330, 440).reduced (0.024f * 330.0f);
    ASSERT_TRUE (rec.fills.size() > 1 && rec.fills[1].fill.isGradient());
    EXPECT_EQ (rec.fills[1].bounds, panel);
    const auto border = recorded::fillsOfColour (rec, 0xff966a40);
    ASSERT_EQ (border.size(), 1u);
    EXPECT_NEAR (border[0].bounds.getX(), panel.getX() + 0.013f * 330.0f - 0.5f * 0.003f * 330.0f, 0.05f);

    // The column's frame, 1.4 % of the width around it, and its base right under the picture.
    const auto frame = recorded::fillsOfColour (rec, 0xff8e623b);
    ASSERT_EQ (frame.size(), 1u);
    const auto grown = K.expanded (0.014f * 330.0f);
    EXPECT_NEAR (frame[0].bounds.getX(), grown.getX(), 1e-3f);
    EXPECT_NEAR (frame[0].bounds.getWidth(), grown.getWidth(), 1e-3f);
    EXPECT_NEAR (frame[0].bounds.getHeight(), grown.getHeight(), 1e-3f);
    const auto base = recorded::fillsOfColour (rec, 0xff39291d);
    ASSERT_EQ (base.size(), 1u);
    EXPECT_EQ (base[0].bounds, K);

    // Maker line, brand and hint in their boxes (0, 28, 330, 20), (0, 386, 330, 14), (0, 403, 330, 13).
    struct Text { Rectangle<float> box; int glyphs; juce::Colour colour; float font; };
    const Text texts[] {
        { { 0, 28, 330, 20 }, 13, juce::Colour (0xff392515), 0.045f * 330.0f },
        { { 0, 386, 330, 14 }, 7, juce::Colour (0xff553818), 0.044f * 330.0f },
        { { 0, 403, 330, 13 }, 26, juce::Colour (0xff553818), 0.032f * 330.0f },
    };

    for (const auto& t : texts)
    {
        SCOPED_TRACE (t.box.toString());
        // (a baseline may sit a fraction of a pixel below a box that is lower than its font)
        const auto glyphs = recorded::glyphsIn (rec, t.box.withHeight (t.box.getHeight() + 1.0f));
        ASSERT_EQ ((int) glyphs.size(), t.glyphs);
        for (const auto& g : glyphs)
        {
            EXPECT_EQ (g.colour, t.colour);
            EXPECT_NEAR (g.fontHeight, t.font, 1e-3f);
        }
        const auto font = t.glyphs == 26 ? juce::Font (t.font) : CorlaEditor::panelFont (t.font);
        EXPECT_NEAR (glyphs.front().baseline.y - font.getAscent() + 0.5f * font.getHeight(), t.box.getCentreY(), 0.5f);
    }

    EXPECT_EQ (rec.saves, rec.restores);
}

TEST (SingleFace, SwitchedOffSectionDimsTheColumnAndGreysItsTitle)
{
    struct Case { float on; float dim; juce::Colour title; bool off; };
    const Case cases[] {
        { 1.0f, 0.0f, juce::Colour (0xfff9e6c6), false },
        { 0.0f, 0.8f, juce::Colour (0xffa7a29a), true },
        { 0.5f, 0.4f, juce::Colour (0xffa7a29a).interpolatedWith (juce::Colour (0xfff9e6c6), 0.5f), true },
    };

    EditorRig rig (3);
    auto& e = *rig.editor;
    auto& dial = A::dials (e)[5];
    const auto K = Rectangle<float> (63, 62, 204, 304);
    const juce::Point<int> probe (165, 340);   // in the column, below the scene and the title

    dial.switchShown = 1.0f;
    const auto lit = paintFace (e);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.on);
        dial.switchShown = c.on;
        const auto canvas = paintFace (e);
        const auto& rec = canvas->context;

        const auto dims = recorded::fillsOfColour (rec, 0xff454545);
        if (c.dim == 0.0f)
        {
            EXPECT_TRUE (dims.empty());
        }
        else
        {
            ASSERT_EQ (dims.size(), 1u);
            EXPECT_EQ (dims[0].bounds, K);
            EXPECT_NEAR (dims[0].fill.colour.getFloatAlpha(), c.dim, alphaStep);
            EXPECT_LE (recorded::channelDistance (canvas->pixel (probe.x, probe.y),
                                                  recorded::over (lit->pixel (probe.x, probe.y), juce::Colour (0xff454545), c.dim)), 2);
        }

        const auto title = recorded::glyphsIn (rec, { 80, 72, 171, 33 });
        ASSERT_EQ (title.size(), 6u);
        for (const auto& g : title)
            EXPECT_EQ (g.colour, c.title);

        // "OFF" lies over the scene while the switch is not fully on.
        size_t off = 0;
        for (const auto& g : rec.glyphs)
            if (g.colour.withAlpha ((juce::uint8) 255) == juce::Colour (0xffa9a9a9))
                ++off;
        EXPECT_EQ (off, c.off ? 3u : 0u);
    }
}

TEST (SingleFace, SceneIsPaintedOnlyWhenTheRepaintReachesIt)
{
    EditorRig rig (0);
    auto& e = *rig.editor;

    {
        RecordedCanvas canvas (e);
        canvas.g.reduceClipRegion (R (0, 28, 330, 20));   // the maker line only
        canvas.context.clearRecord();
        e.paint (canvas.g);
        EXPECT_FALSE (canvas.context.clippedTo (A::sceneAreas (e)[0]));   // the scene painter never ran
        EXPECT_FALSE (canvas.context.glyphs.empty());
    }

    {
        RecordedCanvas canvas (e);
        canvas.g.reduceClipRegion (A::sceneAreas (e)[0].withSizeKeepingCentre (4, A::sceneAreas (e)[0].getHeight()));
        canvas.context.clearRecord();
        e.paint (canvas.g);
        EXPECT_TRUE (canvas.context.clippedTo (A::sceneAreas (e)[0]));
        EXPECT_TRUE (canvas.context.drewInside (A::sceneAreas (e)[0]));   // the Body sprite
    }
}
