/*
 * Synthesizes the test signals sample by sample into newly created JUCE buffers, which are handed
 * back by value. The drum loop keeps one age per voice: a new grid step resets the ages of the
 * voices it hits, each sample sums the decaying voices, and then the ages move on. The sine needs
 * just the sample index, and the noise one generator per channel. No state survives a call.
 */
#include "TestSignals.h"

#include <cmath>

namespace kalustra::signals
{
    namespace
    {
        constexpr double twoPi = 6.283185307179586;

        // Pattern: 120 BPM, sixteen sixteenth-notes per bar.
        constexpr double beatsPerMinute = 120.0;
        constexpr int stepsPerBar = 16;
        constexpr int stepsPerBeat = 4;

        //                                 1 e + a 2 e + a 3 e + a 4 e + a
        constexpr bool kickSteps[stepsPerBar]  { 1,0,0,0, 0,0,0,0, 1,0,1,0, 0,0,0,0 };
        constexpr bool snareSteps[stepsPerBar] { 0,0,0,0, 1,0,0,0, 0,0,0,0, 1,0,0,1 };
        constexpr bool hatSteps[stepsPerBar]   { 1,0,1,0, 1,0,1,0, 1,0,1,0, 1,0,1,1 };

        // Kick: sine falling from 140 Hz towards 50 Hz (30 ms pitch decay), 180 ms amplitude decay.
        constexpr double kickLowHz = 50.0, kickSweepHz = 90.0, kickPitchDecay = 0.03;
        constexpr double kickLevel = 0.55, kickDecay = 0.18;

        // Snare: noise burst (70 ms decay) over a 185 Hz tone (90 ms decay).
        constexpr double snareNoiseLevel = 0.32, snareNoiseDecay = 0.07;
        constexpr double snareToneHz = 185.0, snareToneLevel = 0.22, snareToneDecay = 0.09;

        // Closed hat: first difference of white noise (a crude high-pass), 20 ms decay.
        constexpr double hatLevel = 0.09, hatDecay = 0.02;

        constexpr std::uint32_t noiseSeed = 0x5eed1234u;
    }

    juce::AudioBuffer<float> drums (double sampleRate, int channels, int numSamples)
    {
        juce::AudioBuffer<float> out (channels, numSamples);
        out.clear();

        // At 48000 Hz this is 48000 * 60 / 120 / 4 = 6000 samples. It is kept fractional, such as
        // 5512.5 at 44100 Hz, so the grid does not drift.
        const auto samplesPerStep = sampleRate * 60.0 / beatsPerMinute / stepsPerBeat;
        Lcg noise { noiseSeed };
        float previousNoise = 0.0f;

        double kickAge = -1.0, snareAge = -1.0, hatAge = -1.0; // seconds since the hit, -1 before the first
        double kickPhase = 0.0;
        // -1 differs from step 0, so the very first sample counts as a new step and fires the kick
        // and hat that open the pattern.
        long lastStep = -1;

        auto* left = out.getWritePointer (0);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto step = (long) std::floor (i / samplesPerStep);

            if (step != lastStep)
            {
                lastStep = step;
                const auto inBar = (int) (step % stepsPerBar);

                // A hit restarts its voice even while the previous one still rings. The kick's
                // phase also returns to 0, so each kick starts with the same waveform.
                if (kickSteps[inBar])  { kickAge = 0.0; kickPhase = 0.0; }
                if (snareSteps[inBar]) snareAge = 0.0;
                if (hatSteps[inBar])   hatAge = 0.0;
            }

            // Drawn for every sample, sounding or not, so the noise at a given index does not
            // depend on which voices are active.
            const auto white = noise.next();
            // Two values in -1..1 differ by at most 2; halving brings the result back into -1..1.
            const auto highNoise = 0.5f * (white - previousNoise);
            previousNoise = white;

            double sample = 0.0;

            if (kickAge >= 0.0)
            {
                const auto frequency = kickLowHz + kickSweepHz * std::exp (-kickAge / kickPitchDecay);
                // The phase is summed step by step because the frequency changes: 140 Hz at age 0,
                // about 83 Hz after 30 ms. Multiplying the current frequency by the age would give
                // another pitch curve.
                kickPhase += twoPi * frequency / sampleRate;
                sample += kickLevel * std::exp (-kickAge / kickDecay) * std::sin (kickPhase);
            }

            if (snareAge >= 0.0)
                sample += snareNoiseLevel * std::exp (-snareAge / snareNoiseDecay) * white
                        + snareToneLevel * std::exp (-snareAge / snareToneDecay) * std::sin (twoPi * snareToneHz * snareAge);

            if (hatAge >= 0.0)
                sample += hatLevel * std::exp (-hatAge / hatDecay) * highNoise;

            left[i] = (float) sample;

            const auto dt = 1.0 / sampleRate;
            // Ages advance after the sample is written, so a hit's first sample is computed at age
            // 0, with its envelope at full level.
            if (kickAge >= 0.0)  kickAge += dt;
            if (snareAge >= 0.0) snareAge += dt;
            if (hatAge >= 0.0)   hatAge += dt;
        }

        // Channel 0 is the source of the copies, so the caller must ask for at least one channel.
        for (int c = 1; c < channels; ++c)
            out.copyFrom (c, 0, out, 0, 0, numSamples);

        return out;
    }

    juce::AudioBuffer<float> sine (double sampleRate, int channels, int numSamples, double frequencyHz, float amplitude)
    {
        juce::AudioBuffer<float> out (channels, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            // The phase comes from the index, not from a running sum, so rounding errors do not
            // pile up over a long buffer.
            const auto v = amplitude * (float) std::sin (twoPi * frequencyHz * i / sampleRate);

            for (int c = 0; c < channels; ++c)
                out.setSample (c, i, v);
        }

        return out;
    }

    juce::AudioBuffer<float> noise (int channels, int numSamples, float amplitude, std::uint32_t seed)
    {
        juce::AudioBuffer<float> out (channels, numSamples);

        for (int c = 0; c < channels; ++c)
        {
            // Channel 0 uses the seed itself; with seed 10, channel 1 starts from 7929. The
            // unsigned arithmetic wraps on overflow.
            Lcg generator { seed + 7919u * (std::uint32_t) c }; // a different sequence per channel
            auto* data = out.getWritePointer (c);

            for (int i = 0; i < numSamples; ++i)
                data[i] = amplitude * generator.next();
        }

        return out;
    }
}
