/*
 * Sets up the processor for one edition and answers the host about name, channel layouts and
 * editor. The constructor builds the parameter tree, then caches pointers to its atomic values, so
 * audio code reads them without ID lookups. Slots an edition lacks stay null, which loadValue
 * reads as 0.
 */
#include "Tessalorine.h"

#include "editor/CorlaEditor.h"

const std::array<const char*, 7> Tessalorine::ids { "in", "weight", "ignite", "heat", "air", "punch", "out" };

// setStateInformation compares a state's root tag with this name exactly, so changing it makes
// existing saves be ignored.
juce::Identifier Tessalorine::stateIdentifierFor (int edition)
{
    // Tested first, since a negative edition would become a huge array index in the cast below.
    if (editions::isFull (edition))
        return "Tessalorine";

    return juce::String ("SK") + corlaSections[(size_t) edition].name;
}

juce::String Tessalorine::pluginNameFor (int edition)
{
    if (editions::isFull (edition))
        return "Senvo Kalustra Corla Master";

    return juce::String ("Senvo Kalustra ") + corlaSections[(size_t) edition].name;
}

Tessalorine::Tessalorine (int edition)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      editionIndex (edition),
      parameters (*this, nullptr, stateIdentifierFor (edition), makeLayout (edition))
{
    // Reported from the start, so that the host's first activation does not see it change.
    setLatencySamples (oversamplerLatency());

    freshState = parameters.copyState();

    if (editions::isFull (editionIndex))
    {
        for (size_t k = 0; k < ids.size(); ++k)
            rawParameters[k] = parameters.getRawParameterValue (ids[k]);

        // A switch sits six slots after its amount: idsIndex 3 puts it in slot 9, clear of the
        // continuous values in 0 to 6.
        for (const auto& row : corlaSections)
            rawParameters[row.idsIndex + 6] = parameters.getRawParameterValue (row.enabledId);
    }
    else
    {
        const auto& row = corlaSections[(size_t) editionIndex];
        rawParameters[row.idsIndex] = parameters.getRawParameterValue (row.valueId);
        rawParameters[row.idsIndex + 6] = parameters.getRawParameterValue (row.enabledId);
    }
}

Tessalorine::~Tessalorine() = default;

const juce::String Tessalorine::getName() const
{
    return pluginNameFor (editionIndex);
}

bool Tessalorine::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    // Disabled main buses pass the equality test but are refused here.
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* Tessalorine::createEditor()
{
    return new CorlaEditor (*this, parameters, reductionMeter, motion, editionIndex);
}
