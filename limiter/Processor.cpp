/*
 * Limits interleaved mono or stereo blocks in place, as float or 16-bit PCM. prepare must run
 * first; a block then passes acceptBlock and goes to limitBlock, which picks a one-times loop
 * (stage B only) or a two-times loop (stages A and B between an upsampler and a downsampler),
 * followed by optional dither. Both loops try a gain from cheap bounds first and fall back to the
 * full evaluation when the bounds cannot settle the rounded result. Envelopes, meters and
 * resampler histories carry over from block to block, while parameter changes reach the audio
 * through recomputed coefficients.
 */
#include "limiter/Processor.h"

#include "limiter/StageArithmetic.h"
#include "limiter/SupportedRates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace brennvark
{

namespace
{
    constexpr std::size_t largestBlock = std::size_t (1) << 20;

    // 16-bit PCM: full scale is 2^15.
    constexpr float pcmToFloat = 1.0f / 32768.0f;
    constexpr double floatToPcm = 32768.0;
    constexpr double pcmMinimum = -32768.0;
    constexpr double pcmMaximum = 32767.0;

    constexpr float largestFloat = std::numeric_limits<float>::max();

    // Unchecked cast, meant for the fixed enumerators used in this file; identifiers from callers
    // go through parameterIndex instead.
    std::size_t index (Parameter id) noexcept
    {
        return static_cast<std::size_t> (id);
    }

    bool allFinite (const float* samples, std::size_t count) noexcept
    {
        // A float is infinite or NaN exactly when its exponent bits are all ones.
        constexpr std::uint32_t exponentBits = 0x7f800000u;
        // Findings are ORed together with no early exit, so the loop body has no branch; an empty
        // range counts as finite.
        std::uint32_t nonFinite = 0;

        for (std::size_t i = 0; i < count; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            nonFinite |= static_cast<std::uint32_t> ((bits & exponentBits) == exponentBits);
        }

        return nonFinite == 0;
    }

    // On the two-times path a working sample whose rounding to single precision overflows is held
    // at the largest finite value, so that no infinity reaches the envelopes or the
    // downsampler's sums (where it would turn into NaN). Samples that do not overflow are
    // unchanged.
    float saturate (float x) noexcept
    {
        // An infinity also compares greater and becomes the largest finite value with its sign; a
        // NaN compares false and passes through.
        if (std::fabs (x) > largestFloat)
            return std::copysign (largestFloat, x);

        return x;
    }

    void saturate (float* samples, std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = saturate (samples[i]);
    }

    // The hard ceiling of one sample: returns the gain of the frame including the ceiling's
    // reduction and clips y to the ceiling with its sign.
    float applyCeiling (float& y, float gain, float ceiling) noexcept
    {
        const float magnitude = std::fabs (y);

        if (magnitude > ceiling)
        {
            // The gain shrinks by the same factor as the sample: gain 0.8, magnitude 1.0 and
            // ceiling 0.5 give 0.4. The quotient is rounded to float once, at the end.
            gain = static_cast<float> ((Extended (ceiling) * Extended (gain)) / Extended (magnitude));
            y = std::copysign (ceiling, y);
        }

        return gain;
    }

    // Input metering: the magnitude of the sample after the channel gain, formed in extended
    // precision and rounded to single precision.
    template <bool unityChannelGain>
    float gainedMagnitude (float x, double channelGain) noexcept
    {
        if constexpr (unityChannelGain)
            return std::fabs (x);
        else
            return static_cast<float> (std::fabs (Extended (channelGain) * Extended (x)));
    }

    template <bool unityChannelGain>
    double gainedLevel (float x, double channelGain) noexcept
    {
        // Unlike gainedMagnitude, the level keeps its sign and stays in double, because it feeds
        // the envelope and the gain stage rather than a meter.
        if constexpr (unityChannelGain)
            return static_cast<double> (x);
        else
            return static_cast<double> (x) * channelGain;
    }
}

Processor::Processor() noexcept
    : rawValues (defaultRawValues())
{
}

void Processor::prepare (double newSampleRate, unsigned newChannels, std::size_t maximumFrames)
{
    // The arguments are checked before any member changes, so a rejected call leaves an earlier
    // preparation usable.
    if (newChannels != 1 && newChannels != 2)
        throw std::invalid_argument ("channels");

    if (maximumFrames == 0 || maximumFrames > largestBlock)
        throw std::invalid_argument ("maximum frames");

    requireSupportedRate (newSampleRate);

    // Unprepared until every buffer and design below is in place, so a failed allocation can
    // never leave a capacity that the buffers do not have.
    prepared = false;

    // Rounds the rate to single precision once, so the resamplers, the dither and the coefficients
    // all work from the same value.
    sampleRate = static_cast<double> (static_cast<float> (newSampleRate));
    channels = newChannels;
    maxFrames = maximumFrames;

    // Two samples per frame serve both needs: the doubled rate in a channel's own buffer, and two
    // interleaved channels in pcmBuffer. A maximum of 512 frames gives 1024 entries.
    const std::size_t capacity = 2 * maxFrames;

    // Both channels get buffers even for mono, so the layout does not depend on the channel count.
    for (std::size_t c = 0; c < 2; ++c)
    {
        channelBuffers[c].assign (capacity, 0.0f);
        upsampledBuffers[c].assign (capacity, 0.0f);
    }

    gains.assign (capacity, GainPair { 1.0f, 1.0f });
    pcmBuffer.assign (capacity, 0.0f);

    for (std::size_t c = 0; c < 2; ++c)
    {
        upsamplers[c].prepare (sampleRate, true);
        downsamplers[c].prepare (sampleRate, false);
    }

    dither.prepare (sampleRate, maxFrames);

    prepared = true;
    coefficients = recoverCoefficients (sampleRate, rawValues);
    coefficientsDirty = false;

    envelopeA = 0.0;
    envelopeB = 0.0;
    resetMeters();
}

void Processor::setRaw (Parameter id, int value)
{
    // An invalid identifier throws before anything is stored. The dirty flag defers the
    // recomputation to the next block or reset, and both restart the envelopes from zero.
    rawValues[parameterIndex (id)] = clampRaw (id, value);
    coefficientsDirty = true;
}

// Applies the change at once and lets both envelopes run on, so a gain reduction in progress is
// not dropped as it is after setRaw.
void Processor::setRawKeepingEnvelopes (Parameter id, int value)
{
    rawValues[parameterIndex (id)] = clampRaw (id, value);

    // With a restart pending the next block recomputes the coefficients anyway.
    if (! coefficientsDirty)
        refreshCoefficients();
}

int Processor::raw (Parameter id) const
{
    return rawValues[parameterIndex (id)];
}

void Processor::setNormalized (Parameter id, double normalized)
{
    // The conversion may throw before setRaw is reached; a value that passes restarts the
    // envelopes like any other setRaw.
    setRaw (id, fromNormalized (id, normalized));
}

// Leaves the envelopes alone; callers that want a restart must zero them themselves.
void Processor::refreshCoefficients()
{
    coefficients = recoverCoefficients (sampleRate, rawValues);
    coefficientsDirty = false;
}

// Recomputes even when no change is pending and restarts both envelopes, but keeps the meters.
void Processor::updateCoefficients()
{
    refreshCoefficients();
    envelopeA = 0.0;
    envelopeB = 0.0;
}

void Processor::reset()
{
    if (coefficientsDirty)
        refreshCoefficients();

    envelopeA = 0.0;
    envelopeB = 0.0;
    resetMeters();
}

// The meters are running extremes across blocks, so they start from neutral values: peaks from 0
// and the lowest gain from 1, meaning no reduction.
void Processor::resetMeters() noexcept
{
    inputPeak = { 0.0f, 0.0f };
    outputPeak = { 0.0f, 0.0f };
    minimumGain = 1.0f;
}


// Returns false for a block with nothing to do and throws for one that cannot be processed. The
// order matters: an unprepared processor throws even for zero frames, while a null pointer with
// zero frames is accepted.
bool Processor::acceptBlock (const void* audio, std::size_t frames, const char* oversizedMessage) const
{
    if (! prepared)
        throw std::logic_error ("prepare must be called");

    if (frames == 0)
        return false;

    if (audio == nullptr)
        throw std::invalid_argument ("null audio");

    if (frames > maxFrames)
        throw std::length_error (oversizedMessage);

    return true;
}

void Processor::process (float* audio, std::size_t frames)
{
    if (! acceptBlock (audio, frames, "audio block exceeds prepared capacity"))
        return;

    // Scans the whole block before the first write, so a rejected block leaves the audio,
    // envelopes and meters as they were. One bad sample let through would stay in the envelopes
    // and histories.
    if (! allFinite (audio, frames * channels))
        throw std::invalid_argument ("finite audio required");

    limitBlock (audio, frames);
}

// Shared core of both entry points; expects a checked block of finite samples and changes it in
// place.
void Processor::limitBlock (float* audio, std::size_t frames)
{
    if (coefficientsDirty)
    {
        refreshCoefficients();
        envelopeA = 0.0;
        envelopeB = 0.0;
    }

    const bool twoTimes = rawValues[index (Parameter::reconstruct2x)] == 1;
    const bool withDither = rawValues[index (Parameter::bypassDither)] == 0;
    // Exact comparison is intended: only a gain of precisely 1.0 lets the loop skip the
    // multiplication without changing a result.
    const bool unityGains = coefficients.channelGain1 == 1.0 && coefficients.channelGain2 == 1.0;

    // Without dither the limiting loops measure the output peaks as they write; with dither the
    // peaks are taken after it.
    const bool measureOutput = ! withDither;

    // Channel count and unity gain become template arguments, so these choices are made once per
    // block and not per sample.
    if (channels == 2)
    {
        if (twoTimes)
            limitTwoTimes<2> (audio, frames, measureOutput);
        else if (unityGains)
            limitOneTimes<2, true> (audio, frames, measureOutput);
        else
            limitOneTimes<2, false> (audio, frames, measureOutput);
    }
    else
    {
        if (twoTimes)
            limitTwoTimes<1> (audio, frames, measureOutput);
        else if (unityGains)
            limitOneTimes<1, true> (audio, frames, measureOutput);
        else
            limitOneTimes<1, false> (audio, frames, measureOutput);
    }

    if (withDither)
    {
        // Dither is added after the ceiling, so the peaks have to be taken from the finished
        // samples.
        dither.process (audio, frames, channels);
        measureOutputPeaks (audio, frames);
    }
}

void Processor::processPcm16 (short* audio, std::size_t frames)
{
    if (! acceptBlock (audio, frames, "PCM block exceeds prepared capacity"))
        return;

    const std::size_t count = frames * channels;
    float* const buffer = pcmBuffer.data();

    // The scale is a power of two, so the conversion is exact: -32768 becomes -1.0 and 32767
    // becomes 0.999969.
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<float> (audio[i]) * pcmToFloat;

    limitBlock (buffer, frames);   // converted samples are finite

    for (std::size_t i = 0; i < count; ++i)
    {
        // Clamping comes before the cast because an output of 1.0 scales to 32768, one more than a
        // short holds; it is stored as 32767. The cast then drops the fraction, so 1.6 becomes 1.
        const double scaled = std::clamp (static_cast<double> (buffer[i]) * floatToPcm, pcmMinimum, pcmMaximum);
        audio[i] = static_cast<short> (scaled);
    }
}

// One-times path: stage B on the channel-gained samples, the makeup twice, the ceiling, the
// gain meter (and the output peaks unless the dither follows).
template <std::uint32_t numChannels, bool unityChannelGains>
void Processor::limitOneTimes (float* audio, std::size_t frames, bool measureOutput) noexcept
{
    const Coefficients& k = coefficients;
    const double channelGain[2] = { k.channelGain1, k.channelGain2 };
    const __m128d channelGains = _mm_set_pd (k.channelGain2, k.channelGain1);
    const Extended makeup = k.halfMakeup;
    const float ceiling = k.ceilingLinear;
    // One bit per lane: stereo needs both (3), while mono asks only for lane 0 (1) and ignores the
    // outcome of the unused one.
    constexpr int allLanes = numChannels == 2 ? 3 : 1;

    // The loop runs on local copies of the envelope and meters; the members are written once after
    // it.
    double envelope = envelopeB;
    float inPeak[2] = { inputPeak[0], inputPeak[1] };
    float outPeak[2] = { outputPeak[0], outputPeak[1] };
    float lowestGain = minimumGain;

    for (std::size_t f = 0; f < frames; ++f)
    {
        float* const frame = audio + f * numChannels;
        // The loudest channel drives one common envelope, so both channels get the same gain and
        // keep their balance: levels 0.2 and -0.9 give a peak of 0.9.
        double peak = 0.0;

        for (std::uint32_t c = 0; c < numChannels; ++c)
        {
            const float x = frame[c];
            inPeak[c] = std::max (gainedMagnitude<unityChannelGains> (x, channelGain[c]), inPeak[c]);
            peak = std::max (std::fabs (gainedLevel<unityChannelGains> (x, channelGain[c])), peak);
        }

        // The envelope moves before the gain is derived, so a peak already influences the gain of
        // its own frame.
        envelope = advanceEnvelope (peak, envelope, k.stageBStep);

        // Loads exactly one frame, so the last one does not read beyond the buffer; for mono the
        // upper lane is zero.
        const __m128 input = numChannels == 2 ? _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (frame))
                                              : _mm_load_ss (frame);
        const __m128d level = _mm_mul_pd (_mm_cvtps_pd (input), channelGains);   // exact for unity gains

        // Stage B and the two makeups: y = (M * level) * makeup, output = makeup * y.
        float stageGain = 1.0f;
        float output[4];
        double lowerGain, upperGain;
        // A lower bound of exactly 1 leaves stageGain at 1. Otherwise both bounds must round to
        // the same float, or the frame goes to the full evaluation.
        bool resolved = stage::boundMainGain (envelope, k, lowerGain, upperGain)
                     && (lowerGain == 1.0 || stage::roundedProduct (lowerGain, upperGain, 1.0, 1.0, stageGain));

        if (resolved)
        {
            __m128 y, z;
            // The first product is rounded to float before the second makeup is applied, matching
            // the two roundings of the fallback below. Folding both makeups into one factor could
            // change the last bit.
            int lanes = stage::roundedProducts (lowerGain, upperGain, level, k.halfMakeup, y);
            lanes &= stage::roundedProducts (1.0, 1.0, _mm_cvtps_pd (y), k.halfMakeup, z);
            _mm_storeu_ps (output, z);
            resolved = (lanes & allLanes) == allLanes;
        }

        // One unresolved lane sends the whole frame here, and the gain and all channels are
        // computed again, replacing whatever the fast route left in output.
        if (! resolved)
        {
            const double gain = mainGain (envelope, k);
            stageGain = stage::chainedGain (1.0f, gain);

            for (std::uint32_t c = 0; c < numChannels; ++c)
            {
                const double x = gainedLevel<unityChannelGains> (frame[c], channelGain[c]);
                // stage::output brings in the first makeup and the outer product the second.
                output[c] = static_cast<float> (makeup * Extended (stage::output (gain, x, makeup)));
            }
        }

        for (std::uint32_t c = 0; c < numChannels; ++c)
        {
            // The ceiling can lower the channels by different amounts, so the meter takes the
            // smaller of their gains.
            const float gain = applyCeiling (output[c], stageGain, ceiling);
            lowestGain = std::min (gain, lowestGain);
            outPeak[c] = std::max (std::fabs (output[c]), outPeak[c]);
            frame[c] = output[c];
        }
    }

    envelopeB = envelope;
    inputPeak = { inPeak[0], inPeak[1] };
    minimumGain = lowestGain;

    // With dither these peaks are dropped and outputPeak stays untouched, so measureOutputPeaks
    // can continue from the previous block's values.
    if (measureOutput)
        outputPeak = { outPeak[0], outPeak[1] };
}

// Two-times path: upsample, stage A and stage B at the doubled rate, downsample, the ceiling and
// the meters.
template <std::uint32_t numChannels>
void Processor::limitTwoTimes (float* audio, std::size_t frames, bool measureOutput)
{
    const Coefficients& k = coefficients;
    const double channelGain[2] = { k.channelGain1, k.channelGain2 };
    const __m128d channelGains = _mm_set_pd (k.channelGain2, k.channelGain1);
    const Extended makeup = k.halfMakeup;
    const float ceiling = k.ceilingLinear;
    // Fits the upsampled buffers because acceptBlock holds frames to maxFrames and the buffers
    // have twice that size.
    const std::size_t n = 2 * frames;
    constexpr int allLanes = numChannels == 2 ? 3 : 1;

    float* working[2] = { upsampledBuffers[0].data(), upsampledBuffers[1].data() };

    for (std::uint32_t c = 0; c < numChannels; ++c)
    {
        float* const input = channelBuffers[c].data();
        float peakIn = inputPeak[c];

        for (std::size_t f = 0; f < frames; ++f)
        {
            const float x = audio[f * numChannels + c];
            input[f] = x;
            // Input is metered at the original rate with the channel gain included, although the
            // gain itself is applied to the samples only after upsampling.
            peakIn = std::max (gainedMagnitude<false> (x, channelGain[c]), peakIn);
        }

        inputPeak[c] = peakIn;
        upsamplers[c].process (input, frames, working[c], upsampledBuffers[c].size());
        saturate (working[c], n);
    }

    // A mono engine runs its second lane on silence.
    if (numChannels == 1)
        working[1] = nullptr;

    double envA = envelopeA;
    double envB = envelopeB;
    GainPair* const frameGains = gains.data();

    for (std::size_t i = 0; i < n; ++i)
    {
        // For mono the second lane is a constant 0, so the null pointer is not read and the
        // maximum below depends on lane 0 alone.
        const __m128d level = _mm_mul_pd (_mm_set_pd (numChannels == 2 ? static_cast<double> (working[1][i]) : 0.0,
                                                      static_cast<double> (working[0][i])),
                                          channelGains);
        double levels[2];
        _mm_storeu_pd (levels, level);

        envA = advanceEnvelope (std::max (std::fabs (levels[0]), std::fabs (levels[1])), envA, k.stageAStep);

        // Stage A: 1 up to the knee, the soft knee (pow-based), the ratio-50 law from its end on.
        float shaped[4];
        // These defaults are already the answer up to the knee: the gain is 1, no power is needed,
        // and only the makeup product remains.
        float kneeGain = 1.0f;
        double lowerGain = 1.0, upperGain = 1.0;
        bool resolved = true;

        if (envA > k.kneeStart)
        {
            // Inside the knee the gain needs its three powers; from the knee's end on it is the
            // ratio-50 law, which has bounds.
            resolved = envA >= k.kneeEnd && boundCompressionPower (envA, lowerGain, upperGain);

            if (resolved)
            {
                lowerGain *= k.gainScale;
                upperGain *= k.gainScale;
                resolved = stage::roundedProduct (lowerGain, upperGain, 1.0, 1.0, kneeGain);
            }
        }

        if (resolved)
        {
            __m128 a;
            // Half of the makeup is applied here even at gain 1, and stage B applies the other
            // half.
            const int lanes = stage::roundedProducts (lowerGain, upperGain, level, k.halfMakeup, a);
            resolved = (lanes & allLanes) == allLanes;
            _mm_storeu_ps (shaped, a);
        }

        if (! resolved)
        {
            // Reached inside the knee, when the bounds are refused, or when they round
            // differently; softKneeGain therefore has to cover the whole range above the knee's
            // start too.
            const double gain = softKneeGain (envA, k);
            kneeGain = stage::chainedGain (1.0f, gain);

            for (std::uint32_t c = 0; c < numChannels; ++c)
                shaped[c] = stage::output (gain, levels[c], makeup);
        }

        // The second entry stays 0 for mono. Saturating first keeps an overflowed sample from
        // making envB infinite, which would carry over into later samples.
        double stageBLevels[2] = { 0.0, 0.0 };

        for (std::uint32_t c = 0; c < numChannels; ++c)
            stageBLevels[c] = saturate (shaped[c]);

        // Stage B on stage A's output.
        envB = advanceEnvelope (std::max (std::fabs (stageBLevels[0]), std::fabs (stageBLevels[1])), envB, k.stageBStep);

        float limited[4];
        float frameGain = kneeGain;
        // The bounds now belong to stage B. If they leave its gain at 1, frameGain stays at
        // kneeGain; otherwise it is the product of both stages, rounded once.
        resolved = stage::boundMainGain (envB, k, lowerGain, upperGain)
                && (lowerGain == 1.0 || stage::roundedProduct (lowerGain, upperGain, kneeGain, 1.0, frameGain));

        if (resolved)
        {
            __m128 b;
            const int lanes = stage::roundedProducts (lowerGain, upperGain, _mm_loadu_pd (stageBLevels), k.halfMakeup, b);
            resolved = (lanes & allLanes) == allLanes;
            _mm_storeu_ps (limited, b);
        }

        if (! resolved)
        {
            const double gain = mainGain (envB, k);
            // Chaining onto kneeGain keeps stage A's reduction in the metered gain.
            frameGain = stage::chainedGain (kneeGain, gain);

            for (std::uint32_t c = 0; c < numChannels; ++c)
                limited[c] = stage::output (gain, stageBLevels[c], makeup);
        }

        // Overwrites the upsampled sample in place; sample i was already read above, and the
        // downsampler takes the finished line from the same buffer.
        for (std::uint32_t c = 0; c < numChannels; ++c)
            working[c][i] = saturate (limited[c]);

        // A frame keeps the gains of its even-indexed two-times sample.
        if ((i & 1) == 0)
            frameGains[i / 2] = GainPair { frameGain, frameGain };
    }

    envelopeA = envA;
    envelopeB = envB;

    // An even count gives exactly half as many outputs, 128 samples for 64 frames, and keeps the
    // downsampler's alignment for the next block. channelBuffers can be reused because the
    // upsampler has already consumed its contents.
    for (std::uint32_t c = 0; c < numChannels; ++c)
        if (downsamplers[c].process (working[c], n, channelBuffers[c].data(), channelBuffers[c].size()) != frames)
            throw std::logic_error ("unexpected resampler frame count");

    float outPeak[2] = { outputPeak[0], outputPeak[1] };
    float lowestGain = minimumGain;

    // The ceiling comes after the downsampler because its filter can overshoot the limited
    // samples; applied earlier, it would not bound the final output.
    for (std::size_t f = 0; f < frames; ++f)
    {
        for (std::uint32_t c = 0; c < numChannels; ++c)
        {
            float y = channelBuffers[c][f];
            // Both channels start from the same frame gain, and the ceiling then lowers each
            // channel's copy separately.
            const float gain = applyCeiling (y, frameGains[f][c], ceiling);
            lowestGain = std::min (gain, lowestGain);
            outPeak[c] = std::max (std::fabs (y), outPeak[c]);
            audio[f * numChannels + c] = y;
        }
    }

    minimumGain = lowestGain;

    if (measureOutput)
        outputPeak = { outPeak[0], outPeak[1] };
}

// Extends the running peaks with interleaved samples; limitBlock calls it only when dither is on.
void Processor::measureOutputPeaks (const float* audio, std::size_t frames) noexcept
{
    for (std::size_t f = 0; f < frames; ++f)
        for (std::uint32_t c = 0; c < channels; ++c)
            outputPeak[c] = std::max (std::fabs (audio[f * channels + c]), outputPeak[c]);
}

} // namespace brennvark
