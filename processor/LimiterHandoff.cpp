#include "Tessalorine.h"

#include <cmath>
#include <limits>

// The full edition's hand-off to the legacy limiter engine: preparation, the control at the start
// of each chunk, the pass over each downsampled sub-chunk and the reduction meter's source.

namespace
{
    // The rates the engine accepts; outside them the full edition runs its chain without the
    // limiter. The engine takes blocks of up to 2^20 frames, so it accepts every chunk length.
    constexpr double lowestEngineRate = 8000.0;
    constexpr double highestEngineRate = 384000.0;
    static_assert (corla::longestChunk <= (1 << 20));

    constexpr float switchOnThreshold = 0.5f;
    constexpr float hundredthsPerDecibel = 100.0f;

    constexpr int allFrames = std::numeric_limits<int>::max();

    float loadParameter (const juce::AudioProcessorValueTreeState& parameters, const char* id) noexcept
    {
        auto* value = parameters.getRawParameterValue (id);
        return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
    }

    bool engineAccepts (double sampleRate, std::uint32_t channels) noexcept
    {
        return std::isfinite (sampleRate)
            && sampleRate >= lowestEngineRate && sampleRate <= highestEngineRate
            && (channels == 1 || channels == 2);
    }
}

void Tessalorine::prepareLimiter (double sampleRate)
{
    limiterPrepared = false;
    limiterHoldFrames = 0;
    // The hold covers the gains' ramp, which lasts 25 ms at the rate the chain is designed for.
    limiterHoldLength = (int) std::ceil (rampSeconds * corla::designRateFor (sampleRate)) + getLatencySamples();
    limiterChannels = (std::uint32_t) std::max (0, getTotalNumOutputChannels());

    // A rate the engine refuses leaves the full edition without its limiter until the next
    // preparation: the chain still runs and the reduction meter reads 0. The engine's own checks
    // would throw; they are met here first so nothing is thrown at all.
    if (! engineAccepts (sampleRate, limiterChannels))
    {
        interleaveBuffer.clear();
        interleaveBuffer.shrink_to_fit();
        return;
    }

    try
    {
        interleaveBuffer.assign ((size_t) maxBlockSize * limiterChannels, 0.0f);

        limiter.prepare (sampleRate, limiterChannels, (size_t) maxBlockSize);
        limiter.setRaw (brennvark::Parameter::reconstruct2x, 0);
        limiter.setRaw (brennvark::Parameter::bypassDither, 1);
        limiterPrepared = true;
    }
    catch (const std::exception&)
    {
        // Out of memory for the buffers: the edition runs without the limiter, as above.
        interleaveBuffer.clear();
    }
}

int Tessalorine::runLimiterControl (int numFrames)
{
    if (! editions::isFull (editionIndex))
    {
        limiterWasEnabled = false;
        return 0;
    }

    const bool switchOn = loadParameter (parameters, "limiter_enabled") >= switchOnThreshold;
    int limitedFrames = 0;

    if (switchOn && limiterPrepared)
    {
        // A rise restarts the engine, unless it is still running on after a switch-off.
        if (! limiterWasEnabled && limiterHoldFrames == 0)
            limiter.reset();

        limiterHoldFrames = 0;

        // Threshold and release move without restarting the envelopes: a control dragged while
        // audio runs keeps limiting all the way.
        const int threshold = juce::roundToInt (hundredthsPerDecibel * loadParameter (parameters, "limiter_threshold"));
        if (limiter.raw (brennvark::Parameter::threshold) != threshold)
            limiter.setRawKeepingEnvelopes (brennvark::Parameter::threshold, threshold);

        const int release = juce::roundToInt (loadParameter (parameters, "limiter_release"));
        if (limiter.raw (brennvark::Parameter::release) != release)
            limiter.setRawKeepingEnvelopes (brennvark::Parameter::release, release);

        limitedFrames = allFrames;
    }
    else if (limiterPrepared)
    {
        // Switched off while a gain or an amount is still ramping (a preset, a state or automation
        // that lowers the gains in the same block): the engine runs on, with the settings it had,
        // until that ramp has run its course through the chain, so the gains still high from
        // before are never heard unlimited. A switch-off on its own takes effect at once.
        if (limiterWasEnabled && smoothersMoving())
            limiterHoldFrames = limiterHoldLength;

        limitedFrames = std::min (limiterHoldFrames, numFrames);
        limiterHoldFrames -= limitedFrames;
    }

    limiterWasEnabled = switchOn;
    limiter.resetMeters();

    return limitedFrames;
}

void Tessalorine::runLimiterPass (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length)
{
    const auto frameChannels = (int) limiterChannels;

    if (frameChannels == 0)
        return;

    // Frame-major copy for the engine; a non-finite sample (or a channel the host did not deliver)
    // goes in as silence, so the engine never refuses the block.
    for (int c = 0; c < frameChannels; ++c)
    {
        const float* source = c < numChannels ? buffer.getReadPointer (c, start) : nullptr;

        for (int f = 0; f < length; ++f)
        {
            const float x = source != nullptr ? source[f] : 0.0f;
            interleaveBuffer[(size_t) (f * frameChannels + c)] = std::isfinite (x) ? x : 0.0f;
        }
    }

    limiter.process (interleaveBuffer.data(), (size_t) length);

    for (int c = 0; c < std::min (frameChannels, numChannels); ++c)
    {
        float* destination = buffer.getWritePointer (c, start);

        for (int f = 0; f < length; ++f)
            destination[f] = interleaveBuffer[(size_t) (f * frameChannels + c)];
    }
}
