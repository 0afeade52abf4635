#include "Tessalorine.h"
#include "StateDocument.h"

#include <cmath>
#include <map>
#include <vector>

namespace
{
    constexpr int parameterVersion = 1;

    // Display names of the continuous parameters, in the order of Tessalorine::ids.
    constexpr std::array<const char*, 7> displayNames { "Input (dB)", "Body", "Density", "Tape",
                                                        "Sheen", "Attack", "Output (dB)" };

    constexpr float gainRangeDb = 24.0f;
    constexpr float amountInterval = 0.001f;

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const juce::String& name,
                                                          juce::NormalisableRange<float> range, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersion }, name, range, defaultValue);
    }

    std::unique_ptr<juce::AudioParameterBool> makeBool (const char* id, const juce::String& name, bool defaultValue)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, parameterVersion }, name, defaultValue);
    }

    juce::NormalisableRange<float> amountRange() { return { 0.0f, 1.0f, amountInterval, 1.0f }; }
    juce::NormalisableRange<float> gainRange()   { return { -gainRangeDb, gainRangeDb, amountInterval, 1.0f }; }

    juce::String switchName (const CorlaSection& row) { return juce::String (row.name) + " Enabled"; }
}

juce::AudioProcessorValueTreeState::ParameterLayout Tessalorine::makeLayout (int edition)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    if (! editions::isFull (edition))
    {
        const auto& row = corlaSections[(size_t) edition];
        layout.add (makeFloat (row.valueId, row.name, amountRange(), 0.0f));
        layout.add (makeBool (row.enabledId, switchName (row), true));
        return layout;
    }

    layout.add (makeFloat (ids[0], displayNames[0], gainRange(), 0.0f));

    for (size_t k = 1; k < ids.size(); ++k)
        layout.add (makeFloat (ids[k], displayNames[k], k == 6 ? gainRange() : amountRange(), 0.0f));

    // Switches in smoother order (body, density, tape, sheen, attack), not section order.
    for (size_t k = 1; k <= 5; ++k)
        for (const auto& row : corlaSections)
            if (row.idsIndex == k)
                layout.add (makeBool (row.enabledId, switchName (row), true));

    layout.add (makeBool ("limiter_enabled", "Limiter Enabled", false));
    layout.add (makeFloat ("limiter_threshold", "Limiter Threshold", { -30.0f, 0.0f, 0.01f, 1.0f }, -2.0f));
    layout.add (makeFloat ("limiter_release", "Limiter Release", { 1.0f, 1000.0f, 1.0f, 0.35f }, 100.0f));

    return layout;
}

void Tessalorine::setCurrentProgram (int index)
{
    if (index != 0)
        return;

    for (auto* parameter : getParameters())
    {
        const auto defaultValue = parameter->getDefaultValue();

        if (parameter->getValue() != defaultValue)
            parameter->setValueNotifyingHost (defaultValue);
    }
}

const juce::String Tessalorine::getProgramName (int index)
{
    return index == 0 ? juce::String ("Default") : juce::String();
}

void Tessalorine::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

namespace
{
    constexpr int binaryXmlHeaderBytes = 8; // magic number, then the document's length in bytes

    // Only a blob that holds the whole document its header announces, as valid UTF-8 of the plain
    // shape this plug-in writes, goes to the framework's XML parser:
    // - the parser reads a document cut right after the root tag's name ("<SKAttack") as an empty
    //   root element, which would reset every parameter to its default;
    // - the parser steps over a UTF-8 lead byte and its continuation bytes without looking for the
    //   end of the text, so a document ending in a stray lead byte would be read past its end;
    // - the parser expands DOCTYPE entities and reads nested elements by unbounded recursion, and
    //   loops for ever on some malformed tags (see StateDocument.h).
    bool isWholeValidDocument (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= binaryXmlHeaderBytes)
            return false;

        const auto announced = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (announced > (juce::uint32) (sizeInBytes - binaryXmlHeaderBytes))
            return false;

        const auto* text = static_cast<const char*> (data) + binaryXmlHeaderBytes;
        return statedocument::isPlainStateDocument ({ text, (size_t) announced })
            && juce::CharPointer_UTF8::isValidString (text, (int) announced);
    }

    // A value that reads as NaN ("nan") would reach its parameter as NaN, since the range does not
    // clamp it; one that reads as infinity ("inf", "1e39") is as plainly damaged. Such a blob is
    // ignored as a whole.
    bool allValuesFinite (const juce::XmlElement& root)
    {
        for (auto* child : root.getChildIterator())
            if (child->hasAttribute ("value") && ! std::isfinite ((float) child->getDoubleAttribute ("value")))
                return false;

        return true;
    }

    /** What a state restores: for each of this edition's parameters its last PARAM element (the
        one the parameter tree would take), in the order of the text, with its "id" and "value".
        Attributes of the root and PARAMs with ids this edition does not have set no parameter
        and are left out, so the tree never sees them. The tree reads each value as the number
        its text begins with (" 0.5" and "0.5x" read as 0.5, "abc" as 0). */
    juce::ValueTree restorableState (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& parameters)
    {
        std::vector<const juce::XmlElement*> elements;
        std::map<juce::String, size_t> lastOfId;

        for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = child->getStringAttribute ("id");

            if (child->hasAttribute ("id") && parameters.getParameter (id) != nullptr)
            {
                lastOfId[id] = elements.size();
                elements.push_back (child);
            }
        }

        juce::ValueTree state (parameters.state.getType());

        for (size_t i = 0; i < elements.size(); ++i)
            if (lastOfId[elements[i]->getStringAttribute ("id")] == i)
                state.appendChild (juce::ValueTree::fromXml (*elements[i]), nullptr);

        return state;
    }

    /** The tree of a fresh instance (`fresh`, as its constructor left it) once a host has set each
        parameter to the value it has now: the fresh instance's PARAMs in its order, each with "id"
        then "value". A parameter at its default keeps the fresh instance's text, since a host's
        set to the value a parameter already has changes nothing; any other value is the
        parameter's own, snapped to its interval, as the framework writes a value that changes
        (0.6 as 0.6000000238418579, 0 dB of a gain, on the grid of its interval, as
        1.9073486328125e-6).

        So whatever text a state held (a value as "0.6" or "5e-1", a switch at 0.3, PARAMs in
        another order or without a value), the next save is the one a fresh instance writes for
        the same values, and it loads and saves again unchanged. */
    juce::ValueTree ownShape (const juce::ValueTree& fresh, const juce::AudioProcessorValueTreeState& parameters)
    {
        juce::ValueTree state (fresh.getType());

        for (const auto& child : fresh)
        {
            const auto id = child.getProperty ("id").toString();

            if (auto* parameter = parameters.getParameter (id))
            {
                juce::ValueTree element (child.getType());
                element.setProperty ("id", id, nullptr);

                if (parameter->getValue() == parameter->getDefaultValue())
                    element.setProperty ("value", child.getProperty ("value"), nullptr);
                else
                    element.setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()), nullptr);

                state.appendChild (element, nullptr);
            }
        }

        return state;
    }
}

void Tessalorine::setStateInformation (const void* data, int sizeInBytes)
{
    if (! isWholeValidDocument (data, sizeInBytes))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);

    // The root tag must be this edition's state identifier exactly; the framework's tag test
    // ignores case, and an accepted "skattack" would be written back by the next save.
    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString() || ! allValuesFinite (*xml))
        return;

    parameters.replaceState (restorableState (*xml, parameters));
    stateTaken = true;

    // The framework moves a parameter only when its restored plain value differs from the present
    // one. A switch that a host left at an in-between normalised value (0.86, which reads as on)
    // would keep it through the restore of a state that stores on, and the host would read 0.86
    // back. Every parameter ends at exactly the normalised form of its restored value.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto* restored = parameters.getRawParameterValue (ranged->getParameterID());
            const float normalised = ranged->convertTo0to1 (restored->load());

            if (ranged->getValue() != normalised)
                ranged->setValueNotifyingHost (normalised);
        }
    }

    // The tree still holds the state's own text; it takes the fresh instance's shape with the
    // values just restored. Pending writes of changed values go first, so that none of them
    // overwrites a default's text afterwards. A value here equals what its parameter holds, in its
    // normalised form at least, so no parameter moves.
    parameters.copyState();
    parameters.replaceState (ownShape (freshState, parameters));
}

bool Tessalorine::restoreState (const void* data, int sizeInBytes)
{
    stateTaken = false;
    setStateInformation (data, sizeInBytes);
    return stateTaken;
}
