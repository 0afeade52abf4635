#pragma once

// A plain, literal implementation of the limiter's per-sample arithmetic, one step after the
// other with the engine's documented buffers, kept as the yardstick that the optimised engine in
// limiter/ must match bit for bit. It performs no argument checks.

#include "limiter/Coefficients.h"
#include "limiter/Extended.h"
#include "limiter/FilteredDither.h"
#include "limiter/LegacyResampler.h"
#include "limiter/Parameters.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brennvark::reference
{

using brennvark::Extended;

double plainAdvanceEnvelope (double level, double envelope, double step);
double plainSoftKneeGain (double envelope, const Coefficients& c);
double plainMainGain (double envelope, const Coefficients& c);

/** The resampler's filtering done sample by sample on the circular history. The design is taken
    from a prepared LegacyResampler.
*/
struct ReferenceResampler
{
    void adoptDesign (const LegacyResampler& designed);
    std::size_t process (const float* source, std::size_t count, float* destination);

    std::uint32_t interpolation = 1;
    std::uint32_t decimation = 1;
    std::size_t taps = 0;
    std::size_t position = 0;
    std::vector<float> history;
    std::vector<std::vector<float>> phases;
};

struct ReferenceLimiter
{
    ReferenceLimiter();

    void prepare (double rate, unsigned numChannels, std::size_t maximumFrames);
    void setRaw (Parameter id, int value);

    /** A raw value moved between two frames with the envelopes running on: the coefficients for
        the new value replace the old ones at once; both envelopes keep their values. */
    void switchCoefficients (Parameter id, int value);
    void reset();
    void resetMeters();
    void process (float* audio, std::size_t frames);
    void processPcm16 (short* audio, std::size_t frames);

    RawValues rawValues;
    double sampleRate = 44100.0;
    std::uint32_t channels = 1;
    Coefficients coefficients;
    double envelopeA = 0.0;
    double envelopeB = 0.0;
    std::array<float, 2> inputPeak { 0.0f, 0.0f };
    std::array<float, 2> outputPeak { 0.0f, 0.0f };
    float minimumGain = 1.0f;
    std::array<ReferenceResampler, 2> upsamplers;
    std::array<ReferenceResampler, 2> downsamplers;
    FilteredDither dither;
    bool coefficientsDirty = true;
    std::size_t maxFrames = 0;
    std::array<std::vector<float>, 2> channelBuffers;
    std::array<std::vector<float>, 2> upsampledBuffers;
    std::vector<std::array<float, 2>> gains;
    std::vector<float> pcmBuffer;
};

} // namespace brennvark::reference
