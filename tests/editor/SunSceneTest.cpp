// The Sheen sun: which frames are laid over each other at a step of the film, which sheet they
// come from, and the sun's size, halo and sunspots.
#include "EditorRig.h"
#include "RecordingContext.h"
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

TEST (SunLayers, PaleFramesGiveWayToColouredOnesAsTheAmountRises)
{
    struct Draw { Sheet sheet; int frame; float opacity; };
    struct Case { float k; int count; Draw draws[4]; };

    // At sunFrame 28.5 with scene opacity 1: layers 32 (1), 33 (0.5), 0 (0.125).
    const Case cases[] {
        { 0.0f, 3, { { Sheet::pale, 32, 1.0f }, { Sheet::pale, 33, 0.5f }, { Sheet::pale, 0, 0.125f } } },
        { 0.5f, 6, { { Sheet::pale, 32, 1.0f }, { Sheet::coloured, 32, 0.5f }, { Sheet::pale, 33, 0.5f }, { Sheet::coloured, 33, 0.25f } } },
        { 0.999f, 3, { { Sheet::coloured, 32, 0.999f }, { Sheet::coloured, 33, 0.4995f }, { Sheet::coloured, 0, 0.124875f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.k);
        const auto plan = corlaSun::drawPlan (28.5f, 1.0f, c.k);
        ASSERT_EQ (plan.count, c.count);
        for (int i = 0; i < juce::jmin (c.count, 4); ++i)
        {
            EXPECT_EQ (plan.draws[(size_t) i].sheet, c.draws[i].sheet) << i;
            EXPECT_EQ (plan.draws[(size_t) i].frame, c.draws[i].frame) << i;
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

    std::vector<RecordingContext::ImageDraw> framesOf (const RecordingContext& c, const std::array<juce::Image, 36>& sheet)
    {
        std::vector<RecordingContext::ImageDraw> found;
        for (const auto& frame : sheet)
            for (const auto& d : c.drawsOf (frame))
                found.push_back (d);
        return found;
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
        const auto pale = framesOf (canvas->context, A::paleFrames (e));
        const auto coloured = framesOf (canvas->context, A::footageFrames (e));
        EXPECT_EQ (! pale.empty(), c.pale);
        EXPECT_EQ (! coloured.empty(), c.coloured);

        const auto sun = Rectangle<float> (c.diameter, c.diameter).withCentre (rig.area.getCentre());
        for (const auto* draws : { &pale, &coloured })
            for (const auto& d : *draws)
            {
                EXPECT_NEAR (d.bounds.getX(), sun.getX(), 0.01f);
                EXPECT_NEAR (d.bounds.getWidth(), sun.getWidth(), 0.01f);
            }

        // The current frame's pale layer shows at a^0.82 times the switch.
        if (c.pale)
        {
            EXPECT_NEAR (pale.front().opacity, std::pow (c.amount, 0.82f) * c.on, 1.0f / 255.0f);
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

    // Phase 0: spot 1 at the centre at full width, spot 2 a sliver at the right edge (cos 1.57
    // is just above 0), spot 3 hidden.
    A::spotPhase (e) = 0.0f;
    auto canvas = rig.paint (1.0f, 1.0f);
    auto spots = canvas->context.drawsOf (A::sunspots (e));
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
    spots = canvas->context.drawsOf (A::sunspots (e));
    ASSERT_EQ (spots.size(), 1u);
    EXPECT_NEAR (spots[0].bounds.getCentreY(), c.y - 0.45f * r, 0.01f);
}
