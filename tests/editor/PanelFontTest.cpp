#include <gtest/gtest.h>

#include "editor/CorlaEditor.h"

// The panel font must come from a real bold face: a family the framework cannot find gives a
// placeholder whose ascent is the whole height and whose glyphs come from a plain fallback.
TEST (PanelFont, IsAnInstalledBoldFaceWithArialsRole)
{
    const auto name = CorlaEditor::panelTypefaceName();
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (name, true)) << name;

    const auto font = CorlaEditor::panelFont (100.0f);
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHeight(), 100.0f);
    EXPECT_LT (font.getAscent(), 95.0f);
    EXPECT_GT (font.getDescent(), 5.0f);

    // A bold face sets "ATTACK" wider than the same family's regular face does.
    const auto regular = juce::Font (name, 100.0f, juce::Font::plain);
    EXPECT_GT (font.getStringWidthFloat ("ATTACK"), 1.03f * regular.getStringWidthFloat ("ATTACK"));
}
