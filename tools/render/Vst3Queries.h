#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** Questions a host asks a loaded plug-in straight through its VST3 interfaces (IAudioProcessor,
    IUnitInfo), reached from the framework's hosted instance. */
namespace kalustra::host
{
    struct Vst3ProgramList
    {
        juce::String listName;
        juce::StringArray programNames;
    };

    /** IAudioProcessor::getLatencySamples; nothing when the instance exposes no VST3 processor. */
    std::optional<std::uint32_t> vst3LatencySamples (juce::AudioPluginInstance& plugin);

    /** IAudioProcessor::getTailSamples. */
    std::optional<std::uint32_t> vst3TailSamples (juce::AudioPluginInstance& plugin);

    /** Every program list of the component's IUnitInfo with its program names, in list order. */
    std::vector<Vst3ProgramList> vst3ProgramLists (juce::AudioPluginInstance& plugin);
}
