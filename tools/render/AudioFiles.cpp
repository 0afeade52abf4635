/*
 * Moves audio between WAV files and float buffers, and reduces a stretch of samples to peak, RMS
 * and crest figures. Reading and writing report trouble through a false result and a message, so
 * the caller picks how to show it. The measuring side stays in linear gain; decibels are worked
 * out on request, which lets one result be printed in both forms.
 */
#include "AudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace kalustra::audio
{
    namespace
    {
        // Zero gets its own branch because it has no finite logarithm. A gain of 0.5 gives about
        // -6.02 dB.
        double toDb (double gain)
        {
            return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity();
        }
    }

    bool readWav (const juce::File& file, WavData& out, juce::String& error)
    {
        juce::WavAudioFormat wav;
        // release() gives the stream away: the reader owns it once created, and the true flag
        // makes the format delete it when opening fails.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
        {
            error = "cannot read WAV file " + file.getFullPathName();
            return false;
        }

        // The buffer counts samples in int while the reader counts in 64 bits, so this must come
        // before the casts below. At 48000 Hz the limit is about 12.4 hours.
        if (reader->lengthInSamples > std::numeric_limits<int>::max())
        {
            error = "WAV file too long: " + file.getFullPathName();
            return false;
        }

        out.sampleRate = reader->sampleRate;
        out.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&out.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        return true;
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, juce::String& error)
    {
        // An output stream on an existing file starts at its end, so without the delete the new
        // WAV would land behind the old data.
        file.deleteFile();
        auto stream = file.createOutputStream();

        if (stream == nullptr)
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                               (unsigned int) samples.getNumChannels(),
                                                                               32, {}, 0));
        // A failed createWriterFor leaves the stream with its unique_ptr, which frees it on this
        // return. Releasing it before the check would leak it.
        if (writer == nullptr)
        {
            error = "the WAV writer refused the format";
            return false;
        }

        stream.release(); // the writer owns the stream now
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        return true;
    }

    double Levels::peakDb() const { return toDb (peak); }
    double Levels::rmsDb() const  { return toDb (rms); }
    // Silence has no ratio to take, hence the guard against 0/0. A sine of amplitude 0.5 has an
    // RMS of about 0.354, a ratio of 1.414 and so a crest of 3.01 dB.
    double Levels::crestDb() const { return rms > 0.0 ? toDb (peak / rms) : 0.0; }

    Levels measure (const juce::AudioBuffer<float>& samples, int start, int length)
    {
        // A start past the end becomes the end, which leaves an empty range and zero levels. With
        // 1000 samples, start 900 and length 200, the range is 900 to 1000.
        start = juce::jlimit (0, samples.getNumSamples(), start);
        const auto end = length < 0 ? samples.getNumSamples() : juce::jmin (samples.getNumSamples(), start + length);

        Levels levels;
        double sumOfSquares = 0.0;
        long count = 0;

        for (int c = 0; c < samples.getNumChannels(); ++c)
        {
            const auto* data = samples.getReadPointer (c);

            for (int i = start; i < end; ++i)
            {
                const double v = data[i];

                // One NaN would turn the whole sum into NaN, so such samples only clear the flag.
                // They are not counted either, so the RMS is the mean over the finite samples.
                if (! std::isfinite (v))
                {
                    levels.finite = false;
                    continue;
                }

                levels.peak = std::max (levels.peak, std::abs (v));
                sumOfSquares += v * v;
                ++count;
            }
        }

        levels.rms = count > 0 ? std::sqrt (sumOfSquares / (double) count) : 0.0;
        return levels;
    }

    juce::String describe (const Levels& levels)
    {
        return "peak=" + juce::String (levels.peak, 6)
             + " peak_dbfs=" + juce::String (levels.peakDb(), 3)
             + " rms=" + juce::String (levels.rms, 6)
             + " rms_dbfs=" + juce::String (levels.rmsDb(), 3)
             + " crest_db=" + juce::String (levels.crestDb(), 3)
             + (levels.finite ? "" : " non_finite=1");
    }
}
