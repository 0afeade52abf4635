// Cost of one animation frame of the editor: one timer step with busy audio plus the repaint it
// causes, rendered in software the way a window's repaint renders it.
//
// Each frame: the motion record receives a new publication (level, band levels, a fresh scope
// ring, a moving beat) and the reduction meter a new value, all outside the timed span, as the
// audio thread would write them. The timed span is the timer step (timerTick) followed by painting
// the editor and its controls (paintEntireComponent) into a window-sized image whose clip region is
// the union of the areas the step invalidated - what the window's peer would redraw. Not timed:
// copying the image to the screen.
//
// Two scenarios, each at 1200 x 400 and 1920 x 640:
// - "busy": every section on at amount 0.6, the limiter on and reducing, busy audio; the card
//   rests, as it does for 20 of its 24.78 s cycle;
// - "flipping": the same, with the card flipping in every measured frame: the frame clock skips
//   over the card's resting spells, straight into the next flip. A skip is one long step for the
//   other animations (clamped to 0.05 s), and it brings the badge's random flashes on sooner.
//
// Run it directly; it prints figures and asserts nothing. Optional arguments pick one run and its
// length, for a profiler or for callgrind (whose instruction counts repeat on a busy machine):
//   editor_frame_bench [busy|flipping] [1200|1920] [measured frames]
#include "editor/AnimationLaws.h"
#include "editor/CorlaEditor.h"
#include "processor/Tessalorine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int warmUpFrames = 60;
    constexpr int defaultMeasuredFrames = 900;

    /** Collects what the editor invalidates; installed as its cached image. */
    class DirtyAreas : public juce::CachedComponentImage
    {
    public:
        explicit DirtyAreas (juce::RectangleList<int>& sinkIn) : sink (sinkIn) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { sink.add ({ 0, 0, 1 << 16, 1 << 16 }); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { sink.add (area); return true; }
        void releaseResources() override {}

    private:
        juce::RectangleList<int>& sink;
    };

    struct Figures { double meanMs, medianMs, p95Ms, maxMs, dirtyShare, cardShare; };

    /** The next frame's time: one frame on, or, to keep the card flipping, on into the next flip
        when the card would otherwise be resting (the card clock starts at cardStartMs). */
    double nextFrameTime (double now, double cardStartMs, bool keepFlipping)
    {
        using namespace corlaAnimation;
        const auto next = now + frameMs;

        if (! keepFlipping)
            return next;

        const auto cycle = (double) cardCycleSeconds;
        const auto phase = std::fmod ((next - cardStartMs) * 0.001, cycle);

        if (inFlipWindow ((float) phase))
            return next;

        const auto firstFlip = (double) cardFirstFlipStart;
        const auto secondFlip = firstFlip + (double) cardSecondFlipOffset;
        const auto target = phase < firstFlip ? firstFlip : (phase < secondFlip ? secondFlip : cycle + firstFlip);
        constexpr double intoTheFlipMs = 1.0;
        return next + (target - phase) * 1000.0 + intoTheFlipMs;
    }

    Figures run (int width, int height, bool cardFlipping, int measuredFrames)
    {
        Tessalorine processor (-1);
        auto& tree = processor.getParameterTree();

        // Every section on with an amount, the limiter on: every scene and the meter animate.
        for (const auto& row : corlaSections)
            tree.getParameter (row.valueId)->setValueNotifyingHost (0.6f);
        tree.getParameter ("limiter_enabled")->setValueNotifyingHost (1.0f);

        CorlaMotion motion;
        std::atomic<float> meter { 0.0f };
        juce::RectangleList<int> dirty;   // outlives the editor, which still invalidates while it closes
        CorlaEditor editor (processor, tree, meter, motion, -1);
        editor.setSize (width, height);
        editor.setVisible (true);

        editor.setCachedComponentImage (new DirtyAreas (dirty));

        juce::Image frame (juce::Image::ARGB, width, height, true);
        juce::Random random (1);
        std::uint32_t written = 0;
        double now = 1.0e6;
        const auto cardStartMs = now + frameMs;   // the card clock starts on the first step
        std::vector<double> times;
        double dirtyPixels = 0.0;
        int cardFrames = 0;   // measured frames that repaint the card
        const auto cardArea = editor.at ({ 115, 163, 185, 216 });

        for (int i = 0; i < warmUpFrames + measuredFrames; ++i)
        {
            // A publication as the audio thread makes it, about 800 samples' worth per frame.
            const auto t = i * frameMs * 0.001;
            const auto beat = std::fmod (t * 2.0, 1.0);
            for (int k = 0; k < 80; ++k)
                motion.scope[(written + (std::uint32_t) k) % CorlaMotion::scopeSize] = (float) (std::sin (0.3 * (double) (written + (std::uint32_t) k)) * (0.2 + 0.6 * random.nextFloat()));
            written += 80;
            motion.level = 0.1f + 0.3f * (float) std::exp (-beat * 6.0);
            motion.lowRms = 0.05f + 0.1f * (float) std::exp (-beat * 8.0);
            motion.midRms = 0.03f + 0.05f * random.nextFloat();
            motion.highRms = 0.01f + 0.02f * random.nextFloat();
            motion.tempoBpm = 120.0f;
            motion.beatPhase = (float) beat;
            motion.writeCount.store (written, std::memory_order_release);
            motion.sequence.fetch_add (1, std::memory_order_release);
            meter = 0.1f + 0.3f * (float) std::exp (-beat * 5.0);
            dirty.clear();
            now = nextFrameTime (now, cardStartMs, cardFlipping && i > 0);

            const auto start = juce::Time::getMillisecondCounterHiRes();
            editor.timerTick (now, true);

            if (! dirty.isEmpty())
            {
                juce::Graphics g (frame);
                g.reduceClipRegion (dirty);
                editor.paintEntireComponent (g, false);
            }
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

            if (i >= warmUpFrames)
            {
                times.push_back (elapsed);
                auto clipped = dirty;
                clipped.clipTo (editor.getLocalBounds());
                for (auto r : clipped)
                    dirtyPixels += (double) r.getWidth() * r.getHeight();
                cardFrames += dirty.intersects (cardArea) ? 1 : 0;
            }
        }

        std::sort (times.begin(), times.end());
        double sum = 0.0;
        for (auto t : times)
            sum += t;

        return { sum / (double) times.size(), times[times.size() / 2], times[times.size() * 95 / 100], times.back(),
                 dirtyPixels / ((double) times.size() * width * height), (double) cardFrames / (double) times.size() };
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String onlyScenario = argc > 1 ? argv[1] : "";
    const auto onlyWidth = argc > 2 ? juce::String (argv[2]).getIntValue() : 0;
    const auto measuredFrames = argc > 3 ? juce::jmax (1, juce::String (argv[3]).getIntValue()) : defaultMeasuredFrames;

    std::printf ("Editor frame: timer step + repaint of the invalidated areas, full edition, busy audio\n");
    std::printf ("%-9s %-11s %9s %9s %9s %9s %12s %12s %12s\n", "scenario", "size", "mean ms", "median", "p95", "max", "mean/budget",
                 "dirty share", "card frames");

    for (const auto flipping : { false, true })
    {
        for (auto [w, h] : { std::pair { 1200, 400 }, std::pair { 1920, 640 } })
        {
            if ((onlyScenario.isNotEmpty() && onlyScenario != (flipping ? "flipping" : "busy")) || (onlyWidth > 0 && onlyWidth != w))
                continue;

            const auto f = run (w, h, flipping, measuredFrames);
            std::printf ("%-9s %4dx%-6d %9.3f %9.3f %9.3f %9.3f %11.1f%% %11.1f%% %11.1f%%\n", flipping ? "flipping" : "busy", w, h,
                         f.meanMs, f.medianMs, f.p95Ms, f.maxMs, 100.0 * f.meanMs / frameMs, 100.0 * f.dirtyShare, 100.0 * f.cardShare);
        }
    }

    std::printf ("budget: %.1f ms per frame at 60 Hz\n", frameMs);
    return 0;
}
