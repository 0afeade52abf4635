// Hostile and malformed XML in saved states, through IComponent::setState of the built Attack and
// full-edition bundles. Each state is loaded under a watchdog: a hang inside the plug-in ends the
// program with the state named instead of blocking it, and a crash ends it too. A state that is not
// the plain shape the plug-in writes must leave every parameter as it was; the others may load, with
// valid values, and what loads saves back: the save is byte for byte a fresh instance's at the same
// values, it loads into a fresh instance with the same values and saves the same bytes again, and
// an edit made after the load survives a save and a reload.
//
// KALUSTRA_ATTACK_BUNDLE and KALUSTRA_FULL_BUNDLE, when set, name other bundles to load (e.g. an
// earlier build's, to see what these states do there).

#include "RawHostFixture.h"

#include "processor/StateDocument.h"
#include "tests/support/StateTexts.h"
#include "tests/support/Watchdog.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>

using namespace Steinberg;
using namespace kalustra::test::statetexts;

namespace
{
    const char* bundle (const char* environmentName, const char* built)
    {
        const auto* chosen = std::getenv (environmentName);
        return chosen != nullptr && *chosen != 0 ? chosen : built;
    }

    const char* attackBundle() { return bundle ("KALUSTRA_ATTACK_BUNDLE", bundles::Attack); }
    const char* fullBundle()   { return bundle ("KALUSTRA_FULL_BUNDLE", bundles::CorlaMaster); }

    #if defined (__SANITIZE_ADDRESS__)
     constexpr bool underAddressSanitizer = true;
    #elif defined (__has_feature)
     #if __has_feature (address_sanitizer)
      constexpr bool underAddressSanitizer = true;
     #else
      constexpr bool underAddressSanitizer = false;
     #endif
    #else
     constexpr bool underAddressSanitizer = false;
    #endif

    //==============================================================================
    /** What became of a state. A crash ends the test program, and a hang ends it too, through the
        watchdog: either fails the run. */
    enum class Outcome { unchanged, loaded, invalidValues };

    const char* describe (Outcome outcome)
    {
        switch (outcome)
        {
            case Outcome::unchanged:     return "ignored, nothing changed";
            case Outcome::loaded:        return "loaded";
            case Outcome::invalidValues: return "loaded values outside 0..1";
        }

        return "?";
    }

    /** Hands `state` to `plugin` under `watchdog` (the program ends when it takes too long) and
        tells what it did. When the state changed anything, `whileLoaded` runs before the state is
        undone with `pristine`, so that every state meets the same values. */
    Outcome load (rawvst3::Instance& plugin, const Bytes& state, const Bytes& pristine,
                  kalustra::test::Watchdog& watchdog, const std::string& description,
                  const std::function<void()>& whileLoaded = {})
    {
        const auto valuesBefore = plugin.normalisedValues();
        const auto stateBefore = plugin.getState();

        watchdog.arm (description);
        plugin.setState (state);
        watchdog.disarm();

        const auto values = plugin.normalisedValues();

        if (values == valuesBefore && plugin.getState() == stateBefore)
            return Outcome::unchanged;

        if (whileLoaded)
            whileLoaded();

        plugin.setState (pristine);

        for (auto value : values)
            if (! (std::isfinite (value) && value >= 0.0 && value <= 1.0))
                return Outcome::invalidValues;

        return Outcome::loaded;
    }

    std::string listed (const std::vector<double>& values)
    {
        std::string text;

        for (auto value : values)
            text += " " + std::to_string (value);

        return text;
    }

    /** The controller shows the values as the processor holds them, as it does after every state
        a host hands over. */
    void showProcessorValues (rawvst3::Instance& plugin)
    {
        rawvst3::MemoryStream state (plugin.getState());
        plugin.controller()->setComponentState (&state);
    }

    /** The save of a fresh instance once the host has set every parameter, the bypass included,
        to `values` (in the controller's order). */
    Bytes freshSaveAt (rawvst3::Module& module, const std::vector<double>& values)
    {
        rawvst3::Instance fresh (module);
        std::vector<std::pair<std::string, double>> settings;

        for (int32 i = 0; i < fresh.parameterCount(); ++i)
            settings.emplace_back (rawvst3::toAscii (fresh.parameterInfo (i).title), values[(size_t) i]);

        setParameters (fresh, settings);
        return fresh.getState();
    }

    std::string documentOf (const Bytes& state)
    {
        return state.size() > 8 ? SavedState::of (state).text : "(no document)";
    }

    /** For an instance that has just taken a state: a save right after is byte for byte that of
        a fresh instance set to the same values by the host, and it loads into a fresh instance
        with the same values and saves the same bytes again; then the host moves one parameter
        (the `edit`-th of those it may automate, to a value away from the present one), and the
        next save brings that edit into another fresh instance. Empty when so, else what went
        wrong. */
    std::string roundTripProblem (rawvst3::Module& module, rawvst3::Instance& plugin, int edit)
    {
        const auto loaded = plugin.normalisedValues();
        const auto saved = plugin.getState();

        if (const auto expected = freshSaveAt (module, loaded); saved != expected)
            return "its save is not a fresh instance's at the same values:\n  " + documentOf (saved)
                 + "\n  instead of\n  " + documentOf (expected);

        rawvst3::Instance reloaded (module);

        if (reloaded.setState (saved) != kResultOk)
            return "its save was ignored by a fresh instance";

        if (reloaded.normalisedValues() != loaded)
            return "its save reloads other values:" + listed (reloaded.normalisedValues()) + " instead of" + listed (loaded);

        if (reloaded.getState() != saved)
            return "its save, reloaded, saves other bytes:\n  " + documentOf (reloaded.getState());

        std::vector<int32> editable;

        for (int32 i = 0; i < plugin.parameterCount(); ++i)
            if ((plugin.parameterInfo (i).flags & Vst::ParameterInfo::kCanAutomate) != 0)
                editable.push_back (i);

        // A switch goes to its other end (an in-between value of a switch is saved as the end it
        // reads as), any other parameter to a quarter or three quarters of its travel.
        const auto index = editable[(size_t) edit % editable.size()];
        const auto info = plugin.parameterInfo (index);
        const auto title = rawvst3::toAscii (info.title);
        const auto low = loaded[(size_t) index] < 0.5;
        setParameters (plugin, { { title, info.stepCount == 1 ? (low ? 1.0 : 0.0) : (low ? 0.75 : 0.25) } });
        showProcessorValues (plugin);
        const auto edited = plugin.normalisedValues();

        if (edited[(size_t) index] == loaded[(size_t) index])
            return "the host's edit of " + title + " did not reach it";

        rawvst3::Instance afterEdit (module);

        if (afterEdit.setState (plugin.getState()) != kResultOk)
            return "its save after an edit of " + title + " was ignored by a fresh instance";

        if (afterEdit.normalisedValues() != edited)
            return "its save after an edit of " + title + " reloads" + listed (afterEdit.normalisedValues())
                 + " instead of" + listed (edited);

        return {};
    }

    //==============================================================================
    /** The framework's binary XML form: magic, the text's length, the text, a zero byte. */
    Bytes wrap (const std::string& text)
    {
        Bytes blob { 0x56, 0x43, 0x32, 0x21 };

        for (int i = 0; i < 4; ++i)
            blob.push_back ((std::uint8_t) (text.size() >> (8 * i)));

        blob.insert (blob.end(), text.begin(), text.end());
        blob.push_back (0);
        return blob;
    }

    std::string hex (const Bytes& bytes, size_t maxBytes = 160)
    {
        static const char* digits = "0123456789abcdef";
        std::string text;

        for (size_t i = 0; i < std::min (bytes.size(), maxBytes); ++i)
            text += { digits[bytes[i] >> 4], digits[bytes[i] & 15] };

        return text + (bytes.size() > maxBytes ? "..." : "") + " (" + std::to_string (bytes.size()) + " bytes)";
    }

    /** An instance whose values are away from their defaults, as a session's would be. */
    std::unique_ptr<rawvst3::Instance> instanceWithValues (rawvst3::Module& module, unsigned seed)
    {
        auto plugin = std::make_unique<rawvst3::Instance> (module);
        std::mt19937 random (seed);
        std::vector<std::pair<std::string, double>> values;

        for (int32 i = 0; i < plugin->parameterCount(); ++i)
        {
            const auto info = plugin->parameterInfo (i);

            if ((info.flags & Vst::ParameterInfo::kIsBypass) == 0 && (info.flags & Vst::ParameterInfo::kCanAutomate) != 0)
                values.emplace_back (rawvst3::toAscii (info.title), (double) (random() % 1000) / 1000.0);
        }

        setParameters (*plugin, values);
        showProcessorValues (*plugin);
        return plugin;
    }
}

TEST (StateXml, HostileStatesAreIgnoredWithoutCrashOrHang)
{
    RAW_MODULE_OR_SKIP (module, attackBundle());
    auto plugin = instanceWithValues (*module, 3);

    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    const std::string param = R"(<PARAM id="punch" value="0.5"/>)";
    const auto document = [&] (const std::string& content) { return declaration + "<SKAttack>" + content + "</SKAttack>"; };

    const std::string laughs = R"(<!DOCTYPE SKAttack [<!ENTITY l0 "ha">)"
        R"(<!ENTITY l1 "&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;"><!ENTITY l2 "&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;">)"
        R"(<!ENTITY l3 "&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;"><!ENTITY l4 "&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;">)"
        R"(<!ENTITY l5 "&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;"><!ENTITY l6 "&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;">)"
        R"(<!ENTITY l7 "&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;"><!ENTITY l8 "&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;">)"
        R"(<!ENTITY l9 "&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;">]>)";

    auto beyondTheData = wrap (document (param));
    beyondTheData[5] = 0x10; // announces 4 kB more than the state holds

    const auto wellFormed = document (param);
    struct Row
    {
        const char* name;
        Bytes state;
    };

    const std::vector<Row> rows {
        { "entity that refers to itself",
          wrap (declaration + R"(<!DOCTYPE SKAttack [<!ENTITY a "&xa;">]><SKAttack><PARAM id="punch" value="&a;"/></SKAttack>)") },
        { "40,000 nested elements", wrap (document (repeated ("<a>", 40000) + repeated ("</a>", 40000))) },
        { "quote in an attribute name, instruction in its value", wrap (R"(<R><P a"e="1<?x?>"/></R)") },
        { "billion laughs", wrap (declaration + laughs + R"(<SKAttack><PARAM id="punch" value="&l9;"/></SKAttack>)") },
        { "external entity", wrap (declaration + R"(<!DOCTYPE SKAttack SYSTEM "/etc/hostname">)"
                                   R"(<SKAttack><PARAM id="punch" value="0.5&x;"/></SKAttack>)") },
        { "external parameter entity", wrap (declaration + R"(<!DOCTYPE SKAttack [<!ENTITY % p SYSTEM "/etc/hostname"> %p;]>)"
                                             + "<SKAttack>" + param + "</SKAttack>") },
        { "100,000 nested elements", wrap (document (repeated ("<PARAM>", 100000) + repeated ("</PARAM>", 100000))) },
        { "attribute value of 10 MB", wrap (document (R"(<PARAM id="punch" value="0.5)" + std::string (10u << 20, '0') + "\"/>")) },
        { "1,000,000 PARAM elements", wrap (document (repeated (param, 1000000))) },
        { "header length beyond the data", beyondTheData },
        { "no end tag", wrap (declaration + "<SKAttack>" + param) },
        { "value not closed", wrap (declaration + R"(<SKAttack><PARAM id="punch" value="0.5/></SKAttack>)") },
        { "cut inside the root's start tag", wrap (declaration + "<SKAttack") },
        { "not UTF-8", wrap (document ("<PARAM id=\"punch\" value=\"0.5\xe9\"/>")) },
        { "comment", wrap (document ("<!--" + param + "-->" + param)) },
    };

    const auto pristine = plugin->getState();
    kalustra::test::Watchdog watchdog (std::chrono::seconds (underAddressSanitizer ? 30 : 10));

    for (const auto& row : rows)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = load (*plugin, row.state, pristine, watchdog, row.name + std::string (": ") + hex (row.state));
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        std::cout << "  " << row.name << ": " << describe (outcome) << " (" << seconds << " s)\n";
        EXPECT_EQ (outcome, Outcome::unchanged) << row.name << ": " << describe (outcome) << "\nstate: " << hex (row.state);
    }

    // The same shape, well-formed, still loads.
    EXPECT_EQ (load (*plugin, wrap (wellFormed), pristine, watchdog, "well-formed"), Outcome::loaded);
}

namespace
{
    /** Loads each text of `shapes` in the framing of `plugin`'s own state and checks that it is
        taken (and saves back, see roundTripProblem) or, when `taken` is false, ignored. */
    void loadEach (rawvst3::Module& module, rawvst3::Instance& plugin, const std::vector<Text>& shapes, bool taken,
                   kalustra::test::Watchdog& watchdog)
    {
        const auto pristine = plugin.getState();
        const auto framing = SavedState::of (pristine);
        int edit = 0;

        for (const auto& shape : shapes)
        {
            SCOPED_TRACE (shape.name);
            const auto state = framing.with (shape.text);
            std::string problem;

            const auto outcome = load (plugin, state, pristine, watchdog, shape.name + ": " + hex (state), [&]
            {
                problem = roundTripProblem (module, plugin, edit++);
            });

            // The host's answer, from a second load of the same state.
            const auto answer = plugin.setState (state);
            plugin.setState (pristine);

            EXPECT_EQ (outcome, taken ? Outcome::loaded : Outcome::unchanged) << describe (outcome);
            EXPECT_EQ (answer, taken ? kResultOk : kResultFalse);
            EXPECT_EQ (problem, "");
        }
    }
}

TEST (StateXml, TheLargestAcceptedStatesLoadAndSaveBackAndOneStepBeyondIsIgnored)
{
    for (const auto* path : { attackBundle(), fullBundle() })
    {
        RAW_MODULE_OR_SKIP (module, path);
        SCOPED_TRACE (path);
        auto plugin = instanceWithValues (*module, 5);
        const auto framing = SavedState::of (plugin->getState());
        const auto root = framing.root(), id = framing.firstId();
        kalustra::test::Watchdog watchdog (std::chrono::seconds (underAddressSanitizer ? 30 : 10));

        loadEach (*module, *plugin, atTheBounds (root, id), true, watchdog);
        loadEach (*module, *plugin, beyondTheBounds (root, id), false, watchdog);
        loadEach (*module, *plugin, earlierWorst (root, id), false, watchdog);
    }
}

TEST (StateXml, AnAttributeGivenTwiceIgnoresTheStateAndTheNextEditSurvivesAReload)
{
    for (const auto* path : { attackBundle(), fullBundle() })
    {
        RAW_MODULE_OR_SKIP (module, path);
        SCOPED_TRACE (path);
        auto plugin = instanceWithValues (*module, 7);
        const auto pristine = plugin->getState();
        const auto saved = SavedState::of (instanceWithValues (*module, 8)->getState());

        // The section amount's PARAM as the plug-in writes it, and the root's start tag.
        const auto start = saved.text.find ("<PARAM id=\"punch\"");
        const auto element = saved.text.substr (start, saved.text.find ("/>", start) + 2 - start);
        const auto rootTag = "<" + saved.root();
        ASSERT_NE (start, std::string::npos);

        const auto withElement = [&] (const std::string& replacement)
        {
            auto text = saved.text;
            return text.replace (start, element.size(), replacement);
        };

        auto rootTwice = saved.text;
        rootTwice.insert (rootTwice.find (rootTag) + rootTag.size(), R"( version="1" version="2")");

        const std::vector<Text> rows {
            { "value, then value=\"nan\"", withElement (R"(<PARAM id="punch" value="0.5" value="nan"/>)") },
            { "value, then another value", withElement (R"(<PARAM id="punch" value="0.5" value="0.9"/>)") },
            { "id, then another id", withElement (R"(<PARAM id="punch" id="x" value="0.25"/>)") },
            { "an attribute of the root twice", rootTwice },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            const auto values = plugin->normalisedValues();
            EXPECT_EQ (plugin->setState (saved.with (row.text)), kResultFalse);
            EXPECT_EQ (plugin->normalisedValues(), values);
            EXPECT_EQ (plugin->getState(), pristine);

            // The host then moves the amount, saves, and loads the save into a new instance.
            setParameters (*plugin, { { "Attack", 0.7 } });
            rawvst3::Instance reloaded (*module);
            EXPECT_EQ (reloaded.setState (plugin->getState()), kResultOk);
            EXPECT_NEAR (reloaded.getParamNormalized (reloaded.parameterId ("Attack")), 0.7, 1e-6);

            plugin->setState (pristine);
        }
    }
}

namespace
{
    /** `text` with the value of the PARAM `id` replaced by `value`. */
    std::string withValue (std::string text, const std::string& id, const std::string& value)
    {
        const auto key = "id=\"" + id + "\" value=\"";
        const auto start = text.find (key) + key.size();
        return text.replace (start, text.find ('"', start) - start, value);
    }

    /** The PARAMs of `text` in reverse order, each with "value" before "id". */
    std::string reorderedParams (const std::string& text, const std::string& root)
    {
        std::string params;

        for (auto at = text.find ("<PARAM id=\""); at != std::string::npos; at = text.find ("<PARAM id=\"", at + 1))
        {
            const auto idStart = at + 11, idEnd = text.find ('"', idStart);
            const auto valueStart = text.find ("value=\"", idEnd) + 7;
            const auto value = text.substr (valueStart, text.find ('"', valueStart) - valueStart);
            params = "<PARAM value=\"" + value + "\" id=\"" + text.substr (idStart, idEnd - idStart) + "\"/>" + params;
        }

        return document (root, params);
    }
}

// States that a host hands over but the plug-in did not write: values in other spellings, off the
// interval's grid or between a switch's ends, PARAMs without values, in another order or with
// "value" first. Loaded into a fresh instance and into one that holds other values and has just been
// saved, each saves what a fresh instance set to the same values by the host saves.
TEST (StateXml, StatesThePlugInDidNotWriteSaveAsAFreshInstanceWould)
{
    struct Edition
    {
        const char* path;
        std::vector<std::pair<std::string, std::string>> values; // a PARAM's id and a text for its value
    };

    const std::vector<Edition> editions {
        { attackBundle(), { { "punch", "0.5x" }, { "punch", "5e-1" }, { "punch", "+00.500" }, { "punch", "-0" },
                            { "punch", "abc" }, { "punch", "0.6" }, { "punch", "0.5004" }, { "punch", " 0.5 " },
                            { "attack_enabled", "0.3" }, { "attack_enabled", "0.86" } } },
        { fullBundle(), { { "in", "0" }, { "in", "-0" }, { "out", "0.0" }, { "in", "-3.5004" }, { "limiter_release", "100" },
                          { "limiter_release", "99.6" }, { "limiter_threshold", "-2" }, { "limiter_enabled", "0.3" },
                          { "weight", "0.6" }, { "heat", "5e-1" } } },
    };

    for (const auto& edition : editions)
    {
        RAW_MODULE_OR_SKIP (module, edition.path);
        SCOPED_TRACE (edition.path);
        const auto own = SavedState::of (rawvst3::Instance (*module).getState());
        const auto root = own.root();

        std::vector<Text> texts { { "no PARAM", declaration + " <" + root + "/>" },
                                  { "PARAMs reversed, value before id", reorderedParams (own.text, root) } };

        for (const auto& [id, value] : edition.values)
            texts.push_back ({ id + "=\"" + value + "\"", withValue (own.text, id, value) });

        int edit = 0;

        for (const auto& text : texts)
        {
            for (const bool fresh : { true, false })
            {
                SCOPED_TRACE (text.name + (fresh ? ", into a fresh instance" : ", into one holding other values"));
                auto plugin = fresh ? std::make_unique<rawvst3::Instance> (*module) : instanceWithValues (*module, 11);
                plugin->getState();

                ASSERT_EQ (plugin->setState (own.with (text.text)), kResultOk) << text.text;
                EXPECT_EQ (roundTripProblem (*module, *plugin, edit++), "");
            }
        }
    }
}

//==============================================================================
namespace
{
    /** Mutations of a real saved state's XML that keep the framework's header and trailer intact:
        the structure changes, the framing does not, so the XML reader is what they reach. */
    class StructureMutator
    {
    public:
        explicit StructureMutator (std::uint32_t seed) : random (seed) {}

        std::string mutate (std::string text)
        {
            for (auto steps = 1 + pick (3); steps > 0; --steps)
                mutateOnce (text);

            return text;
        }

    private:
        size_t pick (size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t> (0, n - 1) (random); }

        template <typename Container>
        const auto& any (const Container& choices) { return choices[pick (std::size (choices))]; }

        /** Where the n-th PARAM element starts and ends, or npos. */
        std::pair<size_t, size_t> anyElement (const std::string& text)
        {
            std::vector<size_t> starts;

            for (auto at = text.find ("<PARAM"); at != std::string::npos; at = text.find ("<PARAM", at + 1))
                starts.push_back (at);

            if (starts.empty())
                return { std::string::npos, std::string::npos };

            const auto start = any (starts);
            const auto end = text.find ('>', start);
            return { start, end == std::string::npos ? end : end + 1 };
        }

        /** Where the text of an attribute value starts and ends, or npos. */
        std::pair<size_t, size_t> anyValue (const std::string& text, const std::string& key)
        {
            std::vector<size_t> starts;

            for (auto at = text.find (key + "=\""); at != std::string::npos; at = text.find (key + "=\"", at + 1))
                starts.push_back (at + key.size() + 2);

            if (starts.empty())
                return { std::string::npos, std::string::npos };

            const auto start = any (starts);
            return { start, text.find ('"', start) };
        }

        void mutateOnce (std::string& text)
        {
            static const char* values[] { "", "0", "1", "-1", "0.5", "1e39", "nan", "&amp;", "&#65;", "&a;", "<", ">",
                                          "\"", "'", "<?x?>", "<!-- -->", "<![CDATA[1]]>", "1\" x=\"2", "&#x;", "&" };
            static const char* markup[] { "<", ">", "\"", "'", "=", "/", "&", "&a;", "&lt;", "&#0;", "&#65;", "<?x?>",
                                          "<?xml version=\"1.0\"?>", "<!-- x -->", "<![CDATA[x]]>", "<!DOCTYPE x>",
                                          "<PARAM id=\"punch\" value=\"1\"/>", "<PARAM>", "</PARAM>", "<a>", "</a>",
                                          "<SKAttack>", "</SKAttack>", "<Tessalorine>", "</Tessalorine>", "<P a\"e=\"1\"/>" };

            switch (pick (10))
            {
                case 0: // a value replaced
                case 1:
                {
                    const auto [start, end] = anyValue (text, pick (4) == 0 ? "id" : "value");
                    if (end != std::string::npos)
                        text.replace (start, end - start, any (values));
                    break;
                }
                case 2: // a tag, a quote, an instruction or an entity inserted anywhere
                case 3:
                    text.insert (pick (text.size() + 1), any (markup));
                    break;
                case 4: // an element duplicated elsewhere
                {
                    const auto [start, end] = anyElement (text);
                    if (end != std::string::npos)
                        text.insert (pick (text.size() + 1), text.substr (start, end - start));
                    break;
                }
                case 5: // an element nested inside another, or opened and not closed
                {
                    const auto [start, end] = anyElement (text);
                    if (end != std::string::npos && end >= 2 && text.compare (end - 2, 2, "/>") == 0)
                    {
                        const auto inner = pick (3) == 0 ? std::string() : text.substr (start, end - start);
                        const auto close = pick (2) == 0 ? std::string ("</PARAM>") : std::string();
                        text.replace (end - 2, 2, ">" + inner + close);
                    }
                    break;
                }
                case 6: // an id lengthened by up to 20,000 bytes of itself
                {
                    const auto [start, end] = anyValue (text, "id");
                    if (end != std::string::npos && end > start)
                    {
                        const auto id = text.substr (start, std::min<size_t> (end - start, 64));
                        text.insert (end, repeated (id, (1 + pick (20000)) / id.size() + 1));
                    }
                    break;
                }
                case 7: // a character removed
                    if (! text.empty())
                        text.erase (pick (text.size()), 1);
                    break;
                case 8: // an attribute given twice, on a PARAM or on the root, with its value or another
                    giveAnAttributeTwice (text, [this] (size_t n) { return pick (n); }, [this] { return any (values); });
                    break;
                default: // an attribute name or a tag name with a character replaced
                {
                    const auto [start, end] = anyElement (text);
                    if (end != std::string::npos && end > start + 2)
                    {
                        static const char replacements[] { '"', '\'', '<', '>', '=', '/', '?', '!', '&', '#', ' ', 'a' };
                        text[start + 1 + pick (end - start - 2)] = any (replacements);
                    }
                    break;
                }
            }
        }

        std::mt19937 random;
    };

    /** The number of mutated states per edition: KALUSTRA_XML_MUTATIONS, or a default that keeps
        the AddressSanitizer run short. */
    int mutationCount()
    {
        const auto* chosen = std::getenv ("KALUSTRA_XML_MUTATIONS");
        return chosen != nullptr ? std::atoi (chosen) : (underAddressSanitizer ? 1000 : 3000);
    }

    void mutateAndLoad (rawvst3::Module& module, std::uint32_t seed)
    {
        auto plugin = instanceWithValues (module, seed);
        const auto saved = SavedState::of (instanceWithValues (module, seed + 1)->getState());
        ASSERT_TRUE (statedocument::isPlainStateDocument (saved.text)) << saved.text;

        StructureMutator mutator (seed);
        const auto count = mutationCount();
        int counts[3] {}, failures = 0, notSavedBack = 0;
        const auto pristine = plugin->getState();
        kalustra::test::Watchdog watchdog (std::chrono::seconds (underAddressSanitizer ? 20 : 5));

        for (int i = 0; i < count; ++i)
        {
            const auto text = mutator.mutate (saved.text);
            const auto state = saved.with (text);
            std::string roundTrip;
            const auto outcome = load (*plugin, state, pristine, watchdog,
                                       "mutation " + std::to_string (i) + ", seed " + std::to_string (seed) + ": " + text.substr (0, 600),
                                       [&] { roundTrip = roundTripProblem (module, *plugin, i); });
            ++counts[(int) outcome];
            notSavedBack += roundTrip.empty() ? 0 : 1;

            // A text of the plain shape may load, and then saves back what it loaded; any other
            // must change nothing.
            const auto plain = statedocument::isPlainStateDocument (text);
            const auto fine = outcome == Outcome::unchanged || (plain && outcome == Outcome::loaded && roundTrip.empty());

            if (! fine && ++failures <= 5)
                ADD_FAILURE() << "mutation " << i << ": " << describe (outcome) << (plain ? " (plain shape)" : "")
                              << (roundTrip.empty() ? "" : ", " + roundTrip)
                              << "\ntext: " << text.substr (0, 600) << (text.size() > 600 ? "..." : "");
        }

        std::cout << "  " << count << " mutated states, seed " << seed << ": " << counts[(int) Outcome::unchanged] << " ignored, "
                  << counts[(int) Outcome::loaded] << " loaded (" << notSavedBack << " of them not saved back as loaded), "
                  << counts[(int) Outcome::invalidValues] << " with invalid values\n";
        EXPECT_EQ (failures, 0);
        EXPECT_GT (counts[(int) Outcome::loaded], 0) << "no mutation reached the restore";
    }
}

TEST (StateXml, StructureMutationsOfTheAttackEdition)
{
    RAW_MODULE_OR_SKIP (module, attackBundle());
    mutateAndLoad (*module, 17);
}

TEST (StateXml, StructureMutationsOfTheFullEdition)
{
    RAW_MODULE_OR_SKIP (module, fullBundle());
    mutateAndLoad (*module, 23);
}
