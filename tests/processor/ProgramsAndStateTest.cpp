/*
 * Checks how a Tessalorine processor's parameters behave when a program is selected and when state
 * is saved and loaded. The state tests set parameters, save them or build a binary blob by hand,
 * pass it to a processor, and then check the parameter values or the next save. The edition number
 * given to the constructor decides which parameters exist and which root tag a state carries.
 * Random values come from fixed seeds, so a failing run repeats exactly.
 */
#include <gtest/gtest.h>

#include "TessalorineTestAccess.h"

namespace
{
    // The id must belong to the edition under test, since getParameter gives null for an unknown
    // one and the next line uses the result. The value is converted to the 0 to 1 form and set
    // through the notifying call, so that listeners, the parameter tree among them, hear of it.
    void setPlain (Tessalorine& p, const char* id, float plainValue)
    {
        auto* param = p.getParameterTree().getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    // The id must exist here too. The atomic holds the value in the parameter's own units: a
    // limiter_threshold at its default reads -2, not a fraction between 0 and 1.
    float plain (Tessalorine& p, const char* id)
    {
        return p.getParameterTree().getRawParameterValue (id)->load();
    }

    // The parameters' values in their own units, as the audio thread reads them.
    std::vector<float> snapshot (Tessalorine& p)
    {
        // Values are gathered in the processor's parameter order, so two snapshots can be compared
        // element by element only when both come from the same edition. Parameters that are not
        // RangedAudioParameter are passed over.
        std::vector<float> values;
        for (auto* param : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                values.push_back (p.getParameterTree().getRawParameterValue (ranged->getParameterID())->load());
        return values;
    }

    juce::MemoryBlock saveState (Tessalorine& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Records the index of each parameter change in the order it arrives, so a test can see which
    // parameters were notified, in what order and whether one came twice. The processor keeps only
    // a pointer to its listener, so the counter must be removed before either is used further
    // without the other.
    struct ChangeCounter : juce::AudioProcessorListener
    {
        std::vector<int> changedIndices;
        int gestures = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changedIndices.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    };
}

// Five parameters are moved off their defaults before the counter is added, so these edits are not
// recorded. Selecting program 1 must then change nothing, while selecting program 0 puts every
// parameter back to its default.
TEST (Programs, ResetToDefaultsNotifiesOnlyChangedParameters)
{
    Tessalorine p (-1);
    setPlain (p, "in", 6.0f);
    setPlain (p, "punch", 0.8f);
    setPlain (p, "tape_enabled", 0.0f);
    setPlain (p, "limiter_enabled", 1.0f);
    setPlain (p, "limiter_release", 400.0f);

    ChangeCounter counter;
    p.addListener (&counter);

    p.setCurrentProgram (1);
    EXPECT_TRUE (counter.changedIndices.empty());
    EXPECT_FLOAT_EQ (plain (p, "punch"), 0.8f);

    p.setCurrentProgram (0);
    p.removeListener (&counter);

    // Five edits give five indices: each moved parameter is reported once, in ascending order, and
    // those already at their default are not reported. No gesture may begin, since a gesture tells
    // the host that a user is holding a control.
    EXPECT_EQ (counter.changedIndices, (std::vector<int> { 0, 5, 9, 12, 14 }));
    EXPECT_EQ (counter.gestures, 0);

    for (auto* param : p.getParameters())
        EXPECT_EQ (param->getValue(), param->getDefaultValue());

    // The tolerance is there because the 0 to 1 default is converted back to the parameter's own
    // units in float arithmetic, which may not land on 0 exactly.
    EXPECT_NEAR (plain (p, "in"), 0.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ (plain (p, "limiter_threshold"), -2.0f);
    EXPECT_FLOAT_EQ (plain (p, "limiter_release"), 100.0f);
    EXPECT_FLOAT_EQ (plain (p, "attack_enabled"), 1.0f);
}

TEST (SavedState, RoundTripInEveryEdition)
{
    for (int edition = -1; edition <= 4; ++edition)
    {
        Tessalorine source (edition);
        // Each edition gets its own seed, from 41 for edition -1 to 46 for edition 4.
        juce::Random random (42 + edition);

        for (auto* param : source.getParameters())
            param->setValueNotifyingHost (random.nextFloat());

        const auto blob = saveState (source);

        // The blob is the framework's binary XML: magic, length, document, terminating zero.
        ASSERT_GT (blob.getSize(), 8u);
        // The marker is read as little-endian whatever the machine, because the framework writes
        // it that way: in memory the bytes are 56 43 32 21 in hex.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (blob.getData()), 0x21324356u);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), Tessalorine::stateIdentifierFor (edition).toString());
        EXPECT_EQ (xml->getNumChildElements(), source.getParameters().size());
        for (auto* child : xml->getChildIterator())
        {
            EXPECT_EQ (child->getTagName(), "PARAM");
            EXPECT_TRUE (child->hasAttribute ("id"));
            EXPECT_TRUE (child->hasAttribute ("value"));
        }

        // A new processor starts at its defaults, so the random values can only reach it through
        // the blob.
        Tessalorine restored (edition);
        restored.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (snapshot (restored), snapshot (source)) << "edition " << edition;
    }
}

// The full edition and edition 3 share the ids punch and attack_enabled, so a load that looked
// only at PARAM ids would overwrite them. Because 0.9 and 0.25 differ, such an overwrite would
// show in the snapshots in either direction.
TEST (SavedState, AnotherEditionsStateIsIgnored)
{
    Tessalorine full (-1);
    setPlain (full, "punch", 0.9f);
    setPlain (full, "attack_enabled", 0.0f);
    const auto fullBlob = saveState (full);

    Tessalorine attack (3);
    setPlain (attack, "punch", 0.25f);
    const auto attackBlob = saveState (attack);

    Tessalorine body (0);
    const auto bodyBlob = saveState (body);

    const auto before = snapshot (attack);
    attack.setStateInformation (fullBlob.getData(), (int) fullBlob.getSize());
    attack.setStateInformation (bodyBlob.getData(), (int) bodyBlob.getSize());
    EXPECT_EQ (snapshot (attack), before);

    const auto fullBefore = snapshot (full);
    full.setStateInformation (attackBlob.getData(), (int) attackBlob.getSize());
    EXPECT_EQ (snapshot (full), fullBefore);
}

TEST (SavedState, MissingParameterElementTakesItsDefault)
{
    Tessalorine p (-1);
    setPlain (p, "heat", 0.6f);
    setPlain (p, "limiter_threshold", -12.5f);

    auto xml = p.getParameterTree().copyState().createXml();
    ASSERT_NE (xml, nullptr);
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "limiter_threshold")
        {
            // Removal deletes the element and alters the list being walked, so the loop has to end
            // at once; going on would step from a deleted child.
            xml->removeChildElement (child, true);
            break;
        }

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    Tessalorine restored (-1);
    // Moving the target to -20 first keeps three outcomes apart: -20 would mean the old value was
    // kept, -12.5 that the removed element was still read, and -2 that the default was applied.
    setPlain (restored, "limiter_threshold", -20.0f);
    restored.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FLOAT_EQ (plain (restored, "heat"), 0.6f);
    EXPECT_FLOAT_EQ (plain (restored, "limiter_threshold"), -2.0f);
}

TEST (SavedState, DamagedBlobsChangeNothing)
{
    Tessalorine p (3);
    setPlain (p, "punch", 0.7f);
    const auto good = saveState (p);
    const auto before = snapshot (p);

    std::vector<juce::MemoryBlock> blobs;
    blobs.emplace_back();                                                 // empty
    blobs.emplace_back (good.getData(), 4);                               // header cut short
    blobs.emplace_back (good.getData(), good.getSize() / 2);              // document cut in half
    {
        // The marker's first byte is 0x56, and XOR with 0x5a makes it 0x0c. The rest of the blob
        // stays intact, so only the marker check can turn it away.
        juce::MemoryBlock wrongMagic (good);
        static_cast<char*> (wrongMagic.getData())[0] ^= 0x5a;
        blobs.push_back (wrongMagic);
    }
    {
        juce::MemoryBlock random (4096);
        juce::Random r (7);
        r.fillBitsRandomly (random.getData(), random.getSize());
        blobs.push_back (random);
    }
    {
        // This document is well formed and properly wrapped, so only its root tag can rule it out:
        // edition 3 uses SKAttack. Its punch element has no value, so accepting it would drop
        // punch from 0.7 to its default.
        juce::XmlElement wrongRoot ("SKBody");
        wrongRoot.createNewChildElement ("PARAM")->setAttribute ("id", "punch");
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (wrongRoot, blob);
        blobs.push_back (blob);
    }

    // One processor takes all the blobs in turn, without being set again in between, so a change
    // caused by one would also show in the checks after it.
    for (const auto& blob : blobs)
    {
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (snapshot (p), before) << "blob of " << blob.getSize() << " bytes";
    }

    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (snapshot (p), before);
}

// The root tag is compared exactly: an Attack-edition document under "skattack", "SKATTACK" or
// "SkAttack" is ignored, and the next save still writes "SKAttack".
TEST (SavedState, RootTagMustMatchExactly)
{
    Tessalorine source (3);
    setPlain (source, "punch", 0.9f);
    auto xml = source.getParameterTree().copyState().createXml();
    ASSERT_NE (xml, nullptr);

    for (const char* root : { "skattack", "SKATTACK", "SkAttack" })
    {
        SCOPED_TRACE (root);
        // Only the tag is rewritten. The elements still fit edition 3 and hold punch at 0.9, so a
        // comparison that ignored case would move the 0.25 set below.
        xml->setTagName (root);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);

        Tessalorine p (3);
        setPlain (p, "punch", 0.25f);
        const auto before = snapshot (p);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (snapshot (p), before);

        // Both temporary blocks live until the end of the full expression, so the pointer into the
        // first stays valid while the XML is parsed.
        const auto saved = juce::AudioProcessor::getXmlFromBinary (saveState (p).getData(), (int) saveState (p).getSize());
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getTagName(), "SKAttack");
    }
}

// A host may leave a parameter at any normalised value; a switch keeps it as it is (0.86 reads as
// on). After a restore every parameter's normalised value is exactly that of its stored value, in
// every edition, whether the stored value equals the present plain value or not.
TEST (SavedState, RestoredNormalisedValuesAreExactlyTheStoredOnes)
{
    for (int edition = -1; edition <= 4; ++edition)
    {
        SCOPED_TRACE (edition);
        juce::Random random (1234 + edition);

        for (int round = 0; round < 20; ++round)
        {
            Tessalorine source (edition);
            for (auto* param : source.getParameters())
                param->setValueNotifyingHost (param->isDiscrete() ? (float) random.nextInt (2) : random.nextFloat());
            const auto blob = saveState (source);

            // The target sits at in-between values that read as the stored switch positions, or at
            // unrelated values.
            Tessalorine target (edition);
            for (auto* param : target.getParameters())
            {
                // This is the new target's own value, not the source's. A switch at 1 becomes 0.86
                // and one at 0 becomes 0.14, which still read as on and off; other parameters are
                // nudged up by 0.0004, with 1 as the ceiling.
                const float stored = param->getValue();
                const float inBetween = param->isDiscrete() ? (stored >= 0.5f ? 0.86f : 0.14f)
                                                            : juce::jlimit (0.0f, 1.0f, stored + 0.0004f);
                // setValue moves the parameter without the change message that
                // setValueNotifyingHost sends, so the target can hold a normalised value its
                // listeners were never told of.
                param->setValue (random.nextBool() ? inBetween : random.nextFloat());
            }

            target.setStateInformation (blob.getData(), (int) blob.getSize());

            for (int i = 0; i < source.getParameters().size(); ++i)
            {
                auto* restored = target.getParameters()[i];
                // The comparison is exact: a switch left at 0.86 where the source holds 1 fails
                // here, although both read as on.
                EXPECT_EQ (restored->getValue(), source.getParameters()[i]->getValue())
                    << restored->getName (64) << " in round " << round;
            }
        }
    }
}

// Whatever text a state holds for its values, the next save is the plug-in's own: the PARAMs of a
// fresh instance in its order, "id" then "value", each value as the framework writes the value the
// parameter took; and that save loads and saves again unchanged. The same holds whether the state
// meets a fresh processor or one that holds other values and has saved them.
TEST (SavedState, WhatLoadsSavesBackInThePlugInsOwnShape)
{
    // root is the opening tag as text, so a row can put attributes on it; the closing tag is added
    // when the blob is built. children is loaded, and savedChildren is what the next save must
    // contain.
    struct Row
    {
        const char* name;
        std::string root, children, savedChildren;
    };

    const auto own = [] (const char* enabled, const char* punch)
    {
        return std::string (R"(<PARAM id="attack_enabled" value=")") + enabled + R"("/><PARAM id="punch" value=")" + punch + R"("/>)";
    };

    // Puts the given text into punch untouched and keeps the switch in its saved form, so the rows
    // built with it differ only in how one number is spelled.
    const auto punch = [] (const std::string& value)
    {
        return R"(<PARAM id="attack_enabled" value="1.0"/><PARAM id="punch" value=")" + value + R"("/>)";
    };

    // Some results worked out: 0.5004 snaps to the nearest step and saves as 0.5, and a switch at
    // 0.3 lies below one half and saves as 0.0. 0.6 has no exact float, so the nearest one is
    // written as 0.6000000238418579. Letters read as 0, whereas a missing PARAM gives the default,
    // 1.0 for the switch and 0.0 for punch.
    const std::vector<Row> rows {
        { "as written", "<SKAttack>", own ("1.0", "0.5"), own ("1.0", "0.5") },
        { "text after the number", "<SKAttack>", punch ("0.5x"), own ("1.0", "0.5") },
        { "an exponent", "<SKAttack>", punch ("5e-1"), own ("1.0", "0.5") },
        { "a sign and zeros", "<SKAttack>", punch ("+00.500"), own ("1.0", "0.5") },
        { "text around the number", "<SKAttack>", punch (" 0.5&#9;&#9;"), own ("1.0", "0.5") },
        { "minus zero", "<SKAttack>", punch ("-0"), own ("1.0", "0.0") },
        { "letters", "<SKAttack>", punch ("abc"), own ("1.0", "0.0") },
        { "fewer digits than the framework writes", "<SKAttack>", punch ("0.6"), own ("1.0", "0.6000000238418579") },
        { "between two steps of the interval", "<SKAttack>", punch ("0.5004"), own ("1.0", "0.5") },
        { "a switch between its ends", "<SKAttack>", R"(<PARAM id="attack_enabled" value="0.3"/><PARAM id="punch" value="0.25"/>)",
          own ("0.0", "0.25") },
        { "no PARAM at all", "<SKAttack>", "", own ("1.0", "0.0") },
        { "a PARAM without a value", "<SKAttack>", R"(<PARAM id="punch"/><PARAM id="attack_enabled" value="0.0"/>)", own ("0.0", "0.0") },
        { "value before id, PARAMs in another order", "<SKAttack>",
          R"(<PARAM value="0.25" id="punch"/><PARAM value="0.0" id="attack_enabled"/>)", own ("0.0", "0.25") },
        { "an attribute on the root, a PARAM of another edition", R"(<SKAttack version="2">)",
          R"(<PARAM id="weight" value="1"/><PARAM id="punch" value="0.5"/><PARAM id="x"/><PARAM/><PARAM id="attack_enabled" value="1.0"/>)",
          own ("1.0", "0.5") },
        { "a parameter twice: the last counts", "<SKAttack>",
          R"(<PARAM id="punch" value="0.9"/><PARAM id="attack_enabled" value="1.0"/><PARAM id="punch" value="0.5"/>)", own ("1.0", "0.5") },
    };

    // Returns the whole document on one line, root tag included, so a mismatch prints both texts
    // in full. A blob that does not parse gives a marker string that no row expects, so the
    // comparison fails without a null being used.
    const auto childrenOf = [] (const juce::MemoryBlock& saved)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        return xml == nullptr ? std::string ("(no XML)")
                              : xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
    };

    for (const auto& row : rows)
    {
        // The blob is put together by hand so that the row's exact spelling reaches the loader;
        // going through an XmlElement would already decode the character references. The length
        // counts the text's bytes without the closing zero.
        const auto text = R"(<?xml version="1.0" encoding="UTF-8"?> )" + row.root + row.children + "</SKAttack>";
        juce::MemoryOutputStream blob;
        blob.writeInt (0x21324356);
        blob.writeInt ((int) text.size());
        blob.write (text.data(), text.size());
        blob.writeByte (0);

        for (const bool fresh : { true, false })
        {
            SCOPED_TRACE (std::string (row.name) + (fresh ? ", into a fresh processor" : ", into one holding other values"));
            Tessalorine p (3);

            // Held at the amount most rows load, so that the framework leaves that text alone.
            if (! fresh)
            {
                setPlain (p, "punch", 0.5f);
                setPlain (p, "attack_enabled", 0.0f);
                // The returned block is dropped: the call is made only so that the processor has
                // saved once before it loads.
                saveState (p);
            }

            ASSERT_TRUE (p.restoreState (blob.getData(), (int) blob.getDataSize()));
            const auto saved = saveState (p);
            EXPECT_EQ (childrenOf (saved), "<SKAttack>" + row.savedChildren + "</SKAttack>");

            // The plug-in's own save must be a fixed point: loading it into another processor and
            // saving again has to give the same bytes, not merely equal values.
            Tessalorine reloaded (3);
            ASSERT_TRUE (reloaded.restoreState (saved.getData(), (int) saved.getSize()));
            EXPECT_EQ (saveState (reloaded), saved);
        }
    }
}
