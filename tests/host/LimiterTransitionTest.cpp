// The full edition's limiter while a session changes it: switched off in the same block as lower
// gains (automation, a recalled preset or a loaded state), and a threshold or release that moves
// while the audio runs (a fader drag or its automation).

#include "HostFixture.h"
#include "TestSignals.h"

#include <cmath>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** Input and output gain, limiter switch and threshold, in the parameters' own units. */
    struct GainsAndLimiter
    {
        const char* in;
        const char* out;
        bool limiter;
        const char* threshold;
    };

    void apply (juce::AudioPluginInstance& plugin, const GainsAndLimiter& s)
    {
        setPlain (plugin, "in", s.in);
        setPlain (plugin, "out", s.out);
        setPlain (plugin, "limiter_enabled", s.limiter ? "on" : "off");
        setPlain (plugin, "limiter_threshold", s.threshold);
    }

    juce::String describe (const GainsAndLimiter& s)
    {
        return juce::String ("in ") + s.in + " dB, out " + s.out + " dB, limiter "
             + (s.limiter ? juce::String ("on at ") + s.threshold + " dB" : juce::String ("off"));
    }

    /** Drums through the prepared plug-in; before block `changeBlock` (if any) `change` runs. */
    juce::AudioBuffer<float> renderDrums (juce::AudioPluginInstance& plugin, double seconds, int changeBlock,
                                          const std::function<void()>& change)
    {
        kalustra::host::prepare (plugin, rate, blockSize);
        auto audio = kalustra::signals::drums (rate, 2, (int) (seconds * rate));
        processWithChanges (plugin, audio, blockSize, [&] (int block)
        {
            if (block == changeBlock)
                change();
        });
        plugin.releaseResources();
        return audio;
    }

    // The change lands one block before the downbeat of the second bar, so a kick arrives while
    // the gains ramp.
    constexpr double renderSeconds = 3.0;
    constexpr int changeBlock = (int) (2.0 * rate) / blockSize - 1;
    constexpr int changeSample = changeBlock * blockSize;
    constexpr int transitionLength = (int) (0.25 * rate);  // the 25 ms ramps and well beyond
    constexpr int settled = (int) (0.5 * rate);             // where the steady peaks are measured

    /** Peaks of a run that holds `before`, a run that holds `after`, and the largest peak of a
        run that changes from one to the other, during the change. */
    struct TransitionPeaks
    {
        float before, after, transition;
    };

    TransitionPeaks measureTransition (juce::AudioPluginInstance& plugin, const std::function<void()>& setBefore,
                                       const std::function<void()>& setAfter)
    {
        const int length = (int) (renderSeconds * rate);

        setBefore();
        const auto held = renderDrums (plugin, renderSeconds, -1, [] {});
        setAfter();
        const auto heldAfter = renderDrums (plugin, renderSeconds, -1, [] {});
        setBefore();
        const auto changed = renderDrums (plugin, renderSeconds, changeBlock, setAfter);

        return { peakOf (held, settled, length - settled), peakOf (heldAfter, settled, length - settled),
                 peakOf (changed, changeSample, transitionLength) };
    }

    void expectNoBurst (const TransitionPeaks& p)
    {
        const auto allowed = std::max (p.before, p.after) * juce::Decibels::decibelsToGain (1.0f);
        EXPECT_LE (p.transition, allowed) << "steady peaks " << p.before << " before and " << p.after
                                          << " after; the change peaked at " << p.transition;
    }

    /** Share of the samples from `start` for `length` that sit at the run's peak magnitude: the
        flat tops a clipping ceiling leaves. */
    double flatTopShare (const juce::AudioBuffer<float>& audio, int start, int length)
    {
        const auto peak = audio.getMagnitude (0, audio.getNumSamples());
        int atPeak = 0;

        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = start; i < start + length; ++i)
                atPeak += std::abs (audio.getSample (c, i)) == peak ? 1 : 0;

        return (double) atPeak / (double) (length * audio.getNumChannels());
    }
}

TEST (HostLimiterTransition, SwitchingOffWithLowerGainsInOneBlockMakesNoBurst)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, fullEdition(), rate, blockSize);

    const struct { GainsAndLimiter before, after; } cases[] {
        { { "24", "24", true, "0" },   { "0", "0", false, "0" } },
        { { "12", "12", true, "0" },   { "0", "0", false, "0" } },
        { { "6",  "6",  true, "0" },   { "0", "0", false, "0" } },
        { { "12", "0",  true, "-12" }, { "0", "0", false, "-12" } },
        { { "24", "-6", true, "-3" },  { "-6", "0", false, "-3" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((describe (c.before) + " -> " + describe (c.after)).toStdString());
        expectNoBurst (measureTransition (*plugin, [&] { apply (*plugin, c.before); }, [&] { apply (*plugin, c.after); }));
    }
}

TEST (HostLimiterTransition, LoadingANormalStateOverAnAllMaximumOneMakesNoBurst)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, fullEdition(), rate, blockSize);

    // Every parameter at the top of its range (gains +24 dB, every amount 1, every switch on, the
    // limiter on at 0 dB with the slowest release), and the defaults (limiter off).
    for (auto* parameter : kalustra::host::automatableParameters (*plugin))
        kalustra::host::setNormalised (*parameter, 1.0f);
    const auto allMaximum = kalustra::host::saveState (*plugin);

    for (auto* parameter : kalustra::host::automatableParameters (*plugin))
        kalustra::host::setNormalised (*parameter, parameter->getDefaultValue());
    const auto normal = kalustra::host::saveState (*plugin);

    const auto load = [&] (const juce::MemoryBlock& state)
    {
        return [&plugin, &state] { plugin->setStateInformation (state.getData(), (int) state.getSize()); };
    };

    expectNoBurst (measureTransition (*plugin, load (allMaximum), load (normal)));
}

// Drums at +12 dB input into the limiter: held at either end of a threshold move, and moved.
// A move must limit no worse than the worse of its two ends.
TEST (HostLimiterTransition, AMovingThresholdLimitsLikeAHeldOne)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, fullEdition(), rate, blockSize);

    constexpr double seconds = 5.0;
    constexpr int moveStart = (int) (0.5 * rate) / blockSize;   // the move starts after half a second ...
    constexpr int moveBlocks = (int) (4.0 * rate) / blockSize;  // ... and lasts four
    const int measureStart = moveStart * blockSize;
    const int measureLength = moveBlocks * blockSize;

    const auto thresholdText = [] (double decibels) { return juce::String (decibels, 2); };

    struct Move
    {
        const char* name;
        double from, to;                 // the ends, in dB
        std::function<double (int)> at;  // threshold in dB at block k of the move
    };

    const Move moves[] {
        { "a four-second drag from -12 to -15 dB", -12.0, -15.0,
          [] (int k) { return -12.0 - 3.0 * (double) k / (double) (moveBlocks - 1); } },
        { "-21 dB moving by 0.01 dB every other block", -21.0, -21.01,
          [] (int k) { return (k / 2) % 2 == 0 ? -21.0 : -21.01; } },
    };

    for (const auto& move : moves)
    {
        SCOPED_TRACE (move.name);

        const auto run = [&] (const std::function<double (int)>& thresholdAt)
        {
            setPlain (*plugin, "in", "12");
            setPlain (*plugin, "limiter_enabled", "on");
            setPlain (*plugin, "limiter_threshold", thresholdText (thresholdAt (0)));
            kalustra::host::prepare (*plugin, rate, blockSize);

            auto audio = kalustra::signals::drums (rate, 2, (int) (seconds * rate));
            processWithChanges (*plugin, audio, blockSize, [&] (int block)
            {
                const int k = block - moveStart;
                if (k >= 0 && k < moveBlocks)
                    setPlain (*plugin, "limiter_threshold", thresholdText (thresholdAt (k)));
            });
            plugin->releaseResources();
            return flatTopShare (audio, measureStart, measureLength);
        };

        const double heldFrom = run ([&] (int) { return move.from; });
        const double heldTo = run ([&] (int) { return move.to; });
        const double moving = run (move.at);

        EXPECT_LE (moving, std::max (heldFrom, heldTo) + 0.02)
            << "flat-topped: " << 100.0 * heldFrom << " % held at " << move.from << " dB, " << 100.0 * heldTo
            << " % held at " << move.to << " dB, " << 100.0 * moving << " % moving";
    }
}

// The release is the engine's other control that moved with a restart; a release ride must not
// open the limiter either.
TEST (HostLimiterTransition, AMovingReleaseLimitsLikeAHeldOne)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, fullEdition(), rate, blockSize);

    constexpr double seconds = 3.0;
    const int measureStart = (int) (0.5 * rate);
    const int measureLength = (int) ((seconds - 0.5) * rate);

    const auto run = [&] (const std::function<int (int)>& releaseAt)
    {
        setPlain (*plugin, "in", "12");
        setPlain (*plugin, "limiter_enabled", "on");
        setPlain (*plugin, "limiter_threshold", "-12");
        setPlain (*plugin, "limiter_release", juce::String (releaseAt (0)));
        kalustra::host::prepare (*plugin, rate, blockSize);

        auto audio = kalustra::signals::drums (rate, 2, (int) (seconds * rate));
        processWithChanges (*plugin, audio, blockSize, [&] (int block)
        {
            setPlain (*plugin, "limiter_release", juce::String (releaseAt (block)));
        });
        plugin->releaseResources();
        return flatTopShare (audio, measureStart, measureLength);
    };

    const double heldFast = run ([] (int) { return 20; });
    const double heldSlow = run ([] (int) { return 40; });
    const double moving = run ([] (int block) { return 20 + (block / 2) % 21; });

    EXPECT_LE (moving, std::max (heldFast, heldSlow) + 0.02)
        << "flat-topped: " << 100.0 * heldFast << " % at release 20, " << 100.0 * heldSlow
        << " % at release 40, " << 100.0 * moving << " % moving between them";
}
