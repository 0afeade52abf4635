/*
 * Computes the limiter's output one sample at a time, rounding to float or double at fixed points
 * so that results can be compared bit for bit. A block passes through the input meters, an
 * optional two-times stretch with a soft-knee stage, the main stage, the ceiling, optional dither
 * and the output meters. Both stages follow the louder channel and apply one gain to both.
 * Envelopes, filter histories and meters last between calls, and prepare must come first because
 * it sizes the buffers and fills in the filters.
 */
#include "ReferenceLimiter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brennvark::reference
{

// Rises by the fraction s of the distance to x, but falls by a fixed factor whatever x is. With e
// = 0.5, x = 1 and s = 0.1 it rises to 0.55; with x at or below 0.5 it falls to about 0.499908.
// Rounding to double happens once, at the return.
double plainAdvanceEnvelope (double x, double e, double s)
{
    if (x > e)
        return (double) ((Extended) e + ((Extended) x - (Extended) e) * (Extended) s);

    const Extended f = (Extended) 1 - (Extended) 0.0001841764560172;
    return (double) ((Extended) e * f);
}

double plainSoftKneeGain (double e, const Coefficients& c)
{
    if (e <= c.kneeStart)
        return 1.0;

    if (e >= c.kneeEnd)
        return std::pow (e, -0.98) * c.gainScale;

    // The ratio a runs from 1 at kneeStart (49/9 - 4.444) to 50 at kneeEnd (490/9 - 4.444). At 1
    // both exponents are 0 and the gain is 1; at 50 the envelope's exponent is 1/50 - 1 = -0.98,
    // as in the branch above.
    const double a = std::pow (10.0, (e - c.kneeStart) / (c.kneeEnd - c.kneeStart)) * 49.0 / 9.0 + (-4.444444444444445);
    return std::pow (c.thresholdCubed, (a - 1.0) / a) * std::pow (e, 1.0 / a - 1.0);
}

double plainMainGain (double e, const Coefficients& c)
{
    if (e > c.thresholdSquared)
        return std::pow (e, -0.98) * c.gainScale;

    return 1.0;
}

void ReferenceResampler::adoptDesign (const LegacyResampler& designed)
{
    interpolation = designed.getInterpolation();
    decimation = designed.getDecimation();
    taps = designed.getTaps();
    phases = designed.getPhases();
    history.assign (taps, 0.0f);
    position = 0;
}

std::size_t ReferenceResampler::process (const float* source, std::size_t count, float* destination)
{
    std::size_t j = 0, base = 0, n = 0, produced = 0;

    for (;;)
    {
        const std::size_t idx = base + j * decimation / interpolation;

        // Input is stored before the end test so that leftover samples still enter the history for
        // the next call. With interpolation 1, decimation 2 and four samples, the outputs use idx
        // 0 and 2; at idx 4 the last sample is stored and the call returns.
        while (n <= idx && n < count)
        {
            history[position] = source[n];
            position = (position + 1) % taps;
            ++n;
        }

        if (idx >= count)
            return produced;

        Extended sum = 0;

        // After a store, position marks the oldest sample, so k runs from oldest to newest;
        // another order of addition could round differently.
        for (std::size_t k = 0; k < taps; ++k)
            sum += (Extended) history[(position + k) % taps] * (Extended) phases[j][k];

        destination[produced++] = (float) sum;

        if (++j == interpolation)
        {
            j = 0;
            base += decimation;
        }
    }
}

ReferenceLimiter::ReferenceLimiter()
    : rawValues (defaultRawValues())
{
}

void ReferenceLimiter::prepare (double rate, unsigned numChannels, std::size_t maximumFrames)
{
    sampleRate = (double) (float) rate;
    channels = numChannels;
    maxFrames = maximumFrames;

    for (int c = 0; c < 2; ++c)
    {
        channelBuffers[c].assign (2 * maxFrames, 0.0f);
        upsampledBuffers[c].assign (2 * maxFrames, 0.0f);
    }

    gains.assign (2 * maxFrames, { 1.0f, 1.0f });
    pcmBuffer.assign (2 * maxFrames, 0.0f);

    for (int c = 0; c < 2; ++c)
    {
        LegacyResampler up, down;
        up.prepare (sampleRate, true);
        down.prepare (sampleRate, false);
        upsamplers[c].adoptDesign (up);
        downsamplers[c].adoptDesign (down);
    }

    dither.prepare (sampleRate, maxFrames);
    coefficients = recoverCoefficients (sampleRate, rawValues);
    coefficientsDirty = false;
    envelopeA = envelopeB = 0.0;
    resetMeters();
}

void ReferenceLimiter::setRaw (Parameter id, int value)
{
    const auto& row = parameterInfo()[(std::size_t) id];
    rawValues[(std::size_t) id] = std::clamp (value, (int) row.minimum, (int) row.maximum);
    // Set even when the value is unchanged, so the next nonempty process call restarts both
    // envelopes.
    coefficientsDirty = true;
}

void ReferenceLimiter::switchCoefficients (Parameter id, int value)
{
    const auto& row = parameterInfo()[(std::size_t) id];
    rawValues[(std::size_t) id] = std::clamp (value, (int) row.minimum, (int) row.maximum);
    // The dirty flag stays as it was, so a setRaw still pending makes the next nonempty process
    // call clear the envelopes after all.
    coefficients = recoverCoefficients (sampleRate, rawValues);
}

void ReferenceLimiter::reset()
{
    if (coefficientsDirty)
    {
        coefficients = recoverCoefficients (sampleRate, rawValues);
        coefficientsDirty = false;
    }

    envelopeA = envelopeB = 0.0;
    resetMeters();
}

void ReferenceLimiter::resetMeters()
{
    inputPeak = { 0.0f, 0.0f };
    outputPeak = { 0.0f, 0.0f };
    minimumGain = 1.0f;
}

void ReferenceLimiter::process (float* audio, std::size_t frames)
{
    if (frames == 0)
        return;

    const Coefficients* k = &coefficients;

    if (coefficientsDirty)
    {
        coefficients = recoverCoefficients (sampleRate, rawValues);
        coefficientsDirty = false;
        envelopeA = envelopeB = 0.0;
    }

    // Read after the update above, which rewrites coefficients in place, so k already points to
    // the new values.
    const double g[2] = { k->channelGain1, k->channelGain2 };

    // De-interleave and input meters.
    for (std::size_t f = 0; f < frames; ++f)
    {
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            const float x = audio[f * channels + c];
            channelBuffers[c][f] = x;
            const auto m = (float) std::fabs ((Extended) g[c] * (Extended) x);

            if (m > inputPeak[c])
                inputPeak[c] = m;
        }
    }

    const bool twoTimes = rawValues[(std::size_t) Parameter::reconstruct2x] == 1;
    std::size_t n = frames;
    float* work[2] = { channelBuffers[0].data(), channelBuffers[1].data() };

    if (twoTimes)
    {
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            n = upsamplers[c].process (channelBuffers[c].data(), frames, upsampledBuffers[c].data());
            work[c] = upsampledBuffers[c].data();

            // Overflowing two-times samples are held at the largest finite value.
            for (std::size_t i = 0; i < n; ++i)
                if (std::isinf (work[c][i]))
                    work[c][i] = std::copysign (3.40282347e+38f, work[c][i]);
        }
    }

    // The downsampler adds weighted samples, and two infinities of opposite sign would sum to NaN,
    // so two-times results are held finite.
    auto hold = [] (float v) { return std::isinf (v) ? std::copysign (3.40282347e+38f, v) : v; };

    for (std::size_t i = 0; i < n; ++i)
        gains[i] = { 1.0f, 1.0f };

    if (twoTimes)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            double vc[2] = { 0.0, 0.0 };
            double peak = 0.0;

            for (std::uint32_t c = 0; c < channels; ++c)
            {
                vc[c] = (double) work[c][i] * g[c];

                if (std::fabs (vc[c]) > peak)
                    peak = std::fabs (vc[c]);
            }

            envelopeA = plainAdvanceEnvelope (peak, envelopeA, k->stageAStep);
            const double F = plainSoftKneeGain (envelopeA, *k);

            for (std::uint32_t c = 0; c < channels; ++c)
                work[c][i] = hold ((float) (((Extended) F * (Extended) vc[c]) * (Extended) k->halfMakeup));

            gains[i] = { (float) F, (float) F };
        }
    }

    for (std::size_t i = 0; i < n; ++i)
    {
        double vc[2] = { 0.0, 0.0 };
        double peak = 0.0;

        for (std::uint32_t c = 0; c < channels; ++c)
        {
            // Stage A has already applied the channel gain on the two-times path; a second time
            // here would square it.
            vc[c] = twoTimes ? (double) work[c][i] : (double) work[c][i] * g[c];

            if (std::fabs (vc[c]) > peak)
                peak = std::fabs (vc[c]);
        }

        envelopeB = plainAdvanceEnvelope (peak, envelopeB, k->stageBStep);
        const double M = plainMainGain (envelopeB, *k);

        for (std::uint32_t c = 0; c < channels; ++c)
        {
            const auto y = (float) (((Extended) M * (Extended) vc[c]) * (Extended) k->halfMakeup);
            work[c][i] = twoTimes ? hold (y) : y;
            gains[i][c] = (float) ((Extended) gains[i][c] * (Extended) M);
        }
    }

    if (twoTimes)
    {
        for (std::uint32_t c = 0; c < channels; ++c)
            if (downsamplers[c].process (upsampledBuffers[c].data(), n, channelBuffers[c].data()) != frames)
                throw std::logic_error ("unexpected resampler frame count");

        // The copy runs forward and reads at or beyond the index it writes, so no gain is
        // overwritten before it is used.
        for (std::size_t f = 0; f < frames; ++f)
            gains[f] = gains[2 * f];
    }
    else
    {
        // Both paths apply halfMakeup twice: in stages A and B, or in stage B and here. The float
        // rounding in between is part of the result, so the two cannot be merged into one factor.
        for (std::uint32_t c = 0; c < channels; ++c)
            for (std::size_t f = 0; f < frames; ++f)
                channelBuffers[c][f] = (float) ((Extended) k->halfMakeup * (Extended) channelBuffers[c][f]);
    }

    for (std::size_t f = 0; f < frames; ++f)
    {
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            float y = channelBuffers[c][f];

            if (std::fabs (y) > k->ceilingLinear)
            {
                // The recorded gain takes in the cut: with gain 1, ceiling 1 and y = 1.2589 it
                // becomes 0.7943.
                gains[f][c] = (float) (((Extended) k->ceilingLinear * (Extended) gains[f][c]) / (Extended) std::fabs (y));
                y = std::copysign (k->ceilingLinear, y);
            }

            audio[f * channels + c] = y;
        }
    }

    // Dither follows the ceiling and comes before the output meter, so outputPeak includes it.
    if (rawValues[(std::size_t) Parameter::bypassDither] == 0)
        dither.process (audio, frames, channels);

    for (std::size_t f = 0; f < frames; ++f)
    {
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            if (gains[f][c] < minimumGain)
                minimumGain = gains[f][c];

            const float m = std::fabs (audio[f * channels + c]);

            if (m > outputPeak[c])
                outputPeak[c] = m;
        }
    }
}

void ReferenceLimiter::processPcm16 (short* audio, std::size_t frames)
{
    const std::size_t count = frames * channels;

    for (std::size_t i = 0; i < count; ++i)
        pcmBuffer[i] = (float) audio[i] * (1.0f / 32768.0f);

    process (pcmBuffer.data(), frames);

    for (std::size_t i = 0; i < count; ++i)
    {
        // The clamp must precede the cast: 1.0 becomes 32768, which is outside a short, and
        // converting such a double is undefined.
        double v = std::trunc ((double) pcmBuffer[i] * 32768.0);
        v = std::min (std::max (v, -32768.0), 32767.0);
        audio[i] = (short) v;
    }
}

} // namespace brennvark::reference
