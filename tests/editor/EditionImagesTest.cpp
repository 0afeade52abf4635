// Which prepared images each edition holds, and where its pieces come from in the sheets.
#include "EditorRig.h"
#include "ImageCompare.h"

#include <gtest/gtest.h>

using A = CorlaEditorTestAccess;

namespace
{
    bool allValid (const std::array<juce::Image, 36>& frames)
    {
        for (auto& f : frames)
            if (! f.isValid())
                return false;
        return true;
    }

    // Not the opposite of allValid: an array with only some frames filled fails both, so a
    // half-prepared set can't pass for either answer.
    bool noneValid (const std::array<juce::Image, 36>& frames)
    {
        for (auto& f : frames)
            if (f.isValid())
                return false;
        return true;
    }

    //  edition  backdrop sprites single faderCap bodySprite reels  leds  redAndSegments card  sun
    struct Holds { int edition; bool backdrop, sprites, single, faderCap, bodySprite, reels, leds, redAndSegments, card, sun; };

    // One row per edition, with -1 for the full editor and 0 to 4 for the single sections. The
    // values follow the member order of Holds, so a new member needs a new column at the same
    // place in every row.
    const Holds holdsTable[] {
        { -1, true,  true,  false, true,  true,  true,  true,  true,  true,  true  },
        {  0, false, false, true,  false, true,  false, false, false, false, false },
        {  1, false, false, true,  false, false, true,  true,  false, false, false },
        {  2, false, false, true,  false, false, false, false, false, false, true  },
        {  3, false, false, true,  false, false, false, false, false, false, false },
        {  4, false, false, true,  false, false, false, false, false, false, false },
    };

    /** Pixel rectangle of each section's column copy in a 2172 x 724 backdrop. */
    const juce::Rectangle<int> columnCopies[] {
        { 387, 206, 243, 387 }, { 641, 206, 294, 387 }, { 947, 206, 246, 387 },
        { 1203, 206, 261, 387 }, { 1474, 206, 260, 387 },
    };
}

TEST (EditionImages, EachEditionHoldsOnlyWhatItShows)
{
    for (const auto& h : holdsTable)
    {
        SCOPED_TRACE (h.edition);
        // A new processor and editor for each row, so no image can be left over from the edition
        // before.
        EditorRig rig (h.edition);
        auto& e = *rig.editor;

        EXPECT_EQ (A::backdrop (e).isValid(), h.backdrop);
        // No test code has set a size yet, so the scaled backdrop must be ready as soon as the
        // editor has been created.
        EXPECT_EQ (A::backdropScaled (e).isValid(), h.backdrop);
        EXPECT_EQ (A::sprites (e).isValid(), h.sprites);
        EXPECT_EQ (A::singleBackdrop (e).isValid(), h.single);
        EXPECT_EQ (A::look (e).faderCap.isValid(), h.faderCap);
        EXPECT_EQ (A::sceneSprites (e)[0].isValid(), h.bodySprite);
        // Slots 1 to 4 stay empty in every edition, the full one included; only slot 0 ever holds
        // a sprite.
        for (size_t s = 1; s < 5; ++s)
            EXPECT_FALSE (A::sceneSprites (e)[s].isValid());
        EXPECT_EQ (A::reelLeft (e).isValid(), h.reels);
        EXPECT_EQ (A::reelRight (e).isValid(), h.reels);
        EXPECT_EQ (A::ledLit (e).isValid(), h.leds);
        EXPECT_EQ (A::ledUnlit (e).isValid(), h.leds);
        // One flag covers all seven images, so an edition must hold the whole group or none of it.
        // Pointers avoid copying the Image handles.
        for (auto* image : { &A::redLed (e), &A::redSegment (e), &A::segmentLit (e), &A::segmentUnlit (e),
                             &A::segmentLitScaled (e), &A::segmentUnlitScaled (e), &A::redSegmentScaled (e) })
            EXPECT_EQ (image->isValid(), h.redAndSegments);
        EXPECT_EQ (A::cardFace (e).isValid(), h.card);
        EXPECT_EQ (A::cardBack (e).isValid(), h.card);
        EXPECT_EQ (A::sunspots (e).isValid(), h.sun);
        // Chooses between two strict checks. Comparing allValid with the flag would let an edition
        // without the sun keep up to 35 frames unnoticed.
        EXPECT_TRUE (h.sun ? allValid (A::footageFrames (e)) : noneValid (A::footageFrames (e)));
        EXPECT_TRUE (h.sun ? allValid (A::paleFrames (e)) : noneValid (A::paleFrames (e)));
    }
}

TEST (EditionImages, PiecesHaveTheirSizes)
{
    EditorRig rig (-1);
    auto& e = *rig.editor;

    EXPECT_EQ (A::ledLit (e).getBounds(), juce::Rectangle<int> (0, 0, 192, 192));
    EXPECT_EQ (A::redSegment (e).getBounds(), juce::Rectangle<int> (0, 0, 192, 192));
    EXPECT_EQ (A::cardFace (e).getBounds(), juce::Rectangle<int> (0, 0, 500, 700));
    // The back has the same 5:7 shape as the face: 256 * 7 / 5 = 358.4, stored as 358.
    EXPECT_EQ (A::cardBack (e).getBounds(), juce::Rectangle<int> (0, 0, 256, 358));
    EXPECT_EQ (A::sunspots (e).getBounds(), juce::Rectangle<int> (0, 0, 110, 76));
    // Index 35 is the last of the 36 frames.
    EXPECT_EQ (A::footageFrames (e)[35].getBounds(), juce::Rectangle<int> (0, 0, 192, 192));
}

TEST (EditionImages, SpritePiecesComeFromTheirSheetRectangles)
{
    EditorRig rig (-1);
    auto& e = *rig.editor;
    const auto sheet = imageCompare::decodeFresh ("PellamorenSprites_png");
    // The rectangles below are pixel positions in a sheet of this size. With any other size they
    // would cut out different parts, so the test stops here.
    ASSERT_EQ (sheet.getBounds(), juce::Rectangle<int> (0, 0, 2172, 724));

    // Each entry pairs a prepared image with its source as x, y, width and height. The two reels
    // are not mirror images in size: the left one is 134 pixels wide, the right one 133.
    const std::pair<const juce::Image*, juce::Rectangle<int>> pieces[] {
        { &A::look (e).faderCap, { 1799, 367, 48, 47 } },
        { &A::reelLeft (e), { 654, 264, 134, 133 } },
        { &A::reelRight (e), { 793, 264, 133, 133 } },
        { &A::sceneSprites (e)[0], { 400, 247, 224, 180 } },
    };

    for (const auto& [image, rect] : pieces)
    {
        SCOPED_TRACE (rect.toString());
        // Clipping gives a view into the sheet and doesn't copy its pixels, so the comparison is
        // made against the decoded picture itself.
        EXPECT_TRUE (imageCompare::samePixels (*image, sheet.getClippedImage (rect)));
    }
}

TEST (EditionImages, SingleEditionsCopyTheirColumnOfTheBackdrop)
{
    // The full edition erases every title box; none of them but the section's own lies inside a
    // column, so its backdrop holds the same pixels as each single edition's column copy.
    EditorRig full (-1);
    // A reference into the full editor, which therefore has to stay alive for the whole loop.
    const auto& erased = A::backdrop (*full.editor);
    ASSERT_EQ (erased.getBounds(), juce::Rectangle<int> (0, 0, 2172, 724));

    // The same number serves as edition and as section index, because single editions are numbered
    // like their sections.
    for (int s = 0; s < 5; ++s)
    {
        SCOPED_TRACE (s);
        EditorRig rig (s);
        const auto& column = A::singleBackdrop (*rig.editor);
        EXPECT_TRUE (imageCompare::samePixels (column, erased.getClippedImage (columnCopies[s])));
    }
}

TEST (EditionImages, LampSheetFramesAndRedVariants)
{
    EditorRig rig (-1);
    auto& e = *rig.editor;
    // The sheet is a 2 x 2 grid of 192 pixel cells: lamps in the upper row, segments in the lower,
    // with unlit on the left and lit on the right.
    const auto sheet = imageCompare::decodeFresh ("CorlaLed_png");

    EXPECT_TRUE (imageCompare::samePixels (A::ledUnlit (e), sheet.getClippedImage ({ 0, 0, 192, 192 })));
    EXPECT_TRUE (imageCompare::samePixels (A::ledLit (e), sheet.getClippedImage ({ 192, 0, 192, 192 })));
    EXPECT_TRUE (imageCompare::samePixels (A::segmentUnlit (e), sheet.getClippedImage ({ 0, 192, 192, 192 })));
    EXPECT_TRUE (imageCompare::samePixels (A::segmentLit (e), sheet.getClippedImage ({ 192, 192, 192, 192 })));
    // The red pictures are not in the sheet. They are computed from the lit frames, so the
    // expected pixels are made by the same function.
    EXPECT_TRUE (imageCompare::samePixels (A::redLed (e), CorlaEditor::makeRedLed (A::ledLit (e))));
    EXPECT_TRUE (imageCompare::samePixels (A::redSegment (e), CorlaEditor::makeRedLed (A::segmentLit (e))));
}

TEST (EditionImages, PreparationLeavesTheCachedPicturesUntouched)
{
    {
        // Covers the full edition and a single one, since they prepare their images differently.
        // Both editors are gone before the comparison, so it sees what they leave behind.
        EditorRig full (-1);
        EditorRig body (0);
    }

    for (auto* name : { "PellamorenBackdrop_png", "CorlaPokerCard_png", "CorlaLed_png", "PellamorenSprites_png" })
    {
        SCOPED_TRACE (name);
        // JUCE images share their pixel data when copied, so drawing on a loaded picture without
        // first duplicating it would change it for every later user.
        EXPECT_TRUE (imageCompare::samePixels (CorlaEditor::loadPicture (name), imageCompare::decodeFresh (name)));
    }
}
