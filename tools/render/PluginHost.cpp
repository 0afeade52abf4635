/*
 * Loads a VST3 bundle through the framework's hosting classes and takes the instance through the
 * steps of a host session. The expected order is load, channel layout, parameter values, prepare,
 * then block processing, because processing relies on the layout and the preparation done before
 * it. Values set from text pass through the plug-in's own conversion and then the same
 * gesture-wrapped path as normalised ones. Message dispatching is tied to the message thread.
 */
#include "PluginHost.h"

#include <thread>

namespace juce
{
    // The framework's Linux event loop: dispatches one pending message, or returns false when
    // none is pending and `returnIfNoPendingMessages` is set. Its MessageManager offers no public
    // way to run the loop for a while in a program without modal loops, so the host helpers call
    // it directly.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kalustra::host
{
    PluginLoader::PluginLoader()
    {
        // The manager takes ownership of the format. Only VST3 is registered, so scanning and
        // loading consider no other plug-in type.
        formats.addFormat (new juce::VST3PluginFormat());
    }

    juce::OwnedArray<juce::PluginDescription> PluginLoader::scan (const juce::File& bundle)
    {
        juce::OwnedArray<juce::PluginDescription> found;

        // Each format appends to the same array, so an array left empty is how load learns that
        // nothing usable was found.
        for (auto* format : formats.getFormats())
            if (format->fileMightContainThisPluginType (bundle.getFullPathName()))
                format->findAllTypesForFile (found, bundle.getFullPathName());

        return found;
    }

    std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::File& bundle, double sampleRate,
                                                                   int blockSize, juce::String& error)
    {
        // A bundle is a folder, so a missing path or a plain file is turned away here with its own
        // message, before any scan.
        if (! bundle.isDirectory())
        {
            error = "no VST3 bundle at " + bundle.getFullPathName();
            return nullptr;
        }

        const auto found = scan (bundle);

        if (found.isEmpty())
        {
            error = "the bundle holds no plug-in the VST3 host can load: " + bundle.getFullPathName();
            return nullptr;
        }

        // Further descriptions are ignored. If creation fails, the framework fills the error
        // itself and returns null, so the caller handles this like the two failures above.
        return formats.createPluginInstance (*found.getFirst(), sampleRate, blockSize, error);
    }

    juce::AudioChannelSet channelSetFor (int channels)
    {
        return juce::AudioChannelSet::canonicalChannelSet (channels);
    }

    juce::AudioProcessor::BusesLayout layoutFor (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }

    bool setChannelCount (juce::AudioPluginInstance& plugin, int channels)
    {
        const auto set = channelSetFor (channels);
        return plugin.setBusesLayout (layoutFor (set, set));
    }

    std::vector<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance& plugin)
    {
        std::vector<juce::AudioProcessorParameter*> result;
        // This is null for a plug-in without a bypass; nothing equals it then and the full list is
        // kept. The returned pointers belong to the plug-in and must not outlive it.
        auto* bypass = plugin.getBypassParameter();

        for (auto* parameter : plugin.getParameters())
            if (parameter != bypass)
                result.push_back (parameter);

        return result;
    }

    std::uint32_t vst3ParameterIdFor (const juce::String& id)
    {
        // The hash is a signed int; the mask keeps the result within 0 to 0x7fffffff. A hash of
        // -1, for example, becomes 0x7fffffff.
        return static_cast<std::uint32_t> (id.hashCode()) & 0x7fffffffu;
    }

    std::uint32_t vst3ParameterIdOf (const juce::AudioProcessorParameter& parameter)
    {
        // The ID arrives as decimal text and is read as 64 bits, since an unsigned ID above
        // 2147483647 would not fit an int.
        if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
            return static_cast<std::uint32_t> (hosted->getParameterID().getLargeIntValue());

        return 0;
    }

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key)
    {
        if (key.equalsIgnoreCase ("bypass"))
            return plugin.getBypassParameter();

        // Any key is hashed, even one meant as a display name, and IDs are tried on the whole list
        // before names, so an ID match wins over a name match.
        const auto hashedId = vst3ParameterIdFor (key);
        // Zero marks a key that is not a number, and the test in the loop keeps it from matching a
        // parameter whose ID reads as 0.
        const auto numericId = key.containsOnly ("0123456789") ? static_cast<std::uint32_t> (key.getLargeIntValue()) : 0u;

        for (auto* parameter : plugin.getParameters())
        {
            const auto id = vst3ParameterIdOf (*parameter);

            if (id == hashedId || (numericId != 0 && id == numericId))
                return parameter;
        }

        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (1024).equalsIgnoreCase (key))
                return parameter;

        return nullptr;
    }

    float setFromPlainText (juce::AudioProcessorParameter& parameter, const juce::String& plainValue)
    {
        // The clamp keeps the plug-in's answer within the host range. The caller gets this clamped
        // request back, not a value read from the parameter afterwards.
        const auto normalised = juce::jlimit (0.0f, 1.0f, parameter.getValueForText (plainValue));
        setNormalised (parameter, normalised);
        return normalised;
    }

    void setNormalised (juce::AudioProcessorParameter& parameter, float normalisedValue)
    {
        // The gesture calls must stay paired around the change, as they mark where one edit begins
        // and ends.
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalisedValue);
        parameter.endChangeGesture();
    }

    void dispatchHostMessages (int milliseconds)
    {
        JUCE_ASSERT_MESSAGE_THREAD

        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

        // The deadline is checked between messages, so a slow handler can run past it. The 1 ms
        // sleep keeps an empty queue from using a whole core.
        while (juce::Time::getMillisecondCounterHiRes() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    void prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
    {
        plugin.prepareToPlay (sampleRate, blockSize);
        dispatchHostMessages();
    }

    void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
    {
        // One buffer carries input in and output out, so it needs room for the wider of the two
        // sides.
        const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        jassert (audio.getNumChannels() == channels);

        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;

        // blockSize must be positive or the loop would not advance. For 1000 samples and blocks of
        // 512, the lengths are 512 and 488.
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
            // The last argument lets the shorter final block reuse the memory allocated above.
            block.setSize (channels, length, false, false, true);

            for (int c = 0; c < channels; ++c)
                block.copyFrom (c, 0, audio, c, start, length);

            // Events the plug-in leaves in the buffer must not come back as input to the next
            // block.
            midi.clear();
            plugin.processBlock (block, midi);

            for (int c = 0; c < channels; ++c)
                audio.copyFrom (c, start, block, c, 0, length);
        }
    }

    juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }
}
