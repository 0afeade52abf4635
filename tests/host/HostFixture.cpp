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

const HostedEdition& fullEdition()   { return hostedEditions()[0]; }
const HostedEdition& bodyEdition()   { return hostedEditions()[1]; }
const HostedEdition& attackEdition() { return hostedEditions()[4]; }

kalustra::host::PluginLoader& sharedLoader()
{
    static kalustra::host::PluginLoader loader;
    return loader;
}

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
