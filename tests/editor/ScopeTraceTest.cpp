// The Attack trace's stroke outline against the framework's own round-jointed stroke.
#include "editor/ScopeTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // Spreads n points evenly from x = 6 over the given width, around the middle line y = 60 of
    // the test image, with positive samples going up. Needs at least two points, since the spacing
    // divides by n - 1.
    std::vector<juce::Point<float>> wave (int n, float width, float height, std::function<float (int)> sample)
    {
        std::vector<juce::Point<float>> points;
        for (int i = 0; i < n; ++i)
            points.push_back ({ 6.0f + width * (float) i / (float) (n - 1), 60.0f - height * sample (i) });
        return points;
    }

    // White on a transparent image makes each pixel's alpha the share of it that the shape covers,
    // which is what the comparison reads.
    juce::Image painted (std::function<void (juce::Graphics&)> paint)
    {
        juce::Image image (juce::Image::ARGB, 240, 120, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        paint (g);
        return image;
    }
}

TEST (ScopeTrace, OutlineCoversWhatTheFrameworksRoundJointedStrokeCovers)
{
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random random (3);
    std::vector<float> noise (256);
    for (auto& v : noise)
        v = random.nextFloat() * 2.0f - 1.0f;

    struct Case { const char* name; std::vector<juce::Point<float>> points; bool hairpin = false; };
    // Each shape strains the outline differently: dense points with tiny segments, sharp turns,
    // repeated points that give segments of no length, and a trace that doubles back almost onto
    // itself.
    const Case cases[] {
        { "noisy sine, 2 points per pixel", wave (256, 125.0f, 40.0f, [&] (int i) { return (float) std::sin (0.3 * i) * (0.2f + 0.6f * std::abs (noise[(size_t) i])); }) },
        { "noise", wave (256, 220.0f, 45.0f, [&] (int i) { return noise[(size_t) i]; }) },
        { "zigzag", wave (12, 200.0f, 40.0f, [] (int i) { return (i & 1) != 0 ? 1.0f : -1.0f; }) },
        { "flat with repeats", { { 10, 60 }, { 10, 60 }, { 50, 60 }, { 90, 60 }, { 90, 60 }, { 200, 60 } } },
        { "hairpin", { { 20, 40 }, { 120, 40 }, { 20, 44 }, { 120, 80 } }, true },
    };

    for (const auto& c : cases)
        for (const auto width : { 4.3f, 1.15f })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (width));
            juce::Path trace;
            trace.startNewSubPath (c.points.front());
            for (size_t i = 1; i < c.points.size(); ++i)
                trace.lineTo (c.points[i]);

            // Round joints but butt ends, so an outline that rounded off the trace's two ends
            // would show up as extra coverage.
            const auto framework = painted ([&] (juce::Graphics& g)
                                            { g.strokePath (trace, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt)); });
            const auto ours = painted ([&] (juce::Graphics& g)
                                       { g.fillPath (corlaScope::strokeOutline (c.points.data(), (int) c.points.size(), width, 0.02f)); });

            // Ours never covers less than the framework's stroke beyond the arcs' tolerance. It
            // covers more only at the odd pixel of a hairpin turn, where the framework's outline
            // winds back over itself and leaves part of the stroke unfilled.
            auto less = 0, more = 0, covered = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 240; ++x)
                {
                    const auto a = (int) framework.getPixelAt (x, y).getAlpha();
                    const auto b = (int) ours.getPixelAt (x, y).getAlpha();
                    // The two directions are judged differently: missing coverage by its single
                    // worst pixel, extra coverage by the number of pixels that exceed the
                    // framework's by more than 12 of 255.
                    less = juce::jmax (less, a - b);
                    more += b - a > 12 ? 1 : 0;
                    covered += a > 0 ? 1 : 0;
                }

            // Guards against an empty reference picture, with which the check for missing coverage
            // would pass whatever was drawn.
            EXPECT_GT (covered, 100);
            EXPECT_LE (less, 12);
            // Allows extra coverage on 2 % of the touched pixels, 20 of 1000 for instance, but
            // never fewer than two pixels for short or thin traces.
            if (! c.hairpin)
                EXPECT_LE (more, juce::jmax (2, covered / 50)) << covered;
        }
}
