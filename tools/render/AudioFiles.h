#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Reading and writing WAV files and measuring levels, for the render tool and the tests. */
namespace kalustra::audio
{
    struct WavData
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
    };

    /** Reads a WAV file (any bit depth the framework reads); false with `error` filled on failure. */
    bool readWav (const juce::File& file, WavData& out, juce::String& error);

    /** Writes 32-bit float WAV; false with `error` filled on failure. */
    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   juce::String& error);

    /** Peak, RMS and crest factor over all channels of a stretch of audio. */
    struct Levels
    {
        double peak = 0.0;       // largest magnitude
        double rms = 0.0;        // root mean square over every sample of every channel
        bool finite = true;      // false when any sample is NaN or infinite

        double peakDb() const;   // dBFS, -inf for silence
        double rmsDb() const;    // dBFS, -inf for silence
        double crestDb() const;  // peak over RMS in dB, 0 for silence
    };

    /** Levels of samples [start, start + length) of every channel; length < 0 means to the end. */
    Levels measure (const juce::AudioBuffer<float>& samples, int start = 0, int length = -1);

    /** One line "peak=... peak_dbfs=... rms=... rms_dbfs=... crest_db=..." for scripts to read. */
    juce::String describe (const Levels& levels);
}
