// The full edition's limiter switch as an engineer uses it, switching the limiter in and out while
// listening: the level moves over the switch's fade, never from one millisecond to the next.
//
// The level is measured as the RMS of consecutive 1 ms windows of one channel, relative to the same
// windows of a run with the limiter off all along, so the drums' own rise and fall cancel out. A
// switch may move that relative level from one window to the next by a quarter of the whole change
// it makes (0.6 dB where a quarter is less), plus what the limiter alone moves it by: a 25 ms
// linear fade moves it by about a twenty-fifth of the whole change per window, a switch without a
// fade by all of it in one.
//
// Switched off, the engine runs on as in a run held limited all along: that run gives, window by
// window, the whole change (its level against the unlimited run's) and the limiter's own moves.
// Switched on, the engine starts afresh with empty envelopes and takes far longer than the fade
// to reach the held run's level; the whole change is where the switched run stands once the fade
// is over, and the limiter's own moves are the held run's or, while the fresh engine sits at its
// ceiling, as large as the input's level moves.

#include "HostFixture.h"
#include "TestSignals.h"

#include <cmath>
#include <iostream>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int window = 48;                   // 1 ms; a whole period of the 1 kHz sine
    constexpr int blockSize = 10 * window;       // host blocks start on window boundaries
    constexpr int switchBlock = 101;             // the switch reaches the plug-in at 1.01 s,
                                                 // 10 ms into the kick on the third beat
    constexpr int switchSample = switchBlock * blockSize;
    constexpr int renderLength = switchSample + (int) (0.55 * rate);

    constexpr int windowsBefore = 5;             // windows looked at before the switch ...
    constexpr int windowsAfter = 60;             // ... and after it: the 25 ms fade and well beyond
    constexpr int settledStart = switchSample + (int) (0.05 * rate);   // after the switch, settled
    constexpr int settledLength = (int) (0.5 * rate);

    constexpr double smallestAllowance = 0.6;    // dB, where a quarter of the whole change is less
    constexpr int switchWindow = windowsBefore;  // the first window after the switch

    void setLimiter (juce::AudioPluginInstance& plugin, bool on)
    {
        setPlain (plugin, "limiter_enabled", on ? "on" : "off");
    }

    struct Signal
    {
        const char* name;
        juce::AudioBuffer<float> audio;
    };

    /** One run: the limiter's switch from the start, and the blocks before which it is flipped. */
    struct Switching
    {
        bool onAtStart;
        std::vector<int> flipBlocks;
    };

    /** Channel 0 of `signal` through the plug-in at +12 dB input and the given threshold. Each run
        starts from a limiter that has not run (switched off for one block before the preparation),
        so every run's engine starts afresh at its first limited block. */
    std::vector<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& signal,
                               const juce::String& threshold, const Switching& switching)
    {
        setLimiter (plugin, false);
        plugin.prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        kalustra::host::processInBlocks (plugin, silence, blockSize);

        setPlain (plugin, "in", "12");
        setPlain (plugin, "limiter_threshold", threshold);
        setLimiter (plugin, switching.onAtStart);
        plugin.prepareToPlay (rate, blockSize);

        auto audio = signal;
        bool on = switching.onAtStart;
        processWithChanges (plugin, audio, blockSize, [&] (int block)
        {
            for (const int flip : switching.flipBlocks)
                if (block == flip)
                    setLimiter (plugin, on = ! on);
        });
        plugin.releaseResources();

        return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
    }

    double rmsDecibels (const std::vector<float>& x, int start, int length)
    {
        double sum = 0.0;
        for (int i = start; i < start + length; ++i)
            sum += (double) x[(size_t) i] * (double) x[(size_t) i];
        return 10.0 * std::log10 (std::max (sum / length, 1.0e-20));
    }

    /** Level of `x` relative to `reference` in each 1 ms window around the switch. */
    std::vector<double> relativeLevels (const std::vector<float>& x, const std::vector<float>& reference)
    {
        std::vector<double> levels;
        for (int k = -windowsBefore; k < windowsAfter; ++k)
        {
            const int start = switchSample + k * window;
            levels.push_back (rmsDecibels (x, start, window) - rmsDecibels (reference, start, window));
        }
        return levels;
    }

    /** Level of `x` against `held` over the half second after the switch has settled. */
    double settledDifference (const std::vector<float>& x, const std::vector<float>& held)
    {
        return rmsDecibels (x, settledStart, settledLength) - rmsDecibels (held, settledStart, settledLength);
    }

    struct Moves
    {
        double largest = 0.0;         // the largest window-to-window move, in dB
        double largestExcess = -1e9;  // the largest excess of a move over its allowance (at most 0 passes)
    };

    /** Level of `x` in each 1 ms window around the switch. */
    std::vector<double> levelsOf (const std::vector<float>& x)
    {
        std::vector<double> levels;
        for (int k = -windowsBefore; k < windowsAfter; ++k)
            levels.push_back (rmsDecibels (x, switchSample + k * window, window));
        return levels;
    }

    /** How far a switch may move the level from window k - 1 to window k. */
    struct Allowance
    {
        std::vector<double> wholeChange; // per window, in dB
        std::vector<double> ownMove;     // per window, in dB

        double at (size_t k) const { return std::max (0.25 * wholeChange[k], smallestAllowance) + ownMove[k]; }
    };

    /** The allowance for a switch off: the held limited run's change and moves. */
    Allowance switchingOff (const std::vector<double>& limitedLevels)
    {
        Allowance a { std::vector<double> (limitedLevels.size()), std::vector<double> (limitedLevels.size()) };
        for (size_t k = 1; k < limitedLevels.size(); ++k)
        {
            a.wholeChange[k] = std::max (std::abs (limitedLevels[k]), std::abs (limitedLevels[k - 1]));
            a.ownMove[k] = std::abs (limitedLevels[k] - limitedLevels[k - 1]);
        }
        return a;
    }

    /** The allowance for a switch on that starts the engine afresh; `switchedLevels` are the
        switched run's relative levels, which after the fade are the fresh engine's own. */
    Allowance switchingOn (const std::vector<double>& limitedLevels, const std::vector<double>& inputLevels,
                           const std::vector<double>& switchedLevels)
    {
        constexpr size_t afterFade = (size_t) (switchWindow + 30);
        double settled = 0.0;
        for (size_t k = afterFade; k < afterFade + 10; ++k)
            settled += std::abs (switchedLevels[k]) / 10.0;

        auto a = switchingOff (limitedLevels);
        for (size_t k = 1; k < a.wholeChange.size(); ++k)
        {
            a.wholeChange[k] = settled;
            a.ownMove[k] = std::max (a.ownMove[k], std::abs (inputLevels[k] - inputLevels[k - 1]));
        }
        return a;
    }

    /** Window-to-window moves of `levels` against the allowance. */
    Moves movesOf (const std::vector<double>& levels, const Allowance& allowance)
    {
        Moves m;
        for (size_t k = 1; k < levels.size(); ++k)
        {
            const double move = std::abs (levels[k] - levels[k - 1]);
            m.largest = std::max (m.largest, move);
            m.largestExcess = std::max (m.largestExcess, move - allowance.at (k));
        }
        return m;
    }
}

// Both switches, and a switch back one block (10 ms) into the fade, at four thresholds on a 1 kHz
// sine at 0.5 and on drums, all at +12 dB input.
TEST (HostLimiterSwitch, TheLevelMovesOverTheFadeAndASwitchBackTurnsAroundWithoutAStep)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, fullEdition(), rate, blockSize);

    Signal signals[] {
        { "sine", kalustra::signals::sine (rate, 2, renderLength, 1000.0, 0.5f) },
        { "drums", kalustra::signals::drums (rate, 2, renderLength) },
    };

    for (const auto& signal : signals)
    {
        const auto unlimited = render (*plugin, signal.audio, "0", { false, {} });
        const auto inputLevels = levelsOf (unlimited);

        for (const char* threshold : { "0", "-6", "-12", "-24" })
        {
            const auto limited = render (*plugin, signal.audio, threshold, { true, {} });
            const auto limitedLevels = relativeLevels (limited, unlimited);

            for (const bool switchOff : { true, false })
            {
                const juce::String name = juce::String (signal.name) + ", threshold " + threshold + " dB, "
                                        + (switchOff ? "switched off" : "switched on");
                SCOPED_TRACE (name.toStdString());
                const auto& held = switchOff ? limited : unlimited;

                const auto switched = render (*plugin, signal.audio, threshold, { switchOff, { switchBlock } });
                const auto switchedLevels = relativeLevels (switched, unlimited);
                const auto allowance = switchOff ? switchingOff (limitedLevels)
                                                 : switchingOn (limitedLevels, inputLevels, switchedLevels);
                const double changeAtSwitch = allowance.wholeChange[(size_t) switchWindow];
                const auto once = movesOf (switchedLevels, allowance);

                // Switched back 10 ms into the fade: the level turns where it is, and ends where it
                // started (limited again, the engine having run on, or unlimited again).
                const auto back = render (*plugin, signal.audio, threshold, { switchOff, { switchBlock, switchBlock + 1 } });
                const auto turned = movesOf (relativeLevels (back, unlimited), allowance);

                std::cout << "[ figures  ] " << name << ": whole change at the switch " << changeAtSwitch
                          << " dB; largest 1 ms move " << once.largest << " dB (" << once.largestExcess
                          << " dB over its allowance), switched back " << turned.largest << " dB ("
                          << turned.largestExcess << " dB over)\n";

                EXPECT_GT (changeAtSwitch, 1.0) << "the switch changes the level";
                EXPECT_LE (once.largestExcess, 0.0) << "largest 1 ms move " << once.largest << " dB";
                EXPECT_LE (turned.largestExcess, 0.0) << "largest 1 ms move " << turned.largest << " dB after switching back";
                EXPECT_NEAR (settledDifference (back, held), 0.0, 0.01);

                if (switchOff)
                {
                    EXPECT_NEAR (settledDifference (switched, unlimited), 0.0, 0.01);
                }
            }
        }
    }
}
