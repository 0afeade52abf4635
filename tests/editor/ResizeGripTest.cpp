// The corner resizer that the framework adds to every edition is drawn by the face's own look:
// brass studs instead of the framework's grey lines, on both kinds of face.
#include "EditorRig.h"

#include <gtest/gtest.h>

using A = CorlaEditorTestAccess;

namespace
{
    // Looks only at the editor's direct children and returns the last corner resizer among them,
    // or null when there is none, so the caller has to check before using it.
    juce::ResizableCornerComponent* cornerOf (CorlaEditor& e)
    {
        juce::ResizableCornerComponent* found = nullptr;

        for (auto* child : e.getChildren())
            if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
                found = corner;

        return found;
    }

    // Paints the component alone onto a cleared ARGB image, in its own coordinates. Pixels it
    // leaves unpainted keep alpha 0, which the checks for clear spots rely on.
    juce::Image paintOf (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    // Red must lead green and green must lead blue, strictly, so a grey of any brightness fails
    // because its channels are equal. Half-covered edge pixels fail on alpha.
    bool isBrass (juce::Colour c)
    {
        return c.getAlpha() == 255 && c.getRed() >= 0xb0 && c.getRed() > c.getGreen() && c.getGreen() > c.getBlue();
    }
}

TEST (ResizeGrip, EveryEditionDrawsItsCornerResizerWithTheFacesLook)
{
    struct Case { int edition, width, height; };

    for (const auto& c : { Case { -1, 1200, 400 }, Case { -1, 1920, 640 }, Case { 0, 330, 440 }, Case { 3, 660, 880 } })
    {
        SCOPED_TRACE (juce::String (c.edition) + " at " + juce::String (c.width));
        EditorRig rig (c.edition);
        auto& e = *rig.editor;
        e.setSize (c.width, c.height);

        auto* corner = cornerOf (e);
        ASSERT_NE (corner, nullptr);
        EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (c.width - 18, c.height - 18, 18, 18));
        // Compares addresses: the corner must use the editor's own look object, not merely another
        // of the same type.
        EXPECT_EQ (&corner->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&A::look (e)));

        // Six studs in a triangle against the corner; the far corner stays clear.
        const auto image = paintOf (*corner);
        // Counted from the corner inwards, and cut to pixels 14, 9 and 4. Row 0 is the lowest and
        // holds three studs, row 2 only the one at (14, 4).
        const float centres[] { 14.58f, 9.54f, 4.5f };

        for (int row = 0; row < 3; ++row)
            for (int column = 0; row + column < 3; ++column)
                EXPECT_TRUE (isBrass (image.getPixelAt ((int) centres[column], (int) centres[row])))
                    << "stud " << row << "/" << column << ": " << image.getPixelAt ((int) centres[column], (int) centres[row]).toDisplayString (true);

        // The last three points are the grid places where row + column exceeds 2, so a full square
        // of nine studs would fail here.
        for (const auto clear : { juce::Point<int> (2, 2), juce::Point<int> (4, 4), juce::Point<int> (9, 4), juce::Point<int> (4, 9) })
            EXPECT_EQ (image.getPixelAt (clear.x, clear.y).getAlpha(), 0) << clear.toString();
    }
}
