#pragma once

#include "limiter/Coefficients.h"
#include "limiter/FilteredDither.h"
#include "limiter/LegacyResampler.h"
#include "limiter/Parameters.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brennvark
{

/** The legacy limiter engine: limits interleaved blocks of one or two channels in place.

    Each block runs through the channel gains and input metering, the optional two-times
    reconstruction path with its soft-knee pre-limiter (stage A), the main limiter (stage B), the
    makeup gain (applied twice, the full gain from threshold to ceiling), a hard ceiling, the
    optional dither and output metering.

    Every argument check runs before anything changes, so a rejected call leaves the engine, its
    meters and the caller's samples as they were. process and processPcm16 allocate nothing and
    take no lock; every buffer is sized by prepare. One thread at a time.

    The results are bit for bit those of the stage-by-stage arithmetic (double precision, x87
    extended precision where the law asks for it, single precision samples); the loops evaluate
    most samples faster in double precision on rigorous intervals and fall back to the extended
    arithmetic whenever an interval does not settle the rounded result (see StageArithmetic.h).
    Bit-exactness assumes the default floating-point environment (round to nearest, no
    flush-to-zero).
*/
class Processor
{
public:
    /** An engine at the table's defaults, not prepared; allocates nothing. */
    Processor() noexcept;

    /** Prepares for a rate, 1 or 2 channels and blocks of at most maximumFrames (1..2^20) frames:
        sizes the buffers, designs the resamplers and the dither, computes the coefficients and
        clears envelopes and meters. The raw values are kept.
        Throws std::invalid_argument ("channels", "maximum frames", then the rate's message).
    */
    void prepare (double sampleRate, unsigned channels, std::size_t maximumFrames);

    /** Stores a raw value clamped into the parameter's range. Every write, even of the value
        already held, makes the next block, reset or updateCoefficients recompute the coefficients
        and restart both envelopes. Throws std::out_of_range ("parameter ID").
    */
    void setRaw (Parameter id, int value);

    /** Stores a raw value clamped into the parameter's range and brings the coefficients up to
        date at once, while both envelopes run on: the next block limits with the new laws from
        its first frame, with the envelopes as the last block left them. Meant for a control that
        moves while audio runs (a threshold or release being dragged), where a restart would let
        peaks through until the envelopes had risen again. A restart still pending from setRaw is
        kept. Throws std::out_of_range ("parameter ID").
    */
    void setRawKeepingEnvelopes (Parameter id, int value);

    /** The stored raw value. Throws std::out_of_range ("parameter ID"). */
    int raw (Parameter id) const;

    /** fromNormalized followed by setRaw. */
    void setNormalized (Parameter id, double normalized);

    /** Computes the coefficients at the stored rate (44100 Hz before prepare) and zeroes both
        envelopes.
    */
    void updateCoefficients();

    /** Recomputes the coefficients if a raw value changed, zeroes both envelopes and resets the
        meters; leaves the resamplers, the dither and the buffers alone.
    */
    void reset();

    /** Peaks to 0 and minimumGain to 1. */
    void resetMeters() noexcept;

    /** Limits frames interleaved frames in place.
        Throws std::logic_error ("prepare must be called"; also for zero frames), then returns for
        zero frames, then std::invalid_argument ("null audio"), std::length_error ("audio block
        exceeds prepared capacity"), std::invalid_argument ("finite audio required").
    */
    void process (float* audio, std::size_t frames);

    /** Limits interleaved 16-bit samples in place (full scale 32768), truncating back.
        Throws as process, with "PCM block exceeds prepared capacity" for an oversized block.
    */
    void processPcm16 (short* audio, std::size_t frames);

    double getSampleRate() const noexcept                { return sampleRate; }
    std::uint32_t getChannels() const noexcept           { return channels; }
    std::size_t getMaximumFrames() const noexcept        { return maxFrames; }
    bool isPrepared() const noexcept                     { return prepared; }
    bool needsCoefficientUpdate() const noexcept         { return coefficientsDirty; }
    const Coefficients& getCoefficients() const noexcept { return coefficients; }
    double getEnvelopeA() const noexcept                 { return envelopeA; }
    double getEnvelopeB() const noexcept                 { return envelopeB; }

    /** Largest input magnitude per channel, after the channel gain, since the last meter reset. */
    std::array<float, 2> inputPeak { 0.0f, 0.0f };

    /** Largest output magnitude per channel (after the dither) since the last meter reset. */
    std::array<float, 2> outputPeak { 0.0f, 0.0f };

    /** Smallest gain the limiter stages and the ceiling applied to any channel of any frame since
        the last meter reset (the makeup is not part of it); 1 means no reduction.
    */
    float minimumGain = 1.0f;

private:
    using GainPair = std::array<float, 2>;

    /** The checks both entry points make before anything changes; false for an empty block. */
    bool acceptBlock (const void* audio, std::size_t frames, const char* oversizedMessage) const;

    /** Limits a block that passed the checks and holds only finite samples. */
    void limitBlock (float* audio, std::size_t frames);

    void refreshCoefficients();
    template <std::uint32_t numChannels, bool unityChannelGains>
    void limitOneTimes (float* audio, std::size_t frames, bool measureOutput) noexcept;
    template <std::uint32_t numChannels>
    void limitTwoTimes (float* audio, std::size_t frames, bool measureOutput);
    void measureOutputPeaks (const float* audio, std::size_t frames) noexcept;

    RawValues rawValues;
    double sampleRate = 44100.0;
    std::uint32_t channels = 1;
    Coefficients coefficients;
    double envelopeA = 0.0;
    double envelopeB = 0.0;
    std::array<LegacyResampler, 2> upsamplers;
    std::array<LegacyResampler, 2> downsamplers;
    FilteredDither dither;
    bool coefficientsDirty = true;
    bool prepared = false;
    std::size_t maxFrames = 0;
    std::array<std::vector<float>, 2> channelBuffers;
    std::array<std::vector<float>, 2> upsampledBuffers;
    std::vector<GainPair> gains;   // per-frame gains of the two-times path, between its stages and the ceiling
    std::vector<float> pcmBuffer;
};

} // namespace brennvark
