// Saved state as a host stores and restores it (IComponent and IEditController state through the
// framework's VST3 host).

#include "HostFixture.h"

#include <cstring>
#include <functional>
#include <string>

namespace
{
    /** Sets every parameter but the bypass to a value of `random`, as a user's session would. */
    void scramble (juce::AudioPluginInstance& plugin, juce::Random& random)
    {
        for (auto* parameter : kalustra::host::automatableParameters (plugin))
        {
            const auto steps = parameter->isDiscrete() ? parameter->getNumSteps() : 0;
            const auto value = steps > 1 ? (float) random.nextInt (steps) / (float) (steps - 1) : random.nextFloat();
            kalustra::host::setNormalised (*parameter, value);
        }
    }

    /** The normalised values the host reads back from the plug-in's controller. */
    std::vector<float> normalisedValues (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> result;
        for (auto* parameter : kalustra::host::automatableParameters (plugin))
            result.push_back (parameter->getValue());
        return result;
    }

    /** A state the framework's VST3 host saved, with the plug-in's own part (the IComponent
        state, kept in the host's document as base64) changed by `edit`. */
    juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const std::function<void (juce::MemoryBlock&)>& edit)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

        if (component == nullptr)
        {
            ADD_FAILURE() << "the host's state holds no IComponent part";
            return hostState;
        }

        juce::MemoryBlock bytes;
        EXPECT_TRUE (bytes.fromBase64Encoding (component->getAllSubText()));
        edit (bytes);
        component->deleteAllTextElements();
        component->addTextElement (bytes.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock bytes;
        withComponentState (hostState, [&] (juce::MemoryBlock& b) { bytes = b; });
        return bytes;
    }

    /** The values in the plug-in's own units as it shows them, which survive the round trip exactly. */
    juce::StringArray texts (juce::AudioPluginInstance& plugin)
    {
        juce::StringArray result;
        for (auto* parameter : plugin.getParameters())
            result.add (parameter->getName (64) + "=" + parameter->getCurrentValueAsText());
        return result;
    }
}

TEST (HostState, ASavedStateRestoresIntoAFreshInstance)
{
    KALUSTRA_SKIP_WITHOUT_BUNDLES();

    for (const auto& edition : builtEditions())
    {
        SCOPED_TRACE (edition.name);

        auto source = loadEdition (edition);
        ASSERT_NE (source, nullptr);
        juce::Random random (juce::String (edition.pluginCode).hashCode64());
        scramble (*source, random);

        const auto state = kalustra::host::saveState (*source);
        ASSERT_GT (state.getSize(), 0u);

        auto restored = loadEdition (edition);
        ASSERT_NE (restored, nullptr);
        ASSERT_NE (texts (*restored), texts (*source)) << "the scrambled values equal the defaults";

        restored->setStateInformation (state.getData(), (int) state.getSize());
        // Compared as the plug-in's texts: the host keeps the normalised values it sent, while the
        // plug-in snaps them to its parameters' steps, so only the texts agree exactly.
        EXPECT_EQ (texts (*restored), texts (*source));
    }

}

TEST (HostState, AnotherEditionsStateIsIgnored)
{
    const auto& full = fullEdition();
    const auto& body = bodyEdition();

    if (juce::String (full.bundlePath).isEmpty() || juce::String (body.bundlePath).isEmpty())
        GTEST_SKIP() << "needs the Corla Master and Body bundles";

    KALUSTRA_LOAD_OR_SKIP (attack, attackEdition());
    auto master = loadEdition (full);
    auto bodyOnly = loadEdition (body);
    ASSERT_NE (master, nullptr);
    ASSERT_NE (bodyOnly, nullptr);

    // Every edition away from its defaults, with the Attack values of the full edition differing
    // from the Attack edition's own, so that a wrongly accepted state would show.
    kalustra::host::setFromPlainText (*kalustra::host::findParameter (*attack, "punch"), "0.25");
    kalustra::host::setFromPlainText (*kalustra::host::findParameter (*attack, "attack_enabled"), "off");
    kalustra::host::setFromPlainText (*kalustra::host::findParameter (*master, "punch"), "0.9");
    kalustra::host::setFromPlainText (*kalustra::host::findParameter (*master, "in"), "-12");
    kalustra::host::setFromPlainText (*kalustra::host::findParameter (*bodyOnly, "weight"), "0.8");
    kalustra::host::setFromPlainText (*kalustra::host::findParameter (*bodyOnly, "body_enabled"), "off");

    const auto attackState = kalustra::host::saveState (*attack);
    const auto masterState = kalustra::host::saveState (*master);
    const auto bodyState = kalustra::host::saveState (*bodyOnly);

    const auto attackBefore = texts (*attack);
    attack->setStateInformation (masterState.getData(), (int) masterState.getSize());
    EXPECT_EQ (texts (*attack), attackBefore) << "the full edition's state changed the Attack edition";
    attack->setStateInformation (bodyState.getData(), (int) bodyState.getSize());
    EXPECT_EQ (texts (*attack), attackBefore) << "the Body edition's state changed the Attack edition";

    const auto masterBefore = texts (*master);
    master->setStateInformation (attackState.getData(), (int) attackState.getSize());
    EXPECT_EQ (texts (*master), masterBefore) << "the Attack edition's state changed the full edition";

    // The plug-in itself kept its values too: its own saved state still restores them elsewhere.
    auto fresh = loadEdition (attackEdition());
    ASSERT_NE (fresh, nullptr);
    const auto after = kalustra::host::saveState (*attack);
    fresh->setStateInformation (after.getData(), (int) after.getSize());
    EXPECT_EQ (texts (*fresh), attackBefore);
}

// A host may leave a switch at an in-between normalised value (0.86 reads as on). Restoring a state
// then gives every parameter exactly the normalised value a fresh instance gets from that state,
// and the host reads that back through the controller; before, the switches kept 0.86 or 0.14,
// and a validator that shuffles its test order failed on every "... Enabled" switch.
TEST (HostState, RestoredValuesDoNotDependOnWhatTheHostLeftBefore)
{
    KALUSTRA_SKIP_WITHOUT_BUNDLES();

    for (const auto& edition : builtEditions())
    {
        SCOPED_TRACE (edition.name);
        auto source = loadEdition (edition);
        auto fresh = loadEdition (edition);
        auto used = loadEdition (edition);
        ASSERT_TRUE (source != nullptr && fresh != nullptr && used != nullptr);

        juce::Random random (juce::String (edition.pluginCode).hashCode64() + 1);
        scramble (*source, random);
        const auto state = kalustra::host::saveState (*source);

        // Switches at in-between values that read as what the state stores, the rest elsewhere.
        const auto stored = normalisedValues (*source);
        const auto parameters = kalustra::host::automatableParameters (*used);
        for (size_t i = 0; i < parameters.size(); ++i)
            kalustra::host::setNormalised (*parameters[i], parameters[i]->isDiscrete() ? (stored[i] >= 0.5f ? 0.86f : 0.14f)
                                                                                      : random.nextFloat());
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            if (parameters[i]->isDiscrete())
            {
                ASSERT_EQ (parameters[i]->getValue(), stored[i] >= 0.5f ? 0.86f : 0.14f);
            }
        }

        fresh->setStateInformation (state.getData(), (int) state.getSize());
        used->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (normalisedValues (*used), normalisedValues (*fresh));

        for (auto* parameter : parameters)
        {
            if (parameter->isDiscrete())
            {
                EXPECT_TRUE (parameter->getValue() == 0.0f || parameter->getValue() == 1.0f)
                    << parameter->getName (64) << " reads " << parameter->getValue();
            }
        }
    }
}

// The root tag is compared exactly: an Attack-edition state whose root reads "skattack" is
// ignored, and the next save still writes "SKAttack".
TEST (HostState, ARootTagInAnotherCaseIsIgnored)
{
    KALUSTRA_LOAD_OR_SKIP (source, attackEdition());
    auto target = loadEdition (attackEdition());
    ASSERT_NE (target, nullptr);

    kalustra::host::setFromPlainText (*kalustra::host::findParameter (*source, "punch"), "0.9");
    const auto lowerCase = withComponentState (kalustra::host::saveState (*source), [] (juce::MemoryBlock& bytes)
    {
        auto* text = static_cast<char*> (bytes.getData());
        int replaced = 0;
        for (size_t i = 0; i + 8 <= bytes.getSize(); ++i)
            if (std::memcmp (text + i, "SKAttack", 8) == 0)
            {
                std::memcpy (text + i, "skattack", 8);
                ++replaced;
            }
        EXPECT_GT (replaced, 0);
    });

    kalustra::host::setFromPlainText (*kalustra::host::findParameter (*target, "punch"), "0.25");
    const auto before = texts (*target);
    target->setStateInformation (lowerCase.getData(), (int) lowerCase.getSize());
    EXPECT_EQ (texts (*target), before);

    const auto saved = componentState (kalustra::host::saveState (*target));
    const std::string savedBytes (static_cast<const char*> (saved.getData()), saved.getSize());
    EXPECT_NE (savedBytes.find ("SKAttack"), std::string::npos);
    EXPECT_EQ (savedBytes.find ("skattack"), std::string::npos);
}
