#include "Tessalorine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// The full edition's hand-off to the legacy limiter engine: preparation, the control at the start
// of each chunk, the pass over each downsampled sub-chunk and the reduction meter's source.
//
// The limiter switch crossfades between the limited and the unlimited output over 25 ms, as the
// section switches and the host's bypass do, instead of stepping. The engine has no look-ahead on
// the path the plug-in runs: it limits each frame in place, so its output is in line with the
// unlimited one and the two mix frame by frame. Switched off, the engine runs on until the fade has
// reached the unlimited output (after any hold, see runLimiterControl); switched on, it starts
// afresh unless it is still running on, and the output fades from unlimited to limited.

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
    // 25 ms at the host's rate, the bypass fade's length. The first switch setting after a
    // preparation takes effect at once.
    limiterFade.prepare ((int) std::floor (rampSeconds * std::min (sampleRate, corla::highestDesignRate)));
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

bool Tessalorine::limiterRunsOn() const noexcept
{
    // After a switch-off the engine runs through the hold and then the fade to the unlimited side.
    return limiterHoldFrames > 0 || (limiterFade.settled && ! limiterFade.isFullyBypassed());
}

Tessalorine::LimiterChunk Tessalorine::runLimiterControl (int numFrames)
{
    limiterLargestShare = 0.0f;

    if (! editions::isFull (editionIndex))
    {
        limiterWasEnabled = false;
        return {};
    }

    const bool switchOn = loadParameter (parameters, "limiter_enabled") >= switchOnThreshold;
    LimiterChunk chunk;

    if (switchOn && limiterPrepared)
    {
        // A rise restarts the engine, unless it is still running on after a switch-off: then the
        // fade turns around where it is and the envelopes carry on.
        if (! limiterWasEnabled && ! limiterRunsOn())
            limiter.reset();

        limiterFade.setBypassed (false);

        limiterHoldFrames = 0;

        // Threshold and release move without restarting the envelopes: a control dragged while
        // audio runs keeps limiting all the way.
        const int threshold = juce::roundToInt (hundredthsPerDecibel * loadParameter (parameters, "limiter_threshold"));
        if (limiter.raw (brennvark::Parameter::threshold) != threshold)
            limiter.setRawKeepingEnvelopes (brennvark::Parameter::threshold, threshold);

        const int release = juce::roundToInt (loadParameter (parameters, "limiter_release"));
        if (limiter.raw (brennvark::Parameter::release) != release)
            limiter.setRawKeepingEnvelopes (brennvark::Parameter::release, release);

        chunk = { allFrames, allFrames };
    }
    else if (limiterPrepared)
    {
        // Switched off while a gain or an amount is still ramping (a preset, a state or automation
        // that lowers the gains in the same block): the output stays limited, with the settings
        // the engine had, until that ramp has run its course through the chain, so the gains
        // still high from before are never heard unlimited. Then, or at once after a switch-off
        // on its own, the output fades to the unlimited one while the engine runs on.
        if (limiterWasEnabled && smoothersMoving())
            limiterHoldFrames = limiterHoldLength;

        limiterFade.setBypassed (true);

        const int held = std::min (limiterHoldFrames, numFrames);
        limiterHoldFrames -= held;

        // Over the held frames the fade moves towards the limited side (it is there already
        // unless the switch rose moments before); from where that leaves it, it needs
        // rampLength - position frames to reach the unlimited side.
        const int positionAfterHold = std::max (0, limiterFade.position - held);
        const int fadeFrames = limiterFade.rampLength - positionAfterHold;

        chunk.towardsLimitedFrames = held;
        chunk.engineFrames = std::min (numFrames, held + fadeFrames);
    }

    limiterWasEnabled = switchOn;
    limiter.resetMeters();

    return chunk;
}

void Tessalorine::runLimiterPass (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length,
                                  const LimiterChunk& limiterChunk)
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

    const int outputChannels = std::min (frameChannels, numChannels);

    // Limited and staying limited: the engine's output as it is.
    if (limiterFade.isFullyProcessed() && start + length <= limiterChunk.towardsLimitedFrames)
    {
        for (int c = 0; c < outputChannels; ++c)
        {
            float* destination = buffer.getWritePointer (c, start);

            for (int f = 0; f < length; ++f)
                destination[f] = interleaveBuffer[(size_t) (f * frameChannels + c)];
        }

        limiterLargestShare = 1.0f;
        return;
    }

    // Within the fade: the buffer still holds the unlimited output, which the engine's output is
    // mixed with frame by frame.
    std::array<float*, 2> destinations {};
    for (int c = 0; c < std::min (outputChannels, 2); ++c)
        destinations[(size_t) c] = buffer.getWritePointer (c, start);

    for (int f = 0; f < length; ++f)
    {
        limiterFade.setBypassed (start + f >= limiterChunk.towardsLimitedFrames);
        const float unlimitedShare = limiterFade.next();
        limiterLargestShare = std::max (limiterLargestShare, 1.0f - unlimitedShare);

        for (int c = 0; c < std::min (outputChannels, 2); ++c)
        {
            float& sample = destinations[(size_t) c][f];
            sample = corla::crossfade (interleaveBuffer[(size_t) (f * frameChannels + c)], sample, unlimitedShare);
        }
    }
}
