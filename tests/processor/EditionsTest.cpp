/*
 * Pins down what a host and a saved session see of each edition: names, state type, parameter
 * list, raw value pointers, fixed answers and accepted bus layouts. The expectations live in two
 * tables. expectedLayout cuts the full parameter table down to the rows of one edition, and the
 * first test walks the edition table, building a processor per row and comparing it with that cut.
 * The other tests build their own processors and share no state, and none of them calls
 * prepareToPlay, so they see values as construction left them.
 */
#include <gtest/gtest.h>

#include "TessalorineTestAccess.h"

namespace
{
    // One expected parameter, in plain units rather than 0..1. For a row with isBool set, only the
    // type and the default are compared; its range columns are not read.
    struct ParameterRow
    {
        const char* id;
        const char* name;
        bool isBool;
        float start, end, interval, skew, defaultValue;
    };

    // Every parameter of the full edition, in layout order.
    const std::vector<ParameterRow> fullLayout {
        { "in",                "Input (dB)",        false, -24.0f,   24.0f, 0.001f, 1.0f,    0.0f },
        { "weight",            "Body",              false,   0.0f,    1.0f, 0.001f, 1.0f,    0.0f },
        { "ignite",            "Density",           false,   0.0f,    1.0f, 0.001f, 1.0f,    0.0f },
        { "heat",              "Tape",              false,   0.0f,    1.0f, 0.001f, 1.0f,    0.0f },
        { "air",               "Sheen",             false,   0.0f,    1.0f, 0.001f, 1.0f,    0.0f },
        { "punch",             "Attack",            false,   0.0f,    1.0f, 0.001f, 1.0f,    0.0f },
        { "out",               "Output (dB)",       false, -24.0f,   24.0f, 0.001f, 1.0f,    0.0f },
        { "body_enabled",      "Body Enabled",      true,    0.0f,    1.0f, 1.0f,   1.0f,    1.0f },
        { "density_enabled",   "Density Enabled",   true,    0.0f,    1.0f, 1.0f,   1.0f,    1.0f },
        { "tape_enabled",      "Tape Enabled",      true,    0.0f,    1.0f, 1.0f,   1.0f,    1.0f },
        { "sheen_enabled",     "Sheen Enabled",     true,    0.0f,    1.0f, 1.0f,   1.0f,    1.0f },
        { "attack_enabled",    "Attack Enabled",    true,    0.0f,    1.0f, 1.0f,   1.0f,    1.0f },
        { "limiter_enabled",   "Limiter Enabled",   true,    0.0f,    1.0f, 1.0f,   1.0f,    0.0f },
        { "limiter_threshold", "Limiter Threshold", false, -30.0f,    0.0f, 0.01f,  1.0f,   -2.0f },
        { "limiter_release",   "Limiter Release",   false,   1.0f, 1000.0f, 1.0f,   0.35f, 100.0f },
    };

    std::vector<ParameterRow> expectedLayout (int edition)
    {
        // A negative edition stands for the full one. Any other number indexes corlaSections
        // directly, so edition numbers have to follow the order of that table.
        if (edition < 0)
            return fullLayout;

        const auto& row = corlaSections[(size_t) edition];
        std::vector<ParameterRow> rows;

        // Going through juce::String compares the text of the ids. The rows keep the order of
        // fullLayout, where the amounts stand before the switches, and that gives the order the
        // test expects.
        for (const auto& p : fullLayout)
            if (juce::String (p.id) == row.valueId || juce::String (p.id) == row.enabledId)
                rows.push_back (p);

        // A single-section edition lists the amount first, then its switch.
        return rows;
    }

    struct EditionRow
    {
        int edition;
        const char* name;
        const char* stateId;
        std::vector<int> rawEntries; // rawParameters entries that are set
    };

    // The edition number is not the parameter's position: edition 4 uses entries 2 and 8, edition
    // 1 uses 3 and 9. In each single-section row the switch sits 6 above its amount.
    const std::vector<EditionRow> editionRows {
        { -1, "Senvo Kalustra Corla Master", "Tessalorine", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        {  0, "Senvo Kalustra Body",         "SKBody",      { 1, 7 } },
        {  1, "Senvo Kalustra Tape",         "SKTape",      { 3, 9 } },
        {  2, "Senvo Kalustra Sheen",        "SKSheen",     { 4, 10 } },
        {  3, "Senvo Kalustra Attack",       "SKAttack",    { 5, 11 } },
        {  4, "Senvo Kalustra Density",      "SKDensity",   { 2, 8 } },
    };
}

TEST (Editions, IdentityParametersAndRawValuePointers)
{
    for (const auto& row : editionRows)
    {
        SCOPED_TRACE (row.name);
        Tessalorine p (row.edition);

        EXPECT_EQ (p.getName(), row.name);
        EXPECT_EQ (p.getParameterTree().state.getType().toString(), row.stateId);

        const auto expected = expectedLayout (row.edition);
        const auto& params = p.getParameters();
        // Fatal on purpose: the loop below indexes params by the size of the expected list.
        ASSERT_EQ ((size_t) params.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& e = expected[i];
            SCOPED_TRACE (e.id);
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
            ASSERT_NE (ranged, nullptr);
            EXPECT_EQ (ranged->getParameterID(), e.id);
            // The argument is a maximum length, large enough here that no name is cut short.
            EXPECT_EQ (ranged->getName (100), e.name);
            EXPECT_EQ (ranged->getVersionHint(), 1);

            if (e.isBool)
            {
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
            }
            else
            {
                auto* f = dynamic_cast<juce::AudioParameterFloat*> (ranged);
                ASSERT_NE (f, nullptr);
                EXPECT_FLOAT_EQ (f->range.start, e.start);
                EXPECT_FLOAT_EQ (f->range.end, e.end);
                EXPECT_FLOAT_EQ (f->range.interval, e.interval);
                EXPECT_FLOAT_EQ (f->range.skew, e.skew);
                EXPECT_FALSE (f->range.symmetricSkew);
            }

            // The framework snaps a default to the interval grid, so 0 dB on the -24..24 grid of
            // 0.001 comes out a few millionths away from zero.
            EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue, 1.0e-5f);
            // The tree's raw value is in plain units as well, so it is held against the same
            // default without conversion.
            EXPECT_NEAR (p.getParameterTree().getRawParameterValue (e.id)->load(), e.defaultValue, 1.0e-5f);
        }

        const auto& raw = TessalorineTestAccess::rawParameters (p);
        for (int k = 0; k < Tessalorine::numRawParameters; ++k)
        {
            // Checked both ways: listed entries must be set and all others must be null, so a
            // single-section edition has exactly two pointers.
            const bool shouldBeSet = std::find (row.rawEntries.begin(), row.rawEntries.end(), k) != row.rawEntries.end();
            EXPECT_EQ (raw[(size_t) k] != nullptr, shouldBeSet) << "entry " << k;
        }

        // The full edition's raw entries follow the ids table and then the switches in ids order.
        if (row.edition < 0)
        {
            // Compares addresses, not values: the entry must be the very atomic the tree updates,
            // as an equal value elsewhere would not follow later changes.
            for (size_t k = 0; k < 7; ++k)
                EXPECT_EQ (raw[k], p.getParameterTree().getRawParameterValue (Tessalorine::ids[k]));

            // The seven ids fill entries 0 to 6, so a section at index 1 of ids has its switch at
            // 1 + 6 = 7, and one at index 5 has it at 11.
            for (const auto& section : corlaSections)
                EXPECT_EQ (raw[section.idsIndex + 6], p.getParameterTree().getRawParameterValue (section.enabledId));
        }
    }
}

TEST (Editions, ReleaseSkewPutsTheDefaultNearFortyFivePercent)
{
    Tessalorine p (-1);
    auto* release = p.getParameterTree().getParameter ("limiter_release");
    // The position of 100 ms in 1..1000 is (100 - 1) / (1000 - 1), about 0.099. Raised to the skew
    // of 0.35 it becomes about 0.445, so the short times get more of the control's travel than a
    // linear range would give them.
    EXPECT_NEAR (release->getDefaultValue(), std::pow (99.0f / 999.0f, 0.35f), 1.0e-5f);
    EXPECT_NEAR (release->getDefaultValue(), 0.445f, 0.001f);
}

TEST (Editions, FixedAnswersOfAFreshProcessor)
{
    // Covers the full edition (-1) and the five single-section ones (0 to 4), since these answers
    // must not depend on the edition.
    for (int edition = -1; edition <= 4; ++edition)
    {
        Tessalorine p (edition);
        EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
        EXPECT_FALSE (p.acceptsMidi());
        EXPECT_FALSE (p.producesMidi());
        EXPECT_TRUE (p.hasEditor());
        EXPECT_EQ (p.getNumPrograms(), 1);
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_EQ (p.getProgramName (0), "Default");
        // There is one program, so index 2 is out of range and must yield an empty name.
        EXPECT_EQ (p.getProgramName (2), "");
        // Before any audio has run, the beat phase reads -1, which lies outside a phase of 0 or
        // more, while the sequence counter and the reduction meter start at 0.
        EXPECT_EQ (p.getMotion().beatPhase.load(), -1.0f);
        EXPECT_EQ (p.getMotion().sequence.load(), 0u);
        EXPECT_EQ (p.getReductionMeter().load(), 0.0f);
        EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
        EXPECT_EQ (p.getTotalNumInputChannels(), 2);
        EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    }
}

TEST (Editions, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    // Accepted are only mono to mono and stereo to stereo. Matching sets alone are not enough:
    // disabled to disabled and 5.1 to 5.1 are refused too.
    struct Case { Set in, out; bool accepted; };
    const std::vector<Case> cases {
        { Set::mono(),     Set::mono(),     true },
        { Set::stereo(),   Set::stereo(),   true },
        { Set::mono(),     Set::stereo(),   false },
        { Set::stereo(),   Set::mono(),     false },
        { Set::disabled(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(),   false },
    };

    Tessalorine p (3);
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // Differs from the disabled cases above: there the input bus exists with no channels, here the
    // list of input buses is empty.
    juce::AudioProcessor::BusesLayout missingInput;
    missingInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (p.checkBusesLayoutSupported (missingInput));
}
