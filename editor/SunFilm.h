#pragma once

#include "SunLayers.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace corlaSun
{
    /** The sun film at the size the scene draws it.

        Each frame of a sheet is scaled smoothly to the sun's side the first time it is shown at
        that side, and the frames of a moment are mixed by their weights (frameMix) into one
        picture per sheet, and the two sheets laid into one, so that a paint draws one picture of
        about its own size. The
        sunspot mask is kept at the spots' size in the same way. A new side drops every frame
        scaled for the old one. */
    class Film
    {
    public:
        using Frames = std::array<juce::Image, frameCount>;

        /** The film of one sheet for the given mix, side x side pixels. The reference stays valid
            until the next call. */
        const juce::Image& mixed (const Frames& frames, Sheet sheet, const FrameMix& mix, int side);

        /** What the sheet plan draws of the film, as one picture to draw at the given opacity:
            the one sheet's film when only one is drawn, or else the coloured film at its opacity
            laid over the pale one at its opacity (then drawn at full opacity), which is what
            drawing the two one after the other gives. The reference stays valid until the next
            call. */
        struct Picture
        {
            const juce::Image& image;
            float opacity;
        };

        Picture sheets (const Frames& pale, const Frames& coloured, const FrameMix& mix, int side, const SheetPlan& plan);

        /** The sunspot mask at width x height pixels. */
        const juce::Image& spotMask (const juce::Image& mask, int width, int height);

    private:
        struct SheetFilm
        {
            Frames scaled;          // frames at the current side, made when first needed
            juce::Image mixture;    // the last mix of more than one frame
            FrameMix mixtureOf;
        };

        const juce::Image& frameAt (const Frames& frames, SheetFilm& film, int frame);

        int side = 0;
        std::array<SheetFilm, 2> films;
        juce::Image bothSheets;
        juce::Image spots;
    };
}
