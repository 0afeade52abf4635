#include "limiter/LegacyResampler.h"

#include "limiter/Extended.h"
#include "limiter/SupportedRates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace brennvark
{

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double twoPi = 6.283185307179586;

    // Gaussian window exp (-pi * (windowScale * 2 t)^2), t in seconds; the filter length is chosen
    // so the window falls to 10^-0.1 at both ends.
    constexpr double windowScale = 205.0;
    constexpr double windowEndDb = 0.1;

    // Cut-off: 48 % of the rate less 89 Hz (written as the legacy constant).
    constexpr double cutoffFraction = 0.48;
    constexpr double cutoffOffsetHz = -88.999999999997;

    // Below this magnitude of its argument the sinc is taken as 1.
    constexpr double sincZero = 1e-50;

    // New samples taken into the work line per run; even, so that a downsampler's outputs stay on
    // even source indices across runs.
    constexpr std::size_t lineRun = 1024;

    const double windowLogLevel = static_cast<double> (std::log (std::pow (Extended (10), Extended (windowEndDb))));
}

void LegacyResampler::prepare (double rate, bool upsampler)
{
    requireSupportedRate (rate);

    const double r = static_cast<double> (static_cast<float> (rate));
    const double designRate = upsampler ? r : 2.0 * r;

    const std::uint32_t newInterpolation = upsampler ? 2u : 1u;
    const std::uint32_t newDecimation = upsampler ? 1u : 2u;
    const auto newTaps = static_cast<std::size_t> (std::sqrt (windowLogLevel / pi) / windowScale * designRate + 1.0);

    std::vector<std::vector<float>> newPhases (newInterpolation, std::vector<float> (newTaps, 0.0f));

    const double cutoff = r * cutoffFraction + cutoffOffsetHz;
    const auto centre = static_cast<double> (static_cast<std::size_t> (std::floor (static_cast<double> (newTaps) * 0.5)));

    for (std::uint32_t j = 0; j < newInterpolation; ++j)
    {
        const double phaseStep = static_cast<double> (newDecimation * j) / static_cast<double> (newInterpolation);
        const double offset = centre + (phaseStep - std::floor (phaseStep));

        for (std::size_t i = 0; i < newTaps; ++i)
        {
            const double t = (offset - static_cast<double> (i)) / designRate;
            const double arg = (t * twoPi) * cutoff;

            Extended sinc = 1;

            if (! (std::fabs (arg) < sincZero))
                sinc = std::sin (std::fmod (Extended (arg), Extended (twoPi))) / Extended (arg);

            const Extended u = (Extended (t) + Extended (t)) * Extended (windowScale);
            const Extended w = std::exp ((-Extended (pi) * u) * u);

            newPhases[j][i] = static_cast<float> (((w * sinc) * Extended (2) * Extended (cutoff)) / Extended (designRate));
        }
    }

    std::vector<float> newHistory (newTaps, 0.0f);
    std::vector<float> newLine (newTaps + lineRun, 0.0f);

    interpolation = newInterpolation;
    decimation = newDecimation;
    taps = newTaps;
    phases = std::move (newPhases);
    history = std::move (newHistory);
    line = std::move (newLine);
    position = 0;
}

void LegacyResampler::clearHistory()
{
    std::fill (history.begin(), history.end(), 0.0f);
    position = 0;
}

std::size_t LegacyResampler::process (const float* source, std::size_t count, float* destination, std::size_t capacity)
{
    if (taps == 0)
        throw std::logic_error ("resampler not prepared");

    if (capacity < (count * interpolation + decimation - 1) / decimation)
        throw std::length_error ("resampler output capacity");

    if (count == 0)
        return 0;

    // History in time order: oldest first.
    float* const work = line.data();
    const std::size_t older = taps - position;
    std::memcpy (work, history.data() + position, older * sizeof (float));
    std::memcpy (work + older, history.data(), position * sizeof (float));

    std::size_t produced = 0;

    for (std::size_t start = 0; start < count; start += lineRun)
    {
        const std::size_t run = std::min (lineRun, count - start);
        std::memcpy (work + taps, source + start, run * sizeof (float));

        produced += interpolation == 2 ? upsampleLine (work, run, destination + produced)
                                       : downsampleLine (work, run, destination + produced);

        std::memmove (work, work + run, taps * sizeof (float));
    }

    // Back to the circular form that a sample-by-sample write would have left.
    position = (position + count) % taps;
    const std::size_t tail = taps - position;
    std::memcpy (history.data() + position, work, tail * sizeof (float));
    std::memcpy (history.data(), work + tail, position * sizeof (float));

    return produced;
}

std::vector<float> LegacyResampler::process (const std::vector<float>& source)
{
    std::vector<float> output (source.size() * interpolation / decimation + 1, 0.0f);
    output.resize (process (source.data(), source.size(), output.data(), output.size()));
    return output;
}

// The window of the output that follows source sample m of a run is line[m + 1 .. m + taps]:
// the taps most recent samples, oldest first. Several outputs are summed side by side, each in
// its own extended accumulator and in the same order (oldest sample first, starting from zero),
// which keeps every sum exactly as a one-at-a-time evaluation gives it. The product of two floats
// is exact in extended precision, so only the additions round.

namespace
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // x87 kernels: the accumulators stay in the register stack for the whole sum (a compiler
    // tends to spill one of them to memory, which puts a store and a reload on every step).

    // Two consecutive source samples (x = w[k], y = w[k + 1]) through both phases:
    // out = { x.h0, x.h1, y.h0, y.h1 }.
    void upsampleTwo (const float* w, const float* h0, const float* h1, std::size_t taps, float* out) noexcept
    {
        asm volatile (
            "fldz\n\t"
            "fldz\n\t"
            "fldz\n\t"
            "fldz\n\t"                        // st0..st3: x.h0, x.h1, y.h0, y.h1
            "xor %%eax, %%eax\n"
            "1:\n\t"
            "flds (%[w],%%rax,4)\n\t"
            "fld %%st(0)\n\t"
            "fmuls (%[h0],%%rax,4)\n\t"
            "faddp %%st, %%st(2)\n\t"
            "fmuls (%[h1],%%rax,4)\n\t"
            "faddp %%st, %%st(2)\n\t"
            "flds 4(%[w],%%rax,4)\n\t"
            "fld %%st(0)\n\t"
            "fmuls (%[h0],%%rax,4)\n\t"
            "faddp %%st, %%st(4)\n\t"
            "fmuls (%[h1],%%rax,4)\n\t"
            "faddp %%st, %%st(4)\n\t"
            "add $1, %%rax\n\t"
            "cmp %[taps], %%rax\n\t"
            "jne 1b\n\t"
            "fstps (%[out])\n\t"
            "fstps 4(%[out])\n\t"
            "fstps 8(%[out])\n\t"
            "fstps 12(%[out])\n\t"
            :
            : [w] "r" (w), [h0] "r" (h0), [h1] "r" (h1), [taps] "r" (taps), [out] "r" (out)
            : "rax", "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    }

    // Four outputs whose windows start two samples apart: out[j] = sum of w[k + 2j] * h[k].
    void downsampleFour (const float* w, const float* h, std::size_t taps, float* out) noexcept
    {
        asm volatile (
            "fldz\n\t"
            "fldz\n\t"
            "fldz\n\t"
            "fldz\n\t"
            "xor %%eax, %%eax\n"
            "1:\n\t"
            "flds (%[w],%%rax,4)\n\t"
            "fmuls (%[h],%%rax,4)\n\t"
            "faddp %%st, %%st(1)\n\t"
            "flds 8(%[w],%%rax,4)\n\t"
            "fmuls (%[h],%%rax,4)\n\t"
            "faddp %%st, %%st(2)\n\t"
            "flds 16(%[w],%%rax,4)\n\t"
            "fmuls (%[h],%%rax,4)\n\t"
            "faddp %%st, %%st(3)\n\t"
            "flds 24(%[w],%%rax,4)\n\t"
            "fmuls (%[h],%%rax,4)\n\t"
            "faddp %%st, %%st(4)\n\t"
            "add $1, %%rax\n\t"
            "cmp %[taps], %%rax\n\t"
            "jne 1b\n\t"
            "fstps (%[out])\n\t"
            "fstps 4(%[out])\n\t"
            "fstps 8(%[out])\n\t"
            "fstps 12(%[out])\n\t"
            :
            : [w] "r" (w), [h] "r" (h), [taps] "r" (taps), [out] "r" (out)
            : "rax", "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    }
#else
    void upsampleTwo (const float* w, const float* h0, const float* h1, std::size_t taps, float* out) noexcept
    {
        Extended a0 = 0, a1 = 0, b0 = 0, b1 = 0;

        for (std::size_t k = 0; k < taps; ++k)
        {
            const Extended x = w[k], y = w[k + 1], c0 = h0[k], c1 = h1[k];
            a0 += x * c0;
            a1 += x * c1;
            b0 += y * c0;
            b1 += y * c1;
        }

        out[0] = static_cast<float> (a0);
        out[1] = static_cast<float> (a1);
        out[2] = static_cast<float> (b0);
        out[3] = static_cast<float> (b1);
    }

    void downsampleFour (const float* w, const float* h, std::size_t taps, float* out) noexcept
    {
        Extended s0 = 0, s1 = 0, s2 = 0, s3 = 0;

        for (std::size_t k = 0; k < taps; ++k)
        {
            const Extended c = h[k];
            s0 += Extended (w[k]) * c;
            s1 += Extended (w[k + 2]) * c;
            s2 += Extended (w[k + 4]) * c;
            s3 += Extended (w[k + 6]) * c;
        }

        out[0] = static_cast<float> (s0);
        out[1] = static_cast<float> (s1);
        out[2] = static_cast<float> (s2);
        out[3] = static_cast<float> (s3);
    }
#endif
}

std::size_t LegacyResampler::upsampleLine (const float* work, std::size_t count, float* out) const noexcept
{
    const float* const h0 = phases[0].data();
    const float* const h1 = phases[1].data();

    std::size_t m = 0;

    for (; m + 2 <= count; m += 2)
        upsampleTwo (work + m + 1, h0, h1, taps, out + 2 * m);

    for (; m < count; ++m)
    {
        const float* const w = work + m + 1;
        Extended a0 = 0, a1 = 0;

        for (std::size_t k = 0; k < taps; ++k)
        {
            const Extended x = w[k];
            a0 += x * Extended (h0[k]);
            a1 += x * Extended (h1[k]);
        }

        out[2 * m] = static_cast<float> (a0);
        out[2 * m + 1] = static_cast<float> (a1);
    }

    return 2 * count;
}

std::size_t LegacyResampler::downsampleLine (const float* work, std::size_t count, float* out) const noexcept
{
    const float* const h = phases[0].data();
    const std::size_t outputs = (count + 1) / 2;

    std::size_t q = 0;

    for (; q + 4 <= outputs; q += 4)
        downsampleFour (work + 2 * q + 1, h, taps, out + q);

    for (; q < outputs; ++q)
    {
        const float* const w = work + 2 * q + 1;
        Extended s = 0;

        for (std::size_t k = 0; k < taps; ++k)
            s += Extended (w[k]) * Extended (h[k]);

        out[q] = static_cast<float> (s);
    }

    return outputs;
}

} // namespace brennvark
