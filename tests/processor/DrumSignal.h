#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>

/** A drum-like stereo test signal: kick, snare and closed hi-hat at 120 beats per minute, with sharp
    onsets and decays, peaking near 0.7. Deterministic for a given rate and length. */
namespace drumsignal
{
    struct Noise
    {
        std::uint32_t state = 0x12345678u;
        float next() noexcept // uniform in -1..1
        {
            state = state * 1664525u + 1013904223u;
            return (float) (state >> 8) * (2.0f / 16777216.0f) - 1.0f;
        }
    };

    inline juce::AudioBuffer<float> make (double sampleRate, int numSamples)
    {
        constexpr double beatsPerSecond = 2.0;          // 120 BPM
        constexpr double twoPi = 6.283185307179586;

        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        Noise noise;
        float hatPrevious = 0.0f;

        const auto eighth = (int) std::lround (sampleRate / beatsPerSecond / 2.0);

        for (int i = 0; i < numSamples; ++i)
        {
            const int step = i / eighth;            // eighth-note step
            const double t = (double) (i % eighth) / sampleRate; // time since the step began
            const int bar = step % 8;

            float left = 0.0f, right = 0.0f;

            // Kick on beats 1 and 3 and the eighth before beat 3: a falling sine with a click.
            if (bar == 0 || bar == 3 || bar == 4)
            {
                const double phase = twoPi * (48.0 * t + 92.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
                const float body = 0.62f * (float) (std::sin (phase) * std::exp (-t / 0.18));
                const float click = t < 0.002 ? 0.25f * noise.next() : 0.0f;
                left += body + click;
                right += body + click;
            }

            // Snare on beats 2 and 4: noise with a 190 Hz tone.
            const float snareNoise = noise.next();
            if (bar == 2 || bar == 6)
            {
                const float n = 0.38f * snareNoise * (float) std::exp (-t / 0.11);
                const float tone = 0.26f * (float) (std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.05));
                left += n + tone;
                right += 0.9f * n + tone;
            }

            // Closed hat on every eighth: differentiated noise, short decay, a little to the right.
            const float white = noise.next();
            const float hat = (white - hatPrevious) * 0.5f;
            hatPrevious = white;
            const float hatLevel = 0.12f * (float) std::exp (-t / 0.022);
            left += 0.75f * hatLevel * hat;
            right += hatLevel * hat;

            buffer.setSample (0, i, left);
            buffer.setSample (1, i, right);
        }

        return buffer;
    }

    /** Peak over RMS of the channels' samples from `from` on. */
    inline double crestFactor (const juce::AudioBuffer<float>& buffer, int from)
    {
        double peak = 0.0, sum = 0.0;
        std::int64_t count = 0;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = from; i < buffer.getNumSamples(); ++i)
            {
                const double v = buffer.getSample (c, i);
                peak = std::max (peak, std::abs (v));
                sum += v * v;
                ++count;
            }

        return count > 0 && sum > 0.0 ? peak / std::sqrt (sum / (double) count) : 0.0;
    }
}
