#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

/** Hosting helpers shared by the render tool and the host-level tests.

    Everything here drives a built VST3 bundle the way a DAW does: the framework's VST3 hosting code
    scans the bundle, creates the plug-in through its factory and talks to it only through the VST3
    interfaces (juce::AudioPluginInstance). Nothing links the plug-in's own code.
*/
namespace kalustra::host
{
    /** The framework's VST3 hosting, set up once per process. */
    class PluginLoader
    {
    public:
        PluginLoader();

        /** Scans a ".vst3" bundle folder and returns the descriptions of the plug-ins it holds. */
        juce::OwnedArray<juce::PluginDescription> scan (const juce::File& bundle);

        /** Scans the bundle and instantiates its first (and for our bundles only) audio module.
            Returns null and fills `error` when the bundle cannot be scanned or instantiated. */
        std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate,
                                                         int blockSize, juce::String& error);

    private:
        juce::AudioPluginFormatManager formats;
    };

    /** Main-bus layout with `channels` channels (1 mono, 2 stereo) on both input and output. */
    juce::AudioProcessor::BusesLayout layoutFor (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);
    juce::AudioChannelSet channelSetFor (int channels);

    /** Switches the instance to `channels` in and out; false when the plug-in refuses. */
    bool setChannelCount (juce::AudioPluginInstance& plugin, int channels);

    /** The host-side parameters without the bypass parameter, in the order the plug-in lists them. */
    std::vector<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance& plugin);

    /** The VST3 parameter ID a JUCE-built plug-in gives the parameter with the string ID `id`
        (the framework's wrapper hashes the string and clears the sign bit). */
    std::uint32_t vst3ParameterIdFor (const juce::String& id);

    /** The VST3 parameter ID of a hosted parameter. */
    std::uint32_t vst3ParameterIdOf (const juce::AudioProcessorParameter& parameter);

    /** Finds a parameter by the plug-in's string ID ("punch"), by its name as the host shows it
        ("Attack", case-insensitive) or by its numeric VST3 ID. The bypass parameter is found by
        "bypass". Returns null when nothing matches. */
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key);

    /** Sets a parameter from a value in its own units, converted by the plug-in itself
        (VST3 string-to-value); returns the normalised value that was set. */
    float setFromPlainText (juce::AudioProcessorParameter& parameter, const juce::String& plainValue);

    /** Sets a parameter's normalised value (0..1) as a host does when it automates it. */
    void setNormalised (juce::AudioProcessorParameter& parameter, float normalisedValue);

    /** Runs the host's message loop for a while, as a DAW's event loop does all the time: a
        plug-in announces a new latency (VST3 restartComponent) from its own message thread, and
        the host picks that up on its message thread. Call on the message thread. */
    void dispatchHostMessages (int milliseconds = 200);

    /** prepareToPlay followed by dispatchHostMessages, so that the host has seen the latency
        the plug-in reported while it prepared. */
    void prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

    /** Runs `audio` through the prepared plug-in in place, in blocks of at most `blockSize`
        samples; `audio` must have as many channels as the plug-in's main buses. */
    void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize);

    /** The plug-in's saved state as the host stores it. */
    juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin);
}
