/*
 * Mixes a small filtered noise into interleaved samples, the same value for each channel of a
 * frame. Preparation designs a biquad for the rate and restarts the filter memory and noise
 * source; its buffer length then caps the block size, so it must come first. Each block draws one
 * random value per frame, filters and limits the buffer in place, then adds it to the scaled
 * samples. Filter memory and generator carry over between blocks, so splitting a stream
 * differently gives the same output.
 */
#include "limiter/FilteredDither.h"

#include "limiter/Extended.h"
#include "limiter/SupportedRates.h"

#include <cmath>
#include <stdexcept>

namespace brennvark
{

namespace
{
    constexpr double pi = 3.141592653589793;

    // Peaking equaliser (audio-filter cookbook): centre, bandwidth in octaves, and the peak
    // amplitude factor A = 10^(-24 / 40), a cut of about 48 dB at the centre.
    constexpr double centreHz = 3000.0;
    constexpr double bandwidthOctaves = 3.0;
    constexpr double peakAmplitude = 0.06309573444801954;

    // The filtered noise is scaled so that |u| > 1 happens rarely, then limited to one step of
    // 2^-16.
    constexpr double noiseGain = 1.549079418182373;
    constexpr float ditherStep = 1.0f / 65536.0f;

    // Samples are scaled by 1 - 2^-16 to leave room for the dither.
    constexpr Extended headroomScale = 0.9999847412109375;
}

void FilteredDither::prepare (double rate, std::size_t maximumFrames)
{
    requireSupportedRate (rate);

    // Allocated into a local before members are written, so a failed allocation leaves the
    // previous setup intact.
    std::vector<float> newNoise (maximumFrames, 0.0f);

    const Extended r = static_cast<float> (rate);
    const Extended w0 = (Extended (centreHz) / (Extended (0.5) * r)) * Extended (pi);
    const Extended s = std::sin (w0);
    const Extended alpha = s * std::sinh ((((Extended (0.5) * std::log (Extended (2))) * w0) / s) * Extended (bandwidthOctaves));

    const double p = static_cast<double> (alpha * Extended (peakAmplitude));
    const Extended q = alpha / Extended (peakAmplitude);
    const Extended a0 = Extended (1) + q;

    filter.b0 = static_cast<float> (Extended (1.0 + p) / a0);
    filter.b2 = static_cast<float> (Extended (1.0 - p) / a0);
    filter.b1 = static_cast<float> ((Extended (-2) * std::cos (w0)) / a0);
    // Both middle terms of a peaking biquad are -2 cos(w0) / a0, so one value serves both.
    filter.a1 = filter.b1;
    filter.a2 = static_cast<float> ((Extended (1) - q) / a0);

    x1 = x2 = y1 = y2 = 0.0f;
    random.reset();
    noise = std::move (newNoise);
}

void FilteredDither::process (float* samples, std::size_t frames, std::uint32_t channels)
{
    if (channels != 1 && channels != 2)
        throw std::invalid_argument ("channels");

    if (frames == 0)
        return;

    if (samples == nullptr)
        throw std::invalid_argument ("null audio");

    if (frames > noise.size())
        throw std::length_error ("dither block exceeds prepared capacity");

    float* const values = noise.data();

    for (std::size_t k = 0; k < frames; ++k)
        values[k] = random.next();

    const Extended b0 = filter.b0, b1 = filter.b1, b2 = filter.b2, a1 = filter.a1, a2 = filter.a2;

    for (std::size_t k = 0; k < frames; ++k)
    {
        const float x = values[k];
        // The sum is rounded to float before it feeds back through y1 and y2; regrouping the terms
        // could change the low bits.
        const auto y = static_cast<float> ((b2 * x2 + b0 * x) + b1 * x1 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;

        const Extended u = Extended (y) * Extended (noiseGain);

        // For example, u = 0.5 gives 2^-17, while u = 3 is held at 2^-16.
        if (u > 1)
            values[k] = ditherStep;
        else if (u < -1)
            values[k] = -ditherStep;
        else
            values[k] = static_cast<float> (u * Extended (ditherStep));
    }

    for (std::size_t f = 0; f < frames; ++f)
    {
        const Extended d = values[f];

        for (std::uint32_t c = 0; c < channels; ++c)
        {
            float& sample = samples[f * channels + c];
            // Full scale 1.0 becomes 1 - 2^-16 plus at most 2^-16, so input within [-1, 1] stays
            // there.
            sample = static_cast<float> (Extended (sample) * headroomScale + d);
        }
    }
}

} // namespace brennvark
