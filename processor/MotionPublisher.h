#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

#include "CorlaMotion.h"

/** The analysis behind CorlaMotion: the scope, the band levels and the host position of one chunk.
    Tessalorine::publishMotion calls these in order and stores the results. */
namespace corla
{

//==============================================================================
/** The sample the scope takes from one frame: the channel of larger magnitude (a tie and a NaN-free
    pair with |R| not above |L| take L; a NaN on either side takes R), clamped to -2..2, and 0 where
    that sample is infinite or not a number. */
float scopeSample (float left, float right) noexcept;

/** What one chunk gave the scope. */
struct ScopeTake
{
    int count = 0;            // samples taken
    float sumOfSquares = 0.0f;
    float peak = 0.0f;        // largest magnitude taken
};

/** Takes every `decimation`-th frame from `phase` on into the ring of `motion` (relaxed stores), slot
    `writeCount` modulo the ring size, counting `writeCount` up (wrapping). Leaves `phase` at the
    carry into the next chunk. `right` may equal `left` for a mono chunk. */
ScopeTake writeScope (CorlaMotion& motion, std::uint32_t& writeCount, int& phase, int decimation,
                      const float* left, const float* right, int numSamples) noexcept;

/** 0.7 × RMS + 0.3 × peak of what the scope took; only meaningful when take.count > 0. */
float scopeLevel (const ScopeTake& take) noexcept;

//==============================================================================
/** Per channel: high-pass, high-pass (a fourth-order pair at fHi), low-pass, low-pass (a fourth-order
    pair at 180 Hz) and a band-pass at 1700 Hz, all at the host rate. */
using AnalysisFilters = std::array<juce::dsp::IIR::Filter<float>, 5>;

/** The analysis high-pass corner: 0.4 × fs below 10 kHz, 4 kHz from there on. */
float analysisHighCorner (double sampleRate) noexcept;

/** Designs both channels' filters for the rate and clears them. Allocates: preparation only. */
void designAnalysisFilters (std::array<AnalysisFilters, 2>& filters, double sampleRate);

struct BandLevels
{
    float high = 0.0f, low = 0.0f, mid = 0.0f; // RMS over the chunk and its first two channels
};

/** Runs the first min(channels, 2) channels of the chunk through their filters; non-finite samples
    and magnitudes above largestInputMagnitude enter as 0. The chunk must hold at least one channel
    and one sample. */
BandLevels measureBands (std::array<AnalysisFilters, 2>& filters, const juce::AudioBuffer<float>& chunk) noexcept;

//==============================================================================
struct HostPosition
{
    float tempoBpm = 0.0f;   // 0 unless the host gives a positive finite tempo
    float beatPhase = -1.0f; // fraction of the quarter-note position while playing, else -1
};

HostPosition readHostPosition (juce::AudioPlayHead* playHead) noexcept;

//==============================================================================
/** 10^(in/20) of the input gain for the clip check, as exp10 of in × 0.05 in single precision;
    0 at or below -100 dB. */
float inputClipGain (float inDecibels) noexcept;

/** Ends a publication: the scope count with release order, then the sequence incremented with
    release order, after every other store of the publication. */
void completePublication (CorlaMotion& motion, std::uint32_t writeCount) noexcept;

} // namespace corla
