// Saved state as a host stores and restores it (IComponent and IEditController state through the
// framework's VST3 host).

#include "HostFixture.h"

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
