// Cost of the oversampled section chain against the floor every edition pays (the oversampler).
//
//   (a) the oversampler alone: up, a gain, down
//   (b) the Attack edition, Attack at 0.7
//   (c) the full edition, all five sections at 0.7 (limiter switch off)
//   (d) the full edition, all five sections at 0.7, limiter on at -6 dB
//
// Stereo, 512-sample host blocks, a drum-like signal, at 44.1 and 48 kHz. Each case runs the same
// seconds of audio several times, interleaved with the others; the median time counts.
// Then the crest factor of the Attack edition's output at amounts 0, 0.5 and 1.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "DrumSignal.h"
#include "processor/Tessalorine.h"

namespace
{
    constexpr int blockSize = 512;
    constexpr double secondsOfAudio = 8.0;
    constexpr int repetitions = 9;

    // Takes the value in the parameter's own units and converts it to the 0 to 1 range that
    // setValueNotifyingHost expects, so a threshold can be passed in decibels. The id must name a
    // parameter the processor has, since the pointer is used directly.
    void setPlain (Tessalorine& p, const char* id, float value)
    {
        auto* parameter = p.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    constexpr float limiterThresholdDb = -6.0f;

    // A negative edition sets every section to the same amount and applies the limiter switch. Any
    // other edition is an index into corlaSections: only that section is set, and the limiter
    // argument has no effect.
    std::unique_ptr<Tessalorine> makeProcessor (int edition, float amount, bool limiter, double sampleRate)
    {
        auto p = std::make_unique<Tessalorine> (edition);

        if (edition < 0)
        {
            for (const auto& row : corlaSections)
                setPlain (*p, row.valueId, amount);
            setPlain (*p, "limiter_enabled", limiter ? 1.0f : 0.0f);
            setPlain (*p, "limiter_threshold", limiterThresholdDb);
        }
        else
        {
            setPlain (*p, corlaSections[(size_t) edition].valueId, amount);
        }

        // Called after the parameters are set, so preparation already sees their final values. The
        // benchmarks pass no block longer than blockSize.
        p->prepareToPlay (sampleRate, blockSize);
        return p;
    }

    /** Runs `process` over the whole signal in host blocks; returns the seconds it took. */
    double timeRun (const juce::AudioBuffer<float>& signal, juce::AudioBuffer<float>& work,
                    const std::function<void (juce::AudioBuffer<float>&)>& process)
    {
        // Processing overwrites work in place, so each run starts from a new copy of the signal.
        // The copy is made before the clock starts and reuses the existing allocation.
        work.makeCopyOf (signal, true);
        const auto start = std::chrono::steady_clock::now();

        // Runs whole blocks only: 8 s at 44.1 kHz is 352800 samples, which gives 689 blocks and
        // leaves 32 samples unprocessed.
        for (int offset = 0; offset + blockSize <= work.getNumSamples(); offset += blockSize)
        {
            float* channels[] = { work.getWritePointer (0, offset), work.getWritePointer (1, offset) };
            // Refers to the samples in work without copying them, so the output lands there.
            juce::AudioBuffer<float> block (channels, 2, blockSize);
            process (block);
        }

        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    // Sorts its own copy, leaving the caller's times in order. The list must not be empty; with
    // nine runs it returns the fifth smallest.
    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    }

    void benchRate (double sampleRate)
    {
        const auto signal = drumsignal::make (sampleRate, (int) (secondsOfAudio * sampleRate));
        juce::AudioBuffer<float> work (2, signal.getNumSamples());
        juce::MidiBuffer midi;

        // The second argument is an exponent: two stages of doubling, so four times the sample
        // rate.
        juce::dsp::Oversampling<float> floor (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        floor.initProcessing (blockSize);
        floor.reset();

        auto attack = makeProcessor (editions::attack, 0.7f, false, sampleRate);
        auto fullLimited = makeProcessor (editions::full, 0.7f, true, sampleRate);
        auto fullPlain = makeProcessor (editions::full, 0.7f, false, sampleRate);

        struct Case { const char* name; std::function<void (juce::AudioBuffer<float>&)> run; std::vector<double> seconds; };
        // The lambdas hold references to locals of this function, so the cases must not outlive
        // it. Each case keeps its processor through all repetitions, and filter and envelope
        // states carry over from one run to the next.
        std::vector<Case> cases {
            { "(a) oversampler alone (up, gain, down)", [&] (juce::AudioBuffer<float>& b)
              {
                  juce::ScopedNoDenormals noDenormals;
                  juce::dsp::AudioBlock<float> block (b);
                  // The returned block refers to the oversampler's own buffer, which
                  // processSamplesDown reads back. That is how the gain reaches the output.
                  auto up = floor.processSamplesUp (block);
                  up.multiplyBy (0.9f);
                  floor.processSamplesDown (block);
              }, {} },
            { "(b) Attack edition, Attack 0.7", [&] (juce::AudioBuffer<float>& b) { attack->processBlock (b, midi); }, {} },
            { "(c) full edition, five sections 0.7", [&] (juce::AudioBuffer<float>& b) { fullPlain->processBlock (b, midi); }, {} },
            { "(d) full edition, five sections 0.7, limiter at -6 dB", [&] (juce::AudioBuffer<float>& b) { fullLimited->processBlock (b, midi); }, {} },
        };

        // Going through all cases within each round spreads a slow spell of the machine over them,
        // instead of letting it fall on one case.
        for (int r = 0; r < repetitions; ++r)
            for (auto& c : cases)
                c.seconds.push_back (timeRun (signal, work, c.run));

        // The integer division drops the same tail that timeRun skips, so 352800 samples count as
        // 352768.
        const double audioSeconds = (double) (signal.getNumSamples() / blockSize * blockSize) / sampleRate;
        // Relies on the oversampler being the first case; reordering the list would change what
        // the others are compared with.
        const double floorSeconds = median (cases[0].seconds);

        std::printf ("\n%.1f kHz, stereo, %d-sample blocks, %.0f s of drum-like audio, median of %d runs\n",
                     sampleRate / 1000.0, blockSize, secondsOfAudio, repetitions);

        for (const auto& c : cases)
        {
            // With 8 s of audio, a median of 0.04 s prints as 200 x real time and 0.50 % of a
            // core; against a floor of 0.01 s it is 4 x floor.
            const double s = median (c.seconds);
            std::printf ("  %-56s %8.1f x real time  %5.2f x floor  (%.2f %% of a core)\n",
                         c.name, audioSeconds / s, s / floorSeconds, 100.0 * s / audioSeconds);
        }
    }

    void crestFactors (double sampleRate)
    {
        const auto signal = drumsignal::make (sampleRate, (int) (6.0 * sampleRate));
        const int skip = (int) sampleRate; // the first second settles envelopes and ramps
        juce::MidiBuffer midi;

        std::printf ("\nCrest factor (peak / RMS) of the Attack edition's output, %.1f kHz drum-like signal (input %.3f)\n",
                     sampleRate / 1000.0, drumsignal::crestFactor (signal, skip));

        for (float amount : { 0.0f, 0.5f, 1.0f })
        {
            // A new processor for each amount, so no envelope or filter state carries over from
            // the previous one.
            auto p = makeProcessor (editions::attack, amount, false, sampleRate);
            juce::AudioBuffer<float> out;
            out.makeCopyOf (signal, true);

            for (int offset = 0; offset < out.getNumSamples(); offset += blockSize)
            {
                // The last block may be shorter (408 samples here, after 516 full ones). Unlike
                // the timed runs, this must reach the end, because the crest factor is measured
                // over the output and an unprocessed tail would distort it.
                const int n = std::min (blockSize, out.getNumSamples() - offset);
                float* channels[] = { out.getWritePointer (0, offset), out.getWritePointer (1, offset) };
                juce::AudioBuffer<float> block (channels, 2, n);
                p->processBlock (block, midi);
            }

            std::printf ("  amount %.1f: crest factor %.3f\n", (double) amount, drumsignal::crestFactor (out, skip));
        }
    }
}

int main()
{
    // Keeps JUCE's message manager alive until main returns, so it outlives the processors created
    // in the calls below.
    juce::ScopedJuceInitialiser_GUI juce;

    for (double rate : { 44100.0, 48000.0 })
        benchRate (rate);

    crestFactors (44100.0);
    return 0;
}
