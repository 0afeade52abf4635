#include "Tessalorine.h"

// Preparation, release and block chunking.

void Tessalorine::prepareToPlay (double, int samplesPerBlock)
{
    maxBlockSize = samplesPerBlock < 2 ? 1 : samplesPerBlock;

    oversampler = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) getTotalNumOutputChannels(), 2,
                                                                    juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                    true, true);
    oversampler->initProcessing ((size_t) maxBlockSize);
    oversampler->reset();
    setLatencySamples (juce::roundToInt (oversampler->getLatencyInSamples()));
}

void Tessalorine::releaseResources()
{
    oversampler.reset();
}

void Tessalorine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (oversampler == nullptr)
        return;

    juce::ignoreUnused (buffer);
}

void Tessalorine::processChunk (juce::AudioBuffer<float>&) {}
void Tessalorine::publishMotion (const juce::AudioBuffer<float>&) {}
