// The Sheen sun: which frames are laid over each other at a step of the film, which sheet they
// come from, and the sun's size, halo and sunspots.
#include "EditorRig.h"
#include "RecordingContext.h"
#include "ImageCompare.h"
#include "editor/PictureScaling.h"
#include "editor/SunLayers.h"

#include <gtest/gtest.h>

#include <cmath>

using A = CorlaEditorTestAccess;
using juce::Rectangle;
using corlaSun::Sheet;

TEST (SunLayers, FramesLaidOverEachOtherAtAStep)
{
    struct Layer { int frame; float opacity; };   // opacity as a share of the scene opacity
    struct Case { float sunFrame; int count; Layer layers[3]; };

    const Case cases[] {
        { 0.0f, 2, { { 4, 1.0f }, { 5, 0.0f } } },
        { 12.25f, 2, { { 16, 1.0f }, { 17, 0.25f } } },
        { 28.0f, 2, { { 32, 1.0f }, { 33, 0.0f } } },                  // no wrap layer yet
        { 28.5f, 3, { { 32, 1.0f }, { 33, 0.5f }, { 0, 0.125f } } },
        { 30.9f, 3, { { 34, 1.0f }, { 35, 0.9f }, { 2, 0.725f } } },
        { 31.6f, 2, { { 35, 1.0f }, { 3, 0.9f } } },                    // no next frame after 35
    };

    for (const auto opacity : { 1.0f, 0.4f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.sunFrame) + " at " + juce::String (opacity));
            const auto plan = corlaSun::layerPlan (c.sunFrame, opacity);
            ASSERT_EQ (plan.count, c.count);
            for (int i = 0; i < c.count; ++i)
            {
                EXPECT_EQ (plan.layers[(size_t) i].frame, c.layers[i].frame) << i;
                EXPECT_NEAR (plan.layers[(size_t) i].opacity, c.layers[i].opacity * opacity, 1e-5f) << i;
            }
        }
    }
}

TEST (SunLayers, LayersAtFullStrengthMixTheirFramesByWeight)
{
    // The layers laid over each other at full strength: each one covers its share of what lies
    // below, so the weights add up to 1 and the film is a true cross-fade of its frames.
    struct Weight { int frame; float weight; };
    struct Case { float sunFrame; int count; Weight frames[3]; };

    const Case cases[] {
        { 0.0f, 1, { { 4, 1.0f } } },                                          // a whole frame is that frame alone
        { 12.25f, 2, { { 16, 0.75f }, { 17, 0.25f } } },
        { 28.0f, 1, { { 32, 1.0f } } },
        { 28.5f, 3, { { 32, 0.4375f }, { 33, 0.4375f }, { 0, 0.125f } } },
        { 30.9f, 3, { { 34, 0.0275f }, { 35, 0.2475f }, { 2, 0.725f } } },
        { 31.6f, 2, { { 35, 0.1f }, { 3, 0.9f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sunFrame);
        const auto mix = corlaSun::frameMix (c.sunFrame);
        ASSERT_EQ (mix.count, c.count);
        auto total = 0.0f;
        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_EQ (mix.frames[(size_t) i].frame, c.frames[i].frame) << i;
            EXPECT_NEAR (mix.frames[(size_t) i].weight, c.frames[i].weight, 1e-5f) << i;
            total += mix.frames[(size_t) i].weight;
        }
        EXPECT_NEAR (total, 1.0f, 1e-6f);
    }
}

TEST (SunLayers, PaleFilmGivesWayToTheColouredOneAsTheAmountRises)
{
    struct Draw { Sheet sheet; float opacity; };
    struct Case { float k; int count; Draw draws[2]; };

    // At scene opacity 0.8.
    const Case cases[] {
        { 0.0f, 1, { { Sheet::pale, 0.8f } } },
        { 0.5f, 2, { { Sheet::pale, 0.8f }, { Sheet::coloured, 0.4f } } },
        { 0.999f, 1, { { Sheet::coloured, 0.7992f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.k);
        const auto plan = corlaSun::sheetPlan (0.8f, c.k);
        ASSERT_EQ (plan.count, c.count);
        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_EQ (plan.draws[(size_t) i].sheet, c.draws[i].sheet) << i;
            EXPECT_NEAR (plan.draws[(size_t) i].opacity, c.draws[i].opacity, 1e-5f) << i;
        }
    }
}

namespace
{
    struct SunRig
    {
        SunRig()
        {
            A::sunFrame (editor()) = 12.0f;
            A::sunRotation (editor()) = 0.0f;
            A::spotPhase (editor()) = 0.0f;
            A::highGlow (editor()) = 0.0f;
        }

        CorlaEditor& editor() { return *rig.editor; }

        std::unique_ptr<RecordedCanvas> paint (float amount, float on)
        {
            auto canvas = std::make_unique<RecordedCanvas> (400, 300);
            A::paintSun (editor(), canvas->g, area, amount, on);
            return canvas;
        }

        EditorRig rig { 2 };
        const Rectangle<float> area { 20, 30, 300, 200 };
    };

    /** The film of a sheet the painter drew for a sun of this diameter, as the editor keeps it. */
    const juce::Image& filmOf (CorlaEditor& e, Sheet sheet, float diameter)
    {
        return A::sunFilm (e).mixed (sheet == Sheet::pale ? A::paleFrames (e) : A::footageFrames (e), sheet,
                                     corlaSun::frameMix (A::sunFrame (e)), juce::roundToInt (diameter));
    }

    /** Mean luminance (0..255) of the pixels within radius of a centre. */
    double meanLuminance (const juce::Image& image, juce::Point<float> centre, float radius)
    {
        double sum = 0.0;
        int n = 0;
        for (int y = (int) (centre.y - radius); y <= (int) (centre.y + radius); ++y)
            for (int x = (int) (centre.x - radius); x <= (int) (centre.x + radius); ++x)
                if (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre) < radius)
                {
                    const auto c = image.getPixelAt (x, y);
                    sum += 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue();
                    ++n;
                }
        return sum / n;
    }
}

TEST (SunScene, SizeAndSheetFollowTheAmount)
{
    struct Case { float amount; float on; float diameter; bool pale, coloured; };
    const Case cases[] {
        { 1.0f, 1.0f, 0.88f * 200.0f, false, true },
        { 0.1f, 1.0f, (0.22f + 0.66f * 0.028f) * 200.0f, true, true },
        { 0.5f, 0.5f, (0.22f + 0.66f * 0.5f) * 200.0f, true, true },
    };

    SunRig rig;
    auto& e = rig.editor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        const auto canvas = rig.paint (c.amount, c.on);
        const auto r = 0.425f * c.diameter;
        const auto& mask = A::sunFilm (e).spotMask (A::sunspots (e), juce::roundToInt (0.45f * r), juce::roundToInt (0.30f * r));

        // The film is drawn turned (rendered over the whole pixels of the sun square) as one
        // picture; then two sunspots in front.
        const auto sun = Rectangle<float> (c.diameter, c.diameter).withCentre (rig.area.getCentre());
        std::vector<RecordingContext::ImageDraw> films;
        for (const auto& d : canvas->context.drawsWithin (sun.getSmallestIntegerContainer()))
            if (d.image.get() != mask.getPixelData())
                films.push_back (d);
        ASSERT_EQ (films.size(), 1u);
        EXPECT_EQ (canvas->context.drawsOf (mask).size(), 2u);
        EXPECT_EQ (canvas->context.images.size(), 3u);

        // At a whole frame (12) each sheet's film is that frame (16) alone, at the sun's size.
        const auto side = juce::roundToInt (c.diameter);
        for (const auto sheet : { Sheet::pale, Sheet::coloured })
        {
            const auto& frames = sheet == Sheet::pale ? A::paleFrames (e) : A::footageFrames (e);
            EXPECT_TRUE (imageCompare::samePixels (filmOf (e, sheet, c.diameter), corlaPictures::scaled (frames[16], side, side)));
        }

        // The pale film shows at a^0.82 times the switch, the coloured one over it at that times k:
        // drawn as the one sheet at its opacity, or as both laid into one picture that shows
        // what drawing them one after the other shows.
        const auto O = std::pow (c.amount, 0.82f) * c.on;
        const auto k = c.amount * c.amount * (3.0f - 2.0f * c.amount);
        if (! c.pale)
            EXPECT_NEAR (films.front().opacity, O * k, 1.0f / 255.0f);
        else if (! c.coloured)
            EXPECT_NEAR (films.front().opacity, O, 1.0f / 255.0f);
        else
        {
            EXPECT_EQ (films.front().opacity, 1.0f);
            const auto pale = filmOf (e, Sheet::pale, c.diameter).createCopy();
            const auto coloured = filmOf (e, Sheet::coloured, c.diameter).createCopy();
            const auto both = A::sunFilm (e).sheets (A::paleFrames (e), A::footageFrames (e), corlaSun::frameMix (A::sunFrame (e)),
                                                     side, corlaSun::sheetPlan (O, k)).image.createCopy();

            juce::Image oneByOne (juce::Image::ARGB, side, side, true), together (juce::Image::ARGB, side, side, true);
            {
                juce::Graphics g (oneByOne);
                g.fillAll (juce::Colours::black);
                g.setOpacity (O);
                g.drawImageAt (pale, 0, 0);
                g.setOpacity (O * k);
                g.drawImageAt (coloured, 0, 0);
            }
            {
                juce::Graphics g (together);
                g.fillAll (juce::Colours::black);
                g.drawImageAt (both, 0, 0);
            }

            auto worst = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                {
                    const auto a = oneByOne.getPixelAt (x, y), b = together.getPixelAt (x, y);
                    for (const auto d : { a.getRed() - b.getRed(), a.getGreen() - b.getGreen(), a.getBlue() - b.getBlue() })
                        worst = juce::jmax (worst, std::abs (d));
                }
            EXPECT_LE (worst, 2);
        }

        EXPECT_EQ (canvas->context.saves, canvas->context.restores);
    }
}

TEST (SunScene, HaloIsACircleAroundTheSun)
{
    SunRig rig;
    auto& e = rig.editor();
    A::highGlow (e) = 1.0f;

    // a = 1: k = 1, D = 0.88 h, G = 1, m = D (0.08 + 0.14), halo colour red-orange.
    const auto canvas = rig.paint (1.0f, 1.0f);
    ASSERT_FALSE (canvas->context.fills.empty());
    const auto& halo = canvas->context.fills.front();
    ASSERT_TRUE (halo.fill.isGradient());

    const auto D = 0.88f * 200.0f;
    const auto m = D * 0.22f;
    EXPECT_NEAR (halo.bounds.getWidth(), D + 2.0f * m, 0.01f);
    EXPECT_NEAR (halo.bounds.getHeight(), D + 2.0f * m, 0.01f);
    EXPECT_NEAR (halo.bounds.getCentreX(), rig.area.getCentreX(), 0.01f);

    const auto& gradient = *halo.fill.gradient;
    EXPECT_TRUE (gradient.isRadial);
    EXPECT_NEAR (gradient.point2.x - gradient.point1.x, 0.5f * D + m, 0.01f);
    EXPECT_EQ (gradient.getColour (0).withAlpha ((juce::uint8) 255), juce::Colour (0xffff3614));
    EXPECT_NEAR (gradient.getColour (0).getFloatAlpha(), 0.77f, 1.0f / 255.0f);
}

TEST (SunScene, SpotsCrossOnlyTheFrontOfTheDisc)
{
    SunRig rig;
    auto& e = rig.editor();
    const auto D = 0.88f * 200.0f;
    const auto r = 0.425f * D;
    const auto c = rig.area.getCentre();

    // The mask is drawn from a copy at the full spot's size (0.45 r x 0.30 r).
    const auto mask = [&] { return A::sunFilm (e).spotMask (A::sunspots (e), juce::roundToInt (0.45f * r), juce::roundToInt (0.30f * r)); };

    // Phase 0: spot 1 at the centre at full width, spot 2 a sliver at the right edge (cos 1.57
    // is just above 0), spot 3 hidden.
    A::spotPhase (e) = 0.0f;
    auto canvas = rig.paint (1.0f, 1.0f);
    auto spots = canvas->context.drawsOf (mask());
    ASSERT_EQ (spots.size(), 2u);
    EXPECT_NEAR (spots[0].bounds.getCentreX(), c.x, 0.01f);
    EXPECT_NEAR (spots[0].bounds.getCentreY(), c.y + 0.23f * r, 0.01f);
    EXPECT_NEAR (spots[0].bounds.getWidth(), 0.45f * r, 0.01f);
    EXPECT_NEAR (spots[0].bounds.getHeight(), 0.30f * r, 0.01f);
    EXPECT_NEAR (spots[1].bounds.getCentreX(), c.x + 0.86f * r, 0.01f);
    EXPECT_LT (spots[1].bounds.getWidth(), 0.001f * r);
    EXPECT_NEAR (spots[0].opacity, 0.9f, 1.0f / 255.0f);

    // The spots are cut to the disc of radius 0.425 D.
    ASSERT_EQ (canvas->context.pathClips.size(), 1u);
    EXPECT_NEAR (canvas->context.pathClips[0].getWidth(), 2.0f * r, 0.01f);

    // Half a turn on, spot 3 faces the front and spot 1 is behind.
    A::spotPhase (e) = juce::MathConstants<float>::pi;
    canvas = rig.paint (1.0f, 1.0f);
    spots = canvas->context.drawsOf (mask());
    ASSERT_EQ (spots.size(), 1u);
    EXPECT_NEAR (spots[0].bounds.getCentreY(), c.y - 0.45f * r, 0.01f);
}

TEST (SunScene, TheDiscKeepsItsBrightnessAcrossFrameSteps)
{
    // The disc's mean luminance over a black ground, sampled every tenth of a frame step across two
    // steps, and across the last steps of the loop and its wrap back to the start: the film
    // cross-fades, so the disc does not brighten within a step and fall back at the next.
    struct Stretch { float from, to; };
    const Stretch stretches[] { { 10.0f, 12.0f }, { 27.5f, 31.95f }, { 0.0f, 0.5f } };

    SunRig rig;
    auto& e = rig.editor();
    const auto centre = rig.area.getCentre();

    for (const auto amount : { 0.1f, 0.5f, 1.0f })
    {
        const auto k = amount * amount * (3.0f - 2.0f * amount);
        const auto radius = 0.4f * (0.22f + 0.66f * k) * rig.area.getHeight();
        double lowest = 1.0e9, highest = 0.0;

        for (const auto& stretch : stretches)
            for (auto f = stretch.from; f <= stretch.to + 1.0e-4f; f += 0.1f)
            {
                A::sunFrame (e) = juce::jmin (f, 31.95f);
                RecordedCanvas canvas (400, 300);
                canvas.g.fillAll (juce::Colours::black);
                A::paintSun (e, canvas.g, rig.area, amount, 1.0f);
                const auto luminance = meanLuminance (canvas.image, centre, radius);
                lowest = juce::jmin (lowest, luminance);
                highest = juce::jmax (highest, luminance);
            }

        SCOPED_TRACE (amount);
        EXPECT_GT (lowest, 10.0);
        EXPECT_LT ((highest - lowest) / lowest, 0.05) << lowest << " .. " << highest;
    }
}
