#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

/** Checks on processed audio shared by the processor, realtime and host-level tests. */
namespace audiochecks
{
    /** How many samples of the buffer, over all its channels, are infinite or NaN. */
    inline int nonFiniteSamples (const juce::AudioBuffer<float>& audio)
    {
        int count = 0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                count += std::isfinite (audio.getSample (c, i)) ? 0 : 1;
        return count;
    }

    /** The largest magnitude in the buffer, or infinity where any sample is not finite (so that a
        bound on the peak also fails for NaN). */
    inline float peakOrInfinity (const juce::AudioBuffer<float>& audio)
    {
        return nonFiniteSamples (audio) > 0 ? std::numeric_limits<float>::infinity()
                                            : audio.getMagnitude (0, audio.getNumSamples());
    }
}
