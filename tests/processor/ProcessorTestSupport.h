#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "TessalorineTestAccess.h"

/** Small helpers shared by the processor's signal-path tests. */
namespace processortest
{
    inline void setPlain (Tessalorine& p, const char* id, float plainValue)
    {
        auto* param = p.getParameterTree().getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    /** An edition with the given section amounts (all switches on), prepared. */
    inline std::unique_ptr<Tessalorine> prepared (int edition, float amount, double rate = 44100.0, int block = 512)
    {
        auto p = std::make_unique<Tessalorine> (edition);

        if (edition < 0)
            for (const auto& row : corlaSections)
                setPlain (*p, row.valueId, amount);
        else
            setPlain (*p, corlaSections[(size_t) edition].valueId, amount);

        p->prepareToPlay (rate, block);
        return p;
    }

    /** A stereo test signal: decaying tone bursts with sharp onsets over quiet noise. */
    inline juce::AudioBuffer<float> bursts (int numChannels, int numSamples, double rate = 44100.0)
    {
        juce::AudioBuffer<float> b (numChannels, numSamples);
        juce::Random random (11);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                const int phase = i % 2205;
                const float envelope = 0.8f * std::exp (-(float) phase / 400.0f);
                const float tone = std::sin ((float) (juce::MathConstants<double>::twoPi * (110.0 + 50.0 * c) * i / rate));
                b.setSample (c, i, envelope * tone + 0.01f * (random.nextFloat() - 0.5f));
            }

        return b;
    }

    /** Processes the buffer in host blocks of the given length. */
    inline void processInBlocks (Tessalorine& p, juce::AudioBuffer<float>& buffer, int blockLength)
    {
        juce::MidiBuffer midi;
        std::vector<float*> channels ((size_t) buffer.getNumChannels());

        for (int start = 0; start < buffer.getNumSamples(); start += blockLength)
        {
            const int n = std::min (blockLength, buffer.getNumSamples() - start);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                channels[(size_t) c] = buffer.getWritePointer (c, start);
            juce::AudioBuffer<float> block (channels.data(), buffer.getNumChannels(), n);
            p.processBlock (block, midi);
        }
    }

    /** Number of samples whose bits differ between the first `numChannels` channels of two buffers. */
    inline int bitDifferences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numChannels)
    {
        int count = 0;
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const float x = a.getSample (c, i), y = b.getSample (c, i);
                count += std::memcmp (&x, &y, sizeof x) == 0 ? 0 : 1;
            }
        return count;
    }
}
