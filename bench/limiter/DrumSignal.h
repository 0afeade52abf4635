/*
 * Synthesises each hit from sines, seeded noise and decaying exponentials, so the same arguments
 * give the same frames. makeDrumLoop walks a grid of sixteenth notes and adds the hits into
 * separate left and right sums, where long tails overlap later hits. Once the mix is complete, it
 * scales both channels to the requested peak and interleaves them as floats.
 */
#pragma once

// A deterministic, loud stereo drum loop for the limiter benchmark: kick, snare, hats and toms
// at 126 BPM, mixed hot so that the limiter keeps working.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench
{

class NoiseSource
{
public:
    explicit NoiseSource (std::uint32_t seed) : state (seed) {}

    float next()   // uniform in [-1, 1)
    {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence depends on the seed alone. Read
        // as signed and divided by 2^31, a state of 0x40000000 gives 0.5.
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (static_cast<std::int32_t> (state)) * (1.0f / 2147483648.0f);
    }

private:
    std::uint32_t state;
};

/** Interleaved stereo frames; peakLevel is the largest magnitude of the mix (above 1 for a hot mix). */
inline std::vector<float> makeDrumLoop (double rate, std::size_t frames, float peakLevel)
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double bpm = 126.0;
    const double stepSeconds = 60.0 / bpm / 4.0;   // sixteenth notes
    // Rounded down to whole frames: at 48 kHz, 5714.28 becomes 5714, so the steps stay evenly
    // spaced.
    const auto stepFrames = static_cast<std::size_t> (stepSeconds * rate);

    // One bar of sixteen steps: 'k' kick, 's' snare, 'h' closed hat, 'o' open hat, 't' tom.
    const char* const bars[] = {
        "k-h-s-hkk-h-s-ho",
        "k-h-s-hkk-hks-ho",
        "k-h-s-h-k-hks-hh",
        "k-h-s-hkk-h-sttt",
    };

    std::vector<double> left (frames, 0.0), right (frames, 0.0);
    NoiseSource noise (12345u);

    auto addHit = [&] (char kind, std::size_t start, float velocity)
    {
        const double length = kind == 'k' ? 0.45 : kind == 's' ? 0.3 : kind == 'o' ? 0.35 : kind == 't' ? 0.4 : 0.06;
        // Needs start below frames, or the unsigned subtraction wraps; the step loop's condition
        // ensures it. A hit near the end is cut at the last frame.
        const auto count = std::min (frames - start, static_cast<std::size_t> (length * rate));
        double phase = 0.0, hpState = 0.0, lastNoise = 0.0;

        for (std::size_t i = 0; i < count; ++i)
        {
            const double t = static_cast<double> (i) / rate;
            // Drawn for toms too, from the one shared generator, so adding or lengthening a hit
            // changes the noise of the hits after it.
            const double n = noise.next();
            const double highPassed = n - lastNoise;   // crude high-pass for the metal
            lastNoise = n;
            hpState = 0.6 * hpState + 0.4 * n;         // crude low-pass for the snare body
            double l = 0.0, r = 0.0;

            switch (kind)
            {
                case 'k':
                {
                    // Falls from 155 Hz towards 45 Hz, passing about 85 Hz after 36 ms.
                    // Accumulating the phase keeps the sine continuous while f changes.
                    const double f = 45.0 + 110.0 * std::exp (-t * 28.0);
                    phase += twoPi * f / rate;
                    const double v = std::sin (phase) * std::exp (-t * 7.0) + 0.3 * n * std::exp (-t * 300.0);
                    l = r = v * 1.3;
                    break;
                }
                case 's':
                {
                    phase += twoPi * 190.0 / rate;
                    const double body = 0.5 * std::sin (phase) * std::exp (-t * 25.0);
                    const double rattle = hpState * std::exp (-t * 14.0);
                    l = body + rattle;
                    r = body + 0.8 * rattle + 0.2 * highPassed * std::exp (-t * 20.0);
                    break;
                }
                case 't':
                {
                    phase += twoPi * (110.0 + 30.0 * std::exp (-t * 10.0)) / rate;
                    const double v = std::sin (phase) * std::exp (-t * 9.0);
                    l = 0.9 * v;
                    r = 0.5 * v;
                    break;
                }
                default:
                {
                    const double decay = kind == 'o' ? 9.0 : 60.0;
                    const double v = 0.35 * highPassed * std::exp (-t * decay);
                    l = 0.4 * v;
                    r = 0.9 * v;
                    break;
                }
            }

            left[start + i] += velocity * l;
            right[start + i] += velocity * r;
        }
    };

    for (std::size_t step = 0; step * stepFrames < frames; ++step)
    {
        const char* bar = bars[(step / 16) % 4];
        const char kind = bar[step % 16];
        // Beats get full velocity. The rest follow the running step, not the place in the bar, so
        // accents shift between bars: step 2 gets 0.9, step 18 gets 0.8.
        const float velocity = step % 4 == 0 ? 1.0f : 0.8f + 0.05f * static_cast<float> (step % 3);

        if (kind != '-')
            addHit (kind, step * stepFrames, velocity);

        if (kind != 'h' && kind != 'o' && step % 2 == 1)
            addHit ('h', step * stepFrames, 0.6f);   // hats run through the whole loop
    }

    double largest = 0.0;

    for (std::size_t i = 0; i < frames; ++i)
        largest = std::max ({ largest, std::fabs (left[i]), std::fabs (right[i]) });

    // One factor for both channels keeps their balance: a mix peaking at 2.5 with peakLevel 2 is
    // scaled by 0.8.
    const double scale = peakLevel / largest;
    std::vector<float> interleaved (2 * frames);

    for (std::size_t i = 0; i < frames; ++i)
    {
        interleaved[2 * i] = static_cast<float> (left[i] * scale);
        interleaved[2 * i + 1] = static_cast<float> (right[i] * scale);
    }

    return interleaved;
}

} // namespace bench
