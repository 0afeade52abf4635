/*
 * Gives the host tests a fixed table of editions and the steps to load one, set its parameters and
 * run audio through it. An empty bundle path marks an edition as not built, which both the
 * filtered list and the loading step rely on. The table and the loader are created on first use
 * and then shared by all callers in the program.
 */
#include "HostFixture.h"

const std::vector<HostedEdition>& hostedEditions()
{
    static const std::vector<HostedEdition> editions {
        { bundles::CorlaMaster, "Senvo Kalustra Corla Master", "SKcm" },
        { bundles::Body,        "Senvo Kalustra Body",         "SKbd" },
        { bundles::Tape,        "Senvo Kalustra Tape",         "SKtp" },
        { bundles::Sheen,       "Senvo Kalustra Sheen",        "SKsh" },
        { bundles::Attack,      "Senvo Kalustra Attack",       "SKat" },
        { bundles::Density,     "Senvo Kalustra Density",      "SKdn" },
    };
    return editions;
}

std::vector<HostedEdition> builtEditions()
{
    std::vector<HostedEdition> built;
    for (const auto& edition : hostedEditions())
        if (! juce::String (edition.bundlePath).isEmpty())
            built.push_back (edition);
    return built;
}

// These indices follow the order of the table above; reordering it would silently hand tests
// another edition.
const HostedEdition& fullEdition()   { return hostedEditions()[0]; }
const HostedEdition& bodyEdition()   { return hostedEditions()[1]; }
const HostedEdition& attackEdition() { return hostedEditions()[4]; }

kalustra::host::PluginLoader& sharedLoader()
{
    static kalustra::host::PluginLoader loader;
    return loader;
}

// Null comes back both for an unbuilt edition and for a failed load, but only the latter records a
// failure, so callers tell them apart by the path.
std::unique_ptr<juce::AudioPluginInstance> loadEdition (const HostedEdition& edition, double sampleRate, int blockSize)
{
    if (juce::String (edition.bundlePath).isEmpty())
        return nullptr;

    juce::String error;
    auto plugin = sharedLoader().load (juce::File (edition.bundlePath), sampleRate, blockSize, error);

    if (plugin == nullptr)
        ADD_FAILURE() << "loading " << edition.bundlePath << " failed: " << error;

    return plugin;
}

void setPlain (juce::AudioPluginInstance& plugin, const char* id, const juce::String& value)
{
    auto* parameter = kalustra::host::findParameter (plugin, id);
    // Leaves only this helper on failure; the calling test runs on.
    ASSERT_NE (parameter, nullptr) << id;
    kalustra::host::setFromPlainText (*parameter, value);
}

// With 1200 samples and a blockSize of 512, the blocks are 512, 512 and 176 samples long.
// blockSize must be positive, or start never advances.
void processWithChanges (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize,
                         const std::function<void (int block)>& beforeBlock)
{
    juce::AudioBuffer<float> block (audio.getNumChannels(), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0, k = 0; start < audio.getNumSamples(); start += blockSize, ++k)
    {
        beforeBlock (k);

        const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
        // Shrinks the last block to what remains, reusing the memory already allocated.
        block.setSize (audio.getNumChannels(), length, false, false, true);

        for (int c = 0; c < audio.getNumChannels(); ++c)
            block.copyFrom (c, 0, audio, c, start, length);

        // Drops any events the plug-in left in the buffer during the previous block.
        midi.clear();
        plugin.processBlock (block, midi);

        for (int c = 0; c < audio.getNumChannels(); ++c)
            audio.copyFrom (c, start, block, c, 0, length);
    }
}

// A length past the end is cut to the remaining samples, but start itself must lie within the
// buffer.
float peakOf (const juce::AudioBuffer<float>& audio, int start, int length)
{
    return audio.getMagnitude (start, juce::jmin (length, audio.getNumSamples() - start));
}
