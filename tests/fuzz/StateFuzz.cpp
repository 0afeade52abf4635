// Bad saved-state input: Tessalorine::setStateInformation given empty, truncated, random, oversized,
// wrong-root and mutated blobs of every edition, the XML's structure mutated too (tags, quotes,
// instructions and entities inserted, elements duplicated or nested, ids lengthened, attributes
// given twice). Whatever the blob, nothing throws, no blob takes longer than a few seconds (a
// watchdog ends the program with the blob when one does), every parameter stays finite and within
// its range, and a blob that is not the plain shape the plug-in writes, does not parse or carries
// another root tag changes no parameter. A blob that loads saves back what it loaded: the save is
// byte for byte a fresh processor's at the same values, it loads into a fresh processor with the
// same values and saves the same bytes again, and an edit after the load survives a save and a
// reload. Leaks are left to the AddressSanitizer build, which runs this program too.
//
//   state_fuzz [--iterations N] [--seconds S] [--seed X] [GoogleTest flags]
//
// The mutation loop stops after N blobs (default 100000) or after S seconds (default: no limit),
// whichever comes first; the same seed always gives the same blobs.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "processor/StateDocument.h"
#include "processor/Tessalorine.h"
#include "tests/support/StateTexts.h"
#include "tests/support/Watchdog.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace
{
    struct FuzzSettings
    {
        long iterations = 100000;
        double seconds = 0.0;     // 0: no time limit
        std::uint32_t seed = 20240611;
    };

    FuzzSettings settings;

    using Blob = std::vector<std::uint8_t>;
    constexpr int firstEdition = -1, lastEdition = 4;

    Blob saveState (Tessalorine& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
        return { bytes, bytes + block.getSize() };
    }

    /** What a parameter holds: its value in its own units and its normalised value. */
    struct Value
    {
        float plain, normalised;
        bool operator== (const Value& o) const
        {
            // Bitwise equality, so that a NaN never compares equal to anything.
            return std::memcmp (this, &o, sizeof (Value)) == 0;
        }
    };

    std::vector<Value> snapshot (Tessalorine& p)
    {
        std::vector<Value> values;
        for (auto* parameter : p.getParameters())
        {
            auto* ranged = static_cast<juce::RangedAudioParameter*> (parameter);
            values.push_back ({ p.getParameterTree().getRawParameterValue (ranged->getParameterID())->load(),
                                parameter->getValue() });
        }
        return values;
    }

    void setNormalised (Tessalorine& p, const std::vector<float>& values)
    {
        const auto& parameters = p.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost (values[(size_t) i]);
    }

    /** Empty when every parameter is finite and inside its range, else a description. */
    std::string rangeProblems (Tessalorine& p)
    {
        std::string problems;
        for (auto* parameter : p.getParameters())
        {
            auto* ranged = static_cast<juce::RangedAudioParameter*> (parameter);
            const auto& range = ranged->getNormalisableRange();
            const auto plain = p.getParameterTree().getRawParameterValue (ranged->getParameterID())->load();
            const auto normalised = parameter->getValue();

            if (! std::isfinite (plain) || plain < range.start || plain > range.end
                || ! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
                problems += ranged->getParameterID().toStdString() + "=" + std::to_string (plain)
                          + " (normalised " + std::to_string (normalised) + ") ";
        }
        return problems;
    }

    /** True when the blob holds all the bytes its header announces, as valid UTF-8 of the plain
        shape the plug-in writes. The framework's XML parser must not see anything else: it would
        read past the end of a document that ends in a stray UTF-8 lead byte, it reads a document
        cut after the root tag's name as a complete empty root element, and it recurses without a
        limit (nested elements, entities) or loops for ever on some malformed tags. */
    bool isWholeValidDocument (const Blob& blob)
    {
        if (blob.size() <= 8)
            return false;

        const auto announced = juce::ByteOrder::littleEndianInt (blob.data() + 4);
        const auto* text = reinterpret_cast<const char*> (blob.data()) + 8;
        return announced <= blob.size() - 8
            && statedocument::isPlainStateDocument ({ text, (size_t) announced })
            && juce::CharPointer_UTF8::isValidString (text, (int) announced);
    }

    // Generous enough for the AddressSanitizer build and a busy machine: a blob takes milliseconds.
    kalustra::test::Watchdog* watchdog = nullptr;

    /** True when the processor must ignore the blob: it is cut short or not valid UTF-8, it does
        not parse as the framework's binary XML, its root tag is not exactly this edition's state
        identifier (another case is another tag), or a value in it is no finite float. */
    bool mustBeIgnored (Tessalorine& p, const Blob& blob)
    {
        if (! isWholeValidDocument (blob))
            return true;

        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.data(), (int) blob.size());

        if (xml == nullptr || xml->getTagName() != p.getParameterTree().state.getType().toString())
            return true;

        for (auto* child : xml->getChildIterator())
            if (child->hasAttribute ("value") && ! std::isfinite ((float) child->getDoubleAttribute ("value")))
                return true;

        return false;
    }

    /** Empty when every parameter's normalised value is exactly that of its value in its own units,
        as a restore must leave it, else a description. */
    std::string normalisedProblems (Tessalorine& p)
    {
        std::string problems;
        for (auto* parameter : p.getParameters())
        {
            auto* ranged = static_cast<juce::RangedAudioParameter*> (parameter);
            const auto plain = p.getParameterTree().getRawParameterValue (ranged->getParameterID())->load();

            if (parameter->getValue() != ranged->convertTo0to1 (plain))
                problems += ranged->getParameterID().toStdString() + " reads " + std::to_string (parameter->getValue())
                          + " for " + std::to_string (plain) + " ";
        }
        return problems;
    }

    std::string describeValues (const std::vector<Value>& values)
    {
        std::string text;
        for (const auto& value : values)
            text += " " + std::to_string (value.plain);
        return text;
    }

    /** The save of a fresh processor of `edition` once a host has set every parameter to its
        normalised value in `values`; as the framework's VST3 client does, a value equal to the
        present one changes nothing. */
    Blob freshSaveAt (int edition, const std::vector<Value>& values)
    {
        Tessalorine fresh (edition);
        const auto& parameters = fresh.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            if (parameters[i]->getValue() != values[(size_t) i].normalised)
                parameters[i]->setValueNotifyingHost (values[(size_t) i].normalised);

        return saveState (fresh);
    }

    std::string documentOf (const Blob& blob)
    {
        if (blob.size() <= 8)
            return {};
        auto text = std::string (blob.begin() + 8, blob.end());
        if (! text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }

    /** For a processor that has just loaded a state: a save right after is byte for byte that of a
        fresh processor set to the same values by a host, and it loads into a fresh processor with
        the same values and saves the same bytes again; then the parameter at `edit` moves (a
        switch to its other end, any other parameter to a quarter or three quarters of its
        travel), and the next save brings that edit into another fresh processor. Empty when so,
        else what went wrong. */
    std::string roundTripProblem (Tessalorine& p, size_t edit)
    {
        const auto loaded = snapshot (p);
        const auto reloadedValues = [edition = p.getEditionIndex()] (const Blob& saved, bool& taken, Blob* resaved = nullptr)
        {
            Tessalorine fresh (edition);
            taken = fresh.restoreState (saved.data(), (int) saved.size());

            if (resaved != nullptr)
                *resaved = saveState (fresh);

            return snapshot (fresh);
        };

        const auto saved = saveState (p);

        if (const auto expected = freshSaveAt (p.getEditionIndex(), loaded); saved != expected)
            return "its save is not a fresh processor's at the same values:\n  " + documentOf (saved)
                 + "\n  instead of\n  " + documentOf (expected);

        bool taken = false;
        Blob resaved;
        const auto reloaded = reloadedValues (saved, taken, &resaved);

        if (! taken)
            return "its save was ignored by a fresh processor";

        if (reloaded != loaded)
            return "its save reloads" + describeValues (reloaded) + " instead of" + describeValues (loaded);

        if (resaved != saved)
            return "its save, reloaded, saves other bytes:\n  " + documentOf (resaved);

        auto* parameter = p.getParameters()[(int) (edit % (size_t) p.getParameters().size())];
        const auto low = parameter->getValue() < 0.5f;
        parameter->setValueNotifyingHost (parameter->getNumSteps() == 2 ? (low ? 1.0f : 0.0f) : (low ? 0.75f : 0.25f));
        const auto edited = snapshot (p);

        if (edited == loaded)
            return "the edit did not reach the processor";

        const auto afterEdit = reloadedValues (saveState (p), taken);

        if (! taken)
            return "its save after an edit was ignored by a fresh processor";

        if (afterEdit != edited)
            return "its save after an edit reloads" + describeValues (afterEdit) + " instead of" + describeValues (edited);

        return {};
    }

    std::string hexPrefix (const Blob& blob, size_t maxBytes = 96)
    {
        return juce::String::toHexString (blob.data(), (int) std::min (blob.size(), maxBytes), 0).toStdString()
             + (blob.size() > maxBytes ? "..." : "") + " (" + std::to_string (blob.size()) + " bytes)";
    }

    /** Applies one blob and checks the rules; returns a description of what went wrong, if anything.
        A blob the processor must ignore leaves every parameter bit-identical; a blob it reads leaves
        every normalised value exactly that of the restored value. `mustNotChange` demands unchanged
        values in the parameters' own units whatever the blob. */
    std::string applyAndCheck (Tessalorine& p, const Blob& blob, bool mustNotChange = false)
    {
        const auto before = snapshot (p);
        const auto ignored = mustBeIgnored (p, blob);

        if (watchdog != nullptr)
            watchdog->arm (hexPrefix (blob, 600));

        try
        {
            p.setStateInformation (blob.empty() ? nullptr : blob.data(), (int) blob.size());
        }
        catch (...)
        {
            return "setStateInformation threw";
        }

        if (watchdog != nullptr)
            watchdog->disarm();

        const auto after = snapshot (p);
        std::string changes;
        for (size_t i = 0; i < after.size(); ++i)
            if (ignored ? ! (after[i] == before[i]) : std::memcmp (&after[i].plain, &before[i].plain, sizeof (float)) != 0)
                changes += " " + static_cast<juce::RangedAudioParameter*> (p.getParameters()[(int) i])->getParameterID().toStdString()
                         + " " + std::to_string (before[i].plain) + " -> " + std::to_string (after[i].plain)
                         + " (normalised " + std::to_string (before[i].normalised) + " -> " + std::to_string (after[i].normalised) + ")";

        if (ignored && ! changes.empty())
            return "an unreadable or foreign blob changed parameters:" + changes;

        if (mustNotChange && ! changes.empty())
            return "the blob changed parameters:" + changes;

        if (const auto problems = rangeProblems (p); ! problems.empty())
            return "parameters out of range or not finite: " + problems;

        if (const auto problems = normalisedProblems (p); ! ignored && ! problems.empty())
            return "a restored parameter's normalised value is not that of its value: " + problems;

        return {};
    }

    //==============================================================================
    /** The framework's binary XML wrapper around a document: magic, length, text, zero byte. */
    Blob wrap (const std::string& text)
    {
        Blob blob (8);
        const std::uint32_t magic = 0x21324356, length = (std::uint32_t) text.size();
        for (int i = 0; i < 4; ++i)
        {
            blob[(size_t) i] = (std::uint8_t) (magic >> (8 * i));
            blob[(size_t) (4 + i)] = (std::uint8_t) (length >> (8 * i));
        }
        blob.insert (blob.end(), text.begin(), text.end());
        blob.push_back (0);
        return blob;
    }

    /** Real saved states of all six editions: defaults, random values and both ends of every range. */
    std::vector<Blob> makeCorpus (std::mt19937& rng)
    {
        std::vector<Blob> corpus;
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        for (int edition = firstEdition; edition <= lastEdition; ++edition)
        {
            Tessalorine p (edition);
            corpus.push_back (saveState (p));

            std::vector<float> values ((size_t) p.getParameters().size());
            for (int round = 0; round < 3; ++round)
            {
                for (auto& v : values)
                    v = round == 0 ? 0.0f : round == 1 ? 1.0f : unit (rng);
                setNormalised (p, values);
                corpus.push_back (saveState (p));
            }
        }
        return corpus;
    }

    /** Values that parse oddly or not at all as numbers. */
    const std::vector<std::string> oddValues {
        "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e39", "-1e39", "1e308", "1e-45", "3.4028235e38",
        "", " ", "abc", "0x10", "--1", "1e", ".", "+", "99999999999999999999999", "-24.0000001", "24.0000001",
        "0.5.5", "1,5", "0", "1", "-1", "2", "1000", "1001", "-30", "-31", "0.0009", "\xC3\xA9", "&amp;", "&#0;"
    };

    /** Tag and attribute names an attacker would try: other editions' identifiers and IDs. */
    const std::vector<std::string> oddNames {
        "Tessalorine", "SKBody", "SKTape", "SKSheen", "SKAttack", "SKDensity", "SKattack", "PARAM", "param",
        "in", "out", "punch", "weight", "ignite", "heat", "air", "attack_enabled", "limiter_release", "value", "id", "x"
    };

    class Mutator
    {
    public:
        Mutator (std::mt19937& r, const std::vector<Blob>& c) : rng (r), corpus (c) {}

        Blob next()
        {
            auto blob = corpus[pick (corpus.size())];
            const auto steps = 1 + pick (3);
            for (size_t s = 0; s < steps; ++s)
            {
                // Steps compound (an element nested thousands of times after its id grew by
                // kilobytes); a step that would make the blob larger than any the plug-in could
                // take by far is skipped, so that the loop spends its time loading, not copying.
                auto mutated = blob;
                mutate (mutated);
                if (mutated.size() <= maxBlobBytes)
                    blob = std::move (mutated);
            }
            return blob;
        }

    private:
        static constexpr size_t maxBlobBytes = 4u << 20;

        size_t pick (size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t> (0, n - 1) (rng); }
        std::uint8_t byte() { return (std::uint8_t) pick (256); }

        void mutate (Blob& blob)
        {
            switch (pick (14))
            {
                case 0: // flip a few bits
                    for (auto n = 1 + pick (8); n > 0 && ! blob.empty(); --n)
                        blob[pick (blob.size())] ^= (std::uint8_t) (1u << pick (8));
                    break;
                case 1: // overwrite a few bytes
                    for (auto n = 1 + pick (8); n > 0 && ! blob.empty(); --n)
                        blob[pick (blob.size())] = byte();
                    break;
                case 2: // truncate
                    blob.resize (pick (blob.size() + 1));
                    break;
                case 3: // append random bytes
                    for (auto n = pick (64); n > 0; --n)
                        blob.push_back (byte());
                    break;
                case 4: // cut out a range
                    if (! blob.empty())
                    {
                        const auto from = pick (blob.size());
                        const auto to = from + pick (blob.size() - from + 1);
                        blob.erase (blob.begin() + (long) from, blob.begin() + (long) to);
                    }
                    break;
                case 5: // rewrite the length field
                    if (blob.size() >= 8)
                    {
                        const std::uint32_t choices[] { 0u, 1u, (std::uint32_t) blob.size() - 8, (std::uint32_t) blob.size(),
                                                        0x7fffffffu, 0xffffffffu, (std::uint32_t) rng() };
                        const auto length = choices[pick (std::size (choices))];
                        for (int i = 0; i < 4; ++i)
                            blob[(size_t) (4 + i)] = (std::uint8_t) (length >> (8 * i));
                    }
                    break;
                case 6: // splice the head of this blob onto the tail of another
                {
                    const auto& other = corpus[pick (corpus.size())];
                    blob.resize (pick (blob.size() + 1));
                    blob.insert (blob.end(), other.begin() + (long) pick (other.size() + 1), other.end());
                    break;
                }
                default: // the document itself, re-wrapped with a correct header
                {
                    auto text = documentOf (blob);
                    mutateDocument (text);
                    blob = wrap (text);
                    break;
                }
            }
        }

        /** Replaces the text between the n-th pair of quotes that follows `key=`. */
        void replaceQuoted (std::string& text, const std::string& key, const std::string& replacement)
        {
            std::vector<size_t> positions;
            for (auto at = text.find (key + "=\""); at != std::string::npos; at = text.find (key + "=\"", at + 1))
                positions.push_back (at + key.size() + 2);

            if (positions.empty())
                return;

            const auto start = positions[pick (positions.size())];
            const auto end = text.find ('"', start);
            if (end != std::string::npos)
                text.replace (start, end - start, replacement);
        }

        void mutateDocument (std::string& text)
        {
            switch (pick (11))
            {
                case 0: case 1: case 2: // a parameter value that is not a plain in-range number
                    replaceQuoted (text, "value", oddValues[pick (oddValues.size())]);
                    break;
                case 3: // a parameter ID of another edition, of nothing, or twice the same
                    replaceQuoted (text, "id", oddNames[pick (oddNames.size())]);
                    break;
                case 4: // another root tag
                {
                    const auto open = text.find ('<', text.find ("?>") == std::string::npos ? 0 : text.find ("?>") + 2);
                    const auto end = open == std::string::npos ? open : text.find_first_of (" />", open + 1);
                    if (end != std::string::npos)
                        text.replace (open + 1, end - open - 1, oddNames[pick (oddNames.size())]);
                    break;
                }
                case 5: // a PARAM element duplicated or removed
                {
                    const auto start = text.find ("<PARAM");
                    const auto end = start == std::string::npos ? start : text.find ("/>", start);
                    if (end != std::string::npos)
                    {
                        const auto element = text.substr (start, end + 2 - start);
                        if (pick (2) == 0) text.insert (end + 2, element);
                        else               text.erase (start, element.size());
                    }
                    break;
                }
                case 6: // markup noise: tags, quotes, instructions, entities
                {
                    const char* noise[] { "<", ">", "\"", "'", "=", "&", "&#0;", "&#xFFFF;", "&a;", "&amp;", "<![CDATA[", "<!--",
                                          "</PARAM>", "<PARAM/>", "<PARAM>", "<a>", "</a>", "<?x?>", "<?xml version=\"1.0\"?>",
                                          "<!DOCTYPE x [<!ENTITY a \"&a;\">]>", "<!DOCTYPE x SYSTEM \"/dev/zero\">", "<P a\"e=\"1\"/>" };
                    text.insert (pick (text.size() + 1), noise[pick (std::size (noise))]);
                    break;
                }
                case 7: // an oversized attribute or element list
                {
                    const auto n = 1 + pick (20000);
                    if (pick (2) == 0)
                        replaceQuoted (text, "value", std::string (n, '9'));
                    else
                    {
                        std::string many;
                        for (size_t i = 0; i < n / 20 + 1; ++i)
                            many += "<PARAM id=\"punch\" value=\"0.5\"/>";
                        const auto at = text.find ("<PARAM");
                        text.insert (at == std::string::npos ? text.size() : at, many);
                    }
                    break;
                }
                case 8: // an element nested in another, a few levels deep, or an id lengthened
                {
                    const auto start = text.find ("<PARAM");
                    const auto end = start == std::string::npos ? start : text.find ("/>", start);
                    if (end == std::string::npos)
                        break;

                    if (pick (2) == 0)
                    {
                        const auto element = text.substr (start, end - start);
                        const auto depth = 1 + pick (pick (2) == 0 ? 4 : 3000);
                        std::string nested;
                        for (size_t i = 0; i < depth; ++i) nested += element + ">";
                        for (size_t i = 0; i < depth; ++i) nested += "</PARAM>";
                        text.replace (start, end + 2 - start, nested);
                    }
                    else
                    {
                        const auto id = text.find ("id=\"", start);
                        const auto idEnd = id == std::string::npos ? id : text.find ('"', id + 4);
                        if (idEnd != std::string::npos)
                            text.insert (idEnd, std::string (1 + pick (5000), text[id + 4]));
                    }
                    break;
                }
                case 9: // an attribute given twice, with its value or another, on a PARAM or the root
                    kalustra::test::statetexts::giveAnAttributeTwice (text, [this] (size_t n) { return pick (n); },
                                                                      [this] { return oddValues[pick (oddValues.size())]; });
                    break;
                default: // a random printable character somewhere
                    if (! text.empty())
                        text[pick (text.size())] = (char) (32 + pick (95));
                    break;
            }
        }

        std::mt19937& rng;
        const std::vector<Blob>& corpus;
    };

    /** One processor per edition with known, random parameter values to compare against. */
    struct Target
    {
        std::unique_ptr<Tessalorine> processor;
        std::vector<float> baseline;
    };

    std::vector<Target> makeTargets (std::mt19937& rng)
    {
        std::vector<Target> targets;
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        for (int edition = firstEdition; edition <= lastEdition; ++edition)
        {
            Target t { std::make_unique<Tessalorine> (edition), {} };
            for (int i = 0; i < t.processor->getParameters().size(); ++i)
                t.baseline.push_back (unit (rng));
            setNormalised (*t.processor, t.baseline);
            targets.push_back (std::move (t));
        }
        return targets;
    }
}

//==============================================================================
TEST (StateBadInput, EmptyTruncatedRandomOversizedAndForeignBlobsChangeNothing)
{
    std::mt19937 rng (settings.seed);
    auto targets = makeTargets (rng);

    for (auto& target : targets)
    {
        auto& p = *target.processor;
        SCOPED_TRACE (p.getName().toStdString());
        const auto own = saveState (p);
        std::vector<Blob> blobs;

        blobs.push_back ({});                                   // empty
        blobs.push_back ({ 0x56 });                             // one byte
        blobs.push_back (Blob (own.begin(), own.begin() + 8));  // header only

        for (size_t length = 0; length < own.size(); ++length)  // every truncation of a real state
            blobs.push_back (Blob (own.begin(), own.begin() + (long) length));

        Blob random (4096);                                     // random bytes, with and without the magic
        for (auto& b : random) b = (std::uint8_t) rng();
        blobs.push_back (random);
        std::copy (own.begin(), own.begin() + 4, random.begin());
        blobs.push_back (random);

        Blob huge (own.begin(), own.begin() + 8);               // a length field far beyond the data
        for (int i = 4; i < 8; ++i) huge[(size_t) i] = 0xff;
        huge.insert (huge.end(), own.begin() + 8, own.end());
        blobs.push_back (huge);

        Blob big (8u << 20);                                    // 8 MB of random bytes
        for (auto& b : big) b = (std::uint8_t) rng();
        blobs.push_back (big);

        auto text = documentOf (own);                           // the same document under other root tags
        const auto tag = p.getParameterTree().state.getType().toString().toStdString();
        for (const auto& other : { std::string ("SKCorla"), std::string ("Tessalorine"), std::string ("SKAttack"),
                                   std::string ("SKBody"), std::string ("SKattack"), std::string ("PARAM") })
        {
            if (other == tag)
                continue;
            auto foreign = text;
            for (auto at = foreign.find (tag); at != std::string::npos; at = foreign.find (tag, at + other.size()))
                foreign.replace (at, tag.size(), other);
            blobs.push_back (wrap (foreign));
        }

        for (const auto* damaged : { "nan", "-nan", "inf", "-inf", "1e39" })   // values that are no finite number
        {
            auto document = text;
            for (auto at = document.find ("value=\""); at != std::string::npos; at = document.find ("value=\"", at + 1))
                document.replace (at + 7, document.find ('"', at + 7) - (at + 7), damaged);
            blobs.push_back (wrap (document));
        }

        // A document whose text ends in a stray UTF-8 lead byte: the framework's parser would step
        // over the end of the text (found by this program under AddressSanitizer).
        // (The text's buffer is padded to four bytes, so four lengths make sure one read leaves it.)
        for (const auto* filler : { "x", "xx", "xxx", "xxxx" })
            for (const auto* leadByte : { "\xE1", "\xF1", "\xFF" })
                blobs.push_back (wrap (text.substr (0, text.rfind ("</")) + filler + leadByte));

        std::string bigDocument = "<" + tag + "X>";               // a large document with another root
        for (int i = 0; i < 100000; ++i)
            bigDocument += "<PARAM id=\"punch\" value=\"1\"/>";
        blobs.push_back (wrap (bigDocument + "</" + tag + "X>"));

        // A truncated copy of the processor's own state may still parse (the terminating zero is
        // optional), but then it holds the values the processor already has: none of these blobs
        // may change anything.
        for (const auto& blob : blobs)
        {
            const auto problem = applyAndCheck (p, blob, true);
            EXPECT_TRUE (problem.empty()) << problem << "\nblob: " << hexPrefix (blob);
        }
    }
}

TEST (StateBadInput, MutatedStatesOfEveryEdition)
{
    std::mt19937 rng (settings.seed);
    const auto corpus = makeCorpus (rng);
    auto targets = makeTargets (rng);
    Mutator mutator (rng, corpus);

    const auto start = std::chrono::steady_clock::now();
    long iterations = 0, applied = 0, failures = 0;

    for (; iterations < settings.iterations; ++iterations)
    {
        if (settings.seconds > 0.0
            && std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() >= settings.seconds)
            break;

        auto& target = targets[(size_t) iterations % targets.size()];
        auto& p = *target.processor;
        const auto blob = mutator.next();
        const auto ignored = mustBeIgnored (p, blob);
        auto problem = applyAndCheck (p, blob);

        // A blob that loads saves back what it loaded.
        if (problem.empty() && ! ignored)
            problem = roundTripProblem (p, (size_t) iterations);

        if (! problem.empty() && ++failures <= 10)
            ADD_FAILURE() << p.getName() << ", blob " << iterations << ": " << problem
                          << "\nblob: " << hexPrefix (blob, 4096);

        if (! ignored)
        {
            ++applied;
            setNormalised (p, target.baseline); // back to the known values for the next comparison
        }
    }

    std::cout << "state_fuzz: " << iterations << " blobs (" << applied << " of them readable with this edition's root tag), "
              << failures << " failing, seed " << settings.seed << ", "
              << std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() << " s\n";

    EXPECT_EQ (failures, 0);
    EXPECT_GT (applied, 0) << "no mutated blob was accepted: the mutations never reach the restore path";
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto value = [&] { return i + 1 < argc ? std::string (argv[++i]) : std::string(); };

        if (arg == "--iterations")   settings.iterations = std::stol (value());
        else if (arg == "--seconds") settings.seconds = std::stod (value());
        else if (arg == "--seed")    settings.seed = (std::uint32_t) std::stoul (value());
        else
        {
            std::cerr << "state_fuzz: unknown argument " << arg << "\n";
            return 2;
        }
    }

    kalustra::test::Watchdog guard (std::chrono::seconds (10));
    watchdog = &guard;
    const auto result = RUN_ALL_TESTS();
    watchdog = nullptr;
    return result;
}
