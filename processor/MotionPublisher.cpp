/*
 * Reduces audio and the host's transport to the figures a CorlaMotion record carries. Scope
 * samples go straight into the record's ring, and the summary writeScope returns feeds scopeLevel;
 * band levels and transport values go back to the caller. The functions keep no state between
 * calls: write count, decimation phase and filters belong to the caller. designAnalysisFilters has
 * to run before measureBands, and completePublication comes last.
 */
#include "MotionPublisher.h"

#include "Decibels.h"
#include "ProcessingLimits.h"

#include <cmath>

namespace corla
{

float scopeSample (float left, float right) noexcept
{
    constexpr float scopeLimit = 2.0f; // scope samples are clamped to -2..2

    const float l = std::fabs (left), r = std::fabs (right);
    // The channel with the larger magnitude wins with its sign kept, so 0.5 and -0.8 give -0.8. A
    // NaN on either side selects the right channel, which then shows as 0 if it is not finite
    // itself.
    const float v = (r > l || std::isnan (l) || std::isnan (r)) ? right : left;

    if (! std::isfinite (v))
        return 0.0f;

    return juce::jlimit (-scopeLimit, scopeLimit, v);
}

ScopeTake writeScope (CorlaMotion& motion, std::uint32_t& writeCount, int& phase, int decimation,
                      const float* left, const float* right, int numSamples) noexcept
{
    ScopeTake take;
    int pos = phase;

    for (; pos < numSamples; pos += decimation)
    {
        const float u = scopeSample (left[pos], right[pos]);
        // 256 divides 2^32, so the slot sequence stays unbroken when the count wraps.
        motion.scope[writeCount % CorlaMotion::scopeSize].store (u, std::memory_order_relaxed);
        ++writeCount;

        take.sumOfSquares += u * u;
        take.peak = std::max (take.peak, std::fabs (u));
        ++take.count;
    }

    // Carries the overshoot into the next chunk so the spacing holds across chunk borders: with
    // decimation 4, phase 1 and 10 samples, positions 1, 5 and 9 are taken and the next chunk
    // starts at 3.
    phase = pos - numSamples;
    return take;
}

float scopeLevel (const ScopeTake& take) noexcept
{
    constexpr float rmsShare = 0.7f, peakShare = 0.3f;
    // Needs a take of at least one sample, as the mean divides by its count.
    return std::sqrt (take.sumOfSquares / (float) take.count) * rmsShare + take.peak * peakShare;
}

float analysisHighCorner (double sampleRate) noexcept
{
    constexpr double cornerShareOfRate = 0.4, cornerHz = 4000.0;
    // Keeps the corner below half the sample rate: 8000 Hz gives 3200 Hz, and from 10 kHz up it is
    // 4000 Hz.
    return (float) std::min (cornerShareOfRate * sampleRate, cornerHz);
}

void designAnalysisFilters (std::array<AnalysisFilters, 2>& filters, double sampleRate)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    // Q of the two second-order halves of a fourth-order Butterworth: 1/(2 cos(π/8)), 1/(2 cos(3π/8)).
    constexpr float butterworthQ1 = 0.5411961f, butterworthQ2 = 1.306563f;
    constexpr float lowCornerHz = 180.0f;
    constexpr float midCentreHz = 1700.0f, midQ = 1.1f;

    const float highCorner = analysisHighCorner (sampleRate);

    for (auto& channel : filters)
    {
        // measureBands relies on this slot order: 0 and 1 high, 2 and 3 low, 4 mid. Each make call
        // allocates, so this belongs in preparation.
        channel[0].coefficients = Coefficients::makeHighPass (sampleRate, highCorner, butterworthQ1);
        channel[1].coefficients = Coefficients::makeHighPass (sampleRate, highCorner, butterworthQ2);
        channel[2].coefficients = Coefficients::makeLowPass (sampleRate, lowCornerHz, butterworthQ1);
        channel[3].coefficients = Coefficients::makeLowPass (sampleRate, lowCornerHz, butterworthQ2);
        channel[4].coefficients = Coefficients::makeBandPass (sampleRate, midCentreHz, midQ);

        for (auto& filter : channel)
            filter.reset();
    }
}

BandLevels measureBands (std::array<AnalysisFilters, 2>& filters, const juce::AudioBuffer<float>& chunk) noexcept
{
    const int numChannels = std::min (chunk.getNumChannels(), 2);
    const int numSamples = chunk.getNumSamples();
    float high = 0.0f, low = 0.0f, mid = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        auto& f = filters[(size_t) c];
        const float* samples = chunk.getReadPointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = admittedInput (samples[i]);
            const float h = f[1].processSample (f[0].processSample (x));
            const float l = f[3].processSample (f[2].processSample (x));
            const float m = f[4].processSample (x);
            high += h * h;
            low += l * l;
            mid += m * m;
        }
    }

    // The mean runs over both channels' samples together, so the chunk must hold at least one
    // channel and one sample.
    const float share = 1.0f / (float) (numChannels * numSamples);
    return { std::sqrt (high * share), std::sqrt (low * share), std::sqrt (mid * share) };
}

HostPosition readHostPosition (juce::AudioPlayHead* playHead) noexcept
{
    HostPosition result;

    if (playHead == nullptr)
        return result;

    const auto position = playHead->getPosition();

    if (! position.hasValue())
        return result;

    if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm))
        result.tempoBpm = (float) *bpm;

    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq) && position->getIsPlaying())
        result.beatPhase = (float) (*ppq - std::floor (*ppq));

    return result;
}

float inputClipGain (float inDecibels) noexcept
{
    constexpr float decibelsToExponent = 0.05f; // 10^(dB/20) = 10^(dB × 0.05)
    return inDecibels > silenceDecibels ? ::exp10f (inDecibels * decibelsToExponent) : 0.0f;
}

void completePublication (CorlaMotion& motion, std::uint32_t writeCount) noexcept
{
    // A reader that acquires the new sequence value also sees this count and the stores made
    // before it.
    motion.writeCount.store (writeCount, std::memory_order_release);
    motion.sequence.fetch_add (1, std::memory_order_release);
}

} // namespace corla
