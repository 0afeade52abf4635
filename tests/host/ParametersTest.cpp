// The parameter list a host sees through the VST3 controller of every edition.

#include "HostFixture.h"

#include <cmath>

namespace
{
    struct HostParameterRow
    {
        const char* id;           // the plug-in's string ID
        std::uint32_t vst3Id;     // the VST3 parameter ID hosts store in their sessions
        const char* name;
        bool isSwitch;
        const char* textAtMin;    // the plug-in's text for normalised 0 and 1
        const char* textAtMax;
        float defaultNormalised;
        const char* defaultText;
        const char* probeText;    // a value in the parameter's own units ...
        float probeNormalised;    // ... and where it sits in 0..1
    };

    // The VST3 IDs are what the framework's wrapper derives from the string IDs (their hash with the
    // sign bit cleared). Hosts save automation and sessions under these numbers, so they must never
    // change; they are written out here rather than recomputed.
    const std::vector<HostParameterRow> fullEditionRows {
        { "in",                      3365u, "Input (dB)",        false, "-24.000", "24.000", 0.5f,  "0.000", "-6",   0.375f },
        { "weight",            1355891320u, "Body",              false, "0.000",   "1.000",  0.0f,  "0.000", "0.25", 0.25f },
        { "ignite",             957081482u, "Density",           false, "0.000",   "1.000",  0.0f,  "0.000", "0.25", 0.25f },
        { "heat",                 3198448u, "Tape",              false, "0.000",   "1.000",  0.0f,  "0.000", "0.25", 0.25f },
        { "air",                    96586u, "Sheen",             false, "0.000",   "1.000",  0.0f,  "0.000", "0.25", 0.25f },
        { "punch",              107028782u, "Attack",            false, "0.000",   "1.000",  0.0f,  "0.000", "0.7",  0.7f },
        { "out",                   110414u, "Output (dB)",       false, "-24.000", "24.000", 0.5f,  "0.000", "12",   0.75f },
        { "body_enabled",       785557924u, "Body Enabled",      true,  "Off",     "On",     1.0f,  "On",    "off",  0.0f },
        { "density_enabled",    727473898u, "Density Enabled",   true,  "Off",     "On",     1.0f,  "On",    "off",  0.0f },
        { "tape_enabled",      1927750948u, "Tape Enabled",      true,  "Off",     "On",     1.0f,  "On",    "off",  0.0f },
        { "sheen_enabled",     1178740315u, "Sheen Enabled",     true,  "Off",     "On",     1.0f,  "On",    "off",  0.0f },
        { "attack_enabled",     758077514u, "Attack Enabled",    true,  "Off",     "On",     1.0f,  "On",    "0",    0.0f },
        { "limiter_enabled",   1306681258u, "Limiter Enabled",   true,  "Off",     "On",     0.0f,  "Off",   "on",   1.0f },
        { "limiter_threshold",  676414100u, "Limiter Threshold", false, "-30.00",  "0.00",
          28.0f / 30.0f, "-2.00", "-15", 0.5f },
        // Skewed: normalised = ((v - 1) / 999)^0.35.
        { "limiter_release",   1859386480u, "Limiter Release",   false, "1",       "1000",
          0.4452710f, "100", "400", 0.7252581f },
    };

    constexpr std::uint32_t bypassVst3Id = 0x62797073; // 'byps', the framework's own bypass parameter

    // A single-section edition lists its section's amount, then its switch.
    std::vector<HostParameterRow> rowsFor (const HostedEdition& edition)
    {
        const auto name = juce::String (edition.name).fromLastOccurrenceOf (" ", false, false);

        if (name == "Master")
            return fullEditionRows;

        std::vector<HostParameterRow> rows;
        for (const auto& row : fullEditionRows)
            if (juce::String (row.name) == name || juce::String (row.name) == name + " Enabled")
                rows.push_back (row);

        return rows;
    }
}

TEST (HostParameters, EveryEditionListsItsParametersThenTheBypass)
{
    KALUSTRA_SKIP_WITHOUT_BUNDLES();

    for (const auto& edition : builtEditions())
    {
        SCOPED_TRACE (edition.name);

        auto plugin = loadEdition (edition);
        ASSERT_NE (plugin, nullptr);

        const auto expected = rowsFor (edition);
        const auto parameters = kalustra::host::automatableParameters (*plugin);
        ASSERT_EQ (parameters.size(), expected.size());
        EXPECT_EQ ((size_t) plugin->getParameters().size(), expected.size() + 1) << "bypass not listed once";

        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& e = expected[i];
            auto& p = *parameters[i];
            SCOPED_TRACE (e.id);

            EXPECT_EQ (kalustra::host::vst3ParameterIdOf (p), e.vst3Id);
            EXPECT_EQ (kalustra::host::vst3ParameterIdFor (e.id), e.vst3Id);
            EXPECT_EQ (p.getName (128), e.name);
            EXPECT_EQ (p.getLabel(), "");
            EXPECT_TRUE (p.isAutomatable());

            // VST3 exposes a step count only for discrete parameters: the switches have two
            // states, the continuous values none.
            EXPECT_EQ (p.isDiscrete(), e.isSwitch);
            if (e.isSwitch)
            {
                EXPECT_EQ (p.getNumSteps(), 2);
            }

            EXPECT_NEAR (p.getDefaultValue(), e.defaultNormalised, 1.0e-5f);
            EXPECT_NEAR (p.getValue(), e.defaultNormalised, 1.0e-5f);
            EXPECT_EQ (p.getText (p.getDefaultValue(), 64), e.defaultText);
            EXPECT_EQ (p.getText (0.0f, 64), e.textAtMin);
            EXPECT_EQ (p.getText (1.0f, 64), e.textAtMax);
            EXPECT_NEAR (p.getValueForText (e.probeText), e.probeNormalised, 1.0e-5f);
        }

        auto* bypass = plugin->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        EXPECT_EQ (plugin->getParameters().getLast(), bypass);
        EXPECT_EQ (kalustra::host::vst3ParameterIdOf (*bypass), bypassVst3Id);
        EXPECT_EQ (bypass->getName (128), "Bypass");
        EXPECT_TRUE (bypass->isDiscrete());
        EXPECT_EQ (bypass->getNumSteps(), 2);
        EXPECT_EQ (bypass->getDefaultValue(), 0.0f);
        EXPECT_EQ (bypass->getValue(), 0.0f);
    }

}

TEST (HostParameters, AHostEditReachesThePluginAndComesBackAsText)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, attackEdition());

    auto* punch = kalustra::host::findParameter (*plugin, "punch");
    auto* enabled = kalustra::host::findParameter (*plugin, "attack_enabled");
    ASSERT_NE (punch, nullptr);
    ASSERT_NE (enabled, nullptr);
    EXPECT_EQ (kalustra::host::findParameter (*plugin, "Attack"), punch);
    EXPECT_EQ (kalustra::host::findParameter (*plugin, "107028782"), punch);

    EXPECT_NEAR (kalustra::host::setFromPlainText (*punch, "0.625"), 0.625f, 1.0e-6f);
    kalustra::host::setFromPlainText (*enabled, "off");

    // A state saved now carries the edits, so the plug-in itself has them, not only the host.
    auto fresh = loadEdition (attackEdition());
    ASSERT_NE (fresh, nullptr);
    const auto state = kalustra::host::saveState (*plugin);
    fresh->setStateInformation (state.getData(), (int) state.getSize());

    auto* freshPunch = kalustra::host::findParameter (*fresh, "punch");
    EXPECT_EQ (freshPunch->getCurrentValueAsText(), "0.625");
    EXPECT_EQ (kalustra::host::findParameter (*fresh, "attack_enabled")->getCurrentValueAsText(), "Off");
}
