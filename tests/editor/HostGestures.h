#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

/** What a host sees of the editor's edits: the change gestures begun and ended per parameter
    index, and every value change that arrived while no gesture of its parameter was open. */
struct HostGestures : juce::AudioProcessorListener
{
    explicit HostGestures (juce::AudioProcessor& processorIn) : processor (processorIn) { processor.addListener (this); }
    ~HostGestures() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++changes[index];
        if (open[index] <= 0)
            ++changesOutside[index];
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; ++open[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; --open[index]; }

    void clear() { begins.clear(); ends.clear(); open.clear(); changes.clear(); changesOutside.clear(); }

    juce::AudioProcessor& processor;
    std::map<int, int> begins, ends, open, changes, changesOutside;
};
