#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>

/** Per-section tables of the design canvas (2048 x 683 units), indexed by section:
    0 Body, 1 Tape, 2 Sheen, 3 Attack, 4 Density. Shared by the layout, the artwork preparation,
    the timer and the painters. */
namespace corlaCanvas
{
    /** Left edge and width of each section's column. */
    inline constexpr std::array<int, 5> columnX     { 365, 605, 893, 1135, 1390 };
    inline constexpr std::array<int, 5> columnWidth { 229, 276, 231, 245, 245 };

    /** Left edge and width of each section's title box. */
    inline constexpr std::array<int, 5> titleX      { 385, 631, 913, 1155, 1410 };
    inline constexpr std::array<int, 5> titleWidth  { 188, 224, 191, 205, 205 };

    /** Centre x of each section's dial box in the full edition (may differ by a unit from the knob). */
    inline constexpr std::array<int, 5> dialCentreX { 482, 746, 1009, 1257, 1514 };

    /** Vertical extent of every column (y 195 to 559) and of every title box. */
    inline constexpr int columnTop = 195;
    inline constexpr int columnHeight = 364;
    inline constexpr int titleTop = 198;
    inline constexpr int titleHeight = 39;

    inline juce::Rectangle<int> columnRegion (size_t section)
    {
        return { columnX[section], columnTop, columnWidth[section], columnHeight };
    }

    inline juce::Rectangle<int> titleBox (size_t section)
    {
        return { titleX[section], titleTop, titleWidth[section], titleHeight };
    }

    // Fixed canvas rectangles of the full edition.
    inline constexpr int sectionDialHalfWidth = 79;
    inline const juce::Rectangle<int> inputDialBox     { 94, 446, 88, 105 };
    inline const juce::Rectangle<int> outputDialBox    { 230, 446, 88, 105 };
    inline constexpr int sectionDialTop = 402, sectionDialWidth = 158, sectionDialHeight = 151;
    inline const juce::Rectangle<int> limiterSwitchBox { 1891, 203, 60, 30 };
    inline const juce::Rectangle<int> thresholdBox     { 1674, 285, 89, 253 };
    inline const juce::Rectangle<int> releaseBox       { 1785, 285, 88, 253 };
    inline const juce::Rectangle<int> meterBox         { 1893, 253, 61, 281 };
    inline const juce::Rectangle<int> limiterPanel     { 1662, 196, 302, 362 };

    // Reduction meter: its inner area is inset by 21 % of the meter's width at each side and 7 %
    // of its height at top and bottom, and holds 14 segments counted from the bottom.
    inline constexpr float meterSideInset = 0.21f;
    inline constexpr float meterEndInset = 0.07f;
    inline constexpr int meterSegments = 14;

    // Areas the timer repaints and the painters fill.
    inline const juce::Rectangle<int> badgeBox   { 1447, 580, 136, 30 };
    inline const juce::Rectangle<int> cardArea   { 115, 163, 185, 216 };
    inline const juce::Rectangle<int> clipLedBox { 187, 543, 39, 38 };

    // Pictures drawn into fixed canvas rectangles; the layout scales them to these sizes.
    inline const juce::Rectangle<int> cardRect    { 146, 190, 125, 175 };   // the card at rest, inside cardArea
    inline const juce::Rectangle<int> badgeLedBox { 1561, 587, 16, 16 };
    inline const std::array<juce::Rectangle<int>, 2> reelRects { { { 617, 249, 125, 125 }, { 748, 249, 125, 125 } } };
    inline const std::array<juce::Rectangle<int>, 2> tapeLampRects { { { 634, 377, 36, 36 }, { 823, 377, 36, 36 } } };

    // Pieces of the sprite sheet, in canvas units.
    inline const juce::Rectangle<int> faderCapSprite  { 1696, 346, 45, 44 };
    inline const juce::Rectangle<int> reelLeftSprite  { 617, 249, 126, 125 };
    inline const juce::Rectangle<int> reelRightSprite { 748, 249, 125, 125 };

    /** Maps a canvas rectangle onto a picture that covers the whole canvas at its own pixel size. */
    inline juce::Rectangle<int> onPicture (juce::Rectangle<int> r, int pictureWidth, int pictureHeight)
    {
        const auto sx = (float) pictureWidth / 2048.0f;
        const auto sy = (float) pictureHeight / 683.0f;
        return { juce::roundToInt ((float) r.getX() * sx), juce::roundToInt ((float) r.getY() * sy),
                 juce::roundToInt ((float) r.getWidth() * sx), juce::roundToInt ((float) r.getHeight() * sy) };
    }
}
