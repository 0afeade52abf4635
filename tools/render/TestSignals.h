#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** Deterministic test signals: the same arguments always give the same samples. */
namespace kalustra::signals
{
    /** A drum-like loop at 120 beats per minute on a sixteenth-note grid: kicks (a pitch-falling,
        decaying sine), snares (a decaying noise burst over a decaying tone) and closed hats (short
        bursts of differentiated noise). Every channel carries the same signal; peaks reach
        about -3 dBFS (RMS about -16 dBFS). */
    juce::AudioBuffer<float> drums (double sampleRate, int channels, int numSamples);

    /** A steady sine of the given peak amplitude and frequency, starting at phase 0. */
    juce::AudioBuffer<float> sine (double sampleRate, int channels, int numSamples,
                                   double frequencyHz, float amplitude);

    /** Uniform white noise in -amplitude..amplitude, an independent sequence per channel. */
    juce::AudioBuffer<float> noise (int channels, int numSamples, float amplitude, std::uint32_t seed);

    /** A small linear congruential generator, so the signals never depend on the library's
        random number generator. */
    struct Lcg
    {
        std::uint32_t state;

        /** Next value, uniform in -1..1. */
        float next() noexcept
        {
            state = state * 1664525u + 1013904223u; // Numerical Recipes constants
            return (float) ((double) state / 2147483648.0 - 1.0);
        }
    };
}
