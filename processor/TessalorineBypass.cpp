#include "Tessalorine.h"

#include <cmath>

// The host's bypass. The framework calls processBlockBypassed instead of processBlock while its
// bypass parameter is on. Bypassed audio is the input delayed by the latency the plug-in reports,
// so a bypassed track stays in line with every other one; switching between the two paths
// crossfades over 25 ms, like the section switches, instead of stepping.
//
// The delay line takes in every input sample, processed or bypassed, and the chain runs on while
// bypassed with its output set aside. Its filters, envelopes, ramps and limiter therefore always
// belong to the audio of the moment, and returning from the bypass fades into exactly the sound
// the plug-in would have made had it never been bypassed. A chain stopped while bypassed would
// come back with envelopes that do not fit the audio (empty, or left from audio long gone), and
// the Attack section would swell or dip until they had caught up: longer than the fade lasts.

void Tessalorine::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processHostBlock (buffer, true);
}

void Tessalorine::prepareBypass (double sampleRate)
{
    const int numChannels = std::min ((int) oversampler->numChannels, 2);

    bypassDelay.prepare (numChannels, getLatencySamples());
    // 25 ms at the host's rate; at absurd rates no longer than at the highest design rate.
    bypassFade.prepare ((int) std::floor (rampSeconds * std::min (sampleRate, corla::highestDesignRate)));
    bypassBuffer.setSize (numChannels, maxBlockSize);
}

void Tessalorine::processChunkOrBypass (juce::AudioBuffer<float>& chunk, bool bypassed)
{
    const int numChannels = chunk.getNumChannels();
    const int numSamples = chunk.getNumSamples();

    bypassFade.setBypassed (bypassed);

    if (bypassFade.isFullyProcessed())
    {
        for (int c = 0; c < numChannels; ++c)
            bypassDelay.push (c, chunk.getReadPointer (c), numSamples);

        processChunk (chunk);
        return;
    }

    for (int c = 0; c < numChannels; ++c)
        bypassDelay.process (c, chunk.getReadPointer (c), bypassBuffer.getWritePointer (c), numSamples);

    processChunk (chunk);

    if (bypassFade.isFullyBypassed())
    {
        for (int c = 0; c < numChannels; ++c)
            corla::copyFinite (bypassBuffer.getReadPointer (c), chunk.getWritePointer (c), numSamples);

        // Nothing the limiter does is heard.
        reductionMeter.store (0.0f, std::memory_order_relaxed);
        return;
    }

    // Between the two: the weight of the delayed input runs sample by sample.
    float* left = numChannels > 0 ? chunk.getWritePointer (0) : nullptr;
    float* right = numChannels > 1 ? chunk.getWritePointer (1) : nullptr;
    const float* dryLeft = bypassBuffer.getReadPointer (0);
    const float* dryRight = bypassBuffer.getReadPointer (bypassBuffer.getNumChannels() - 1);

    for (int i = 0; i < numSamples; ++i)
    {
        const float weight = bypassFade.next();

        if (left != nullptr)
            left[i] = corla::crossfade (left[i], dryLeft[i], weight);

        if (right != nullptr)
            right[i] = corla::crossfade (right[i], dryRight[i], weight);
    }
}
