// What IComponent::setState does with a state the plug-in does not take: nothing at all, the host's
// bypass that the framework keeps in the state's trailer included, and it says so (kResultFalse);
// a state it takes answers kResultOk. Through the built bundles, with streams that offer
// ISizeableStream and streams that do not (the framework reads the two differently), each followed
// by the controller's setComponentState as a host restoring a session makes it.

#include "RawHostFixture.h"

#include <cstring>

using namespace Steinberg;

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    constexpr size_t markerSize = 15; // "JUCEPrivateData"

    /** Where the framework's trailer starts: [int64 0][private data][int64 length][marker]. */
    size_t trailerStart (const Bytes& state)
    {
        std::uint64_t length = 0;

        for (size_t i = 0; i < 8; ++i)
            length |= (std::uint64_t) state[state.size() - markerSize - 8 + i] << (8 * i);

        return state.size() - markerSize - 8 - (size_t) length - 8;
    }

    Bytes withText (Bytes state, const std::string& from, const std::string& to)
    {
        const auto at = std::search (state.begin(), state.end(), from.begin(), from.end());
        EXPECT_NE (at, state.end()) << from;

        if (at != state.end())
        {
            const auto position = at - state.begin();
            state.erase (at, at + (std::ptrdiff_t) from.size());
            state.insert (state.begin() + position, to.begin(), to.end());
        }

        return state;
    }

    /** The state of an instance of `module` with `values` set and the host's bypass on. */
    Bytes bypassedState (rawvst3::Module& module, std::vector<std::pair<std::string, double>> values)
    {
        rawvst3::Instance source (module);
        values.emplace_back ("Bypass", 1.0);
        setParameters (source, values);
        return source.getState();
    }

    /** What a host sees of an instance: the controller's values and the saved state. */
    struct Seen
    {
        std::vector<double> values;
        Bytes state;

        bool operator== (const Seen& other) const { return values == other.values && state == other.state; }
    };

    Seen seen (rawvst3::Instance& plugin) { return { plugin.normalisedValues(), plugin.getState() }; }

    /** An instance of `module` with `values` set; the controller then shows them as the processor
        holds them (as floats), as it does after every state a host hands over. */
    std::unique_ptr<rawvst3::Instance> target (rawvst3::Module& module, const std::vector<std::pair<std::string, double>>& values)
    {
        auto plugin = std::make_unique<rawvst3::Instance> (module);
        setParameters (*plugin, values);
        rawvst3::MemoryStream state (plugin->getState());
        plugin->controller()->setComponentState (&state);
        return plugin;
    }
}

TEST (IgnoredState, ChangesNothingAndAnswersFalseWhileATakenStateAnswersOk)
{
    RAW_MODULE_OR_SKIP (attack, bundles::Attack);
    RAW_MODULE_OR_SKIP (full, bundles::CorlaMaster);

    // Every state below is saved with bypass on, against a target with bypass off.
    const auto saved = bypassedState (*attack, { { "Attack", 0.8 }, { "Attack Enabled", 0.0 } });
    const auto document = Bytes (saved.begin(), saved.begin() + (std::ptrdiff_t) trailerStart (saved));
    const auto trailer = Bytes (saved.begin() + (std::ptrdiff_t) trailerStart (saved), saved.end());

    Bytes vst2Chunk { 'V', 's', 't', 'W', 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 1 };
    vst2Chunk.insert (vst2Chunk.end(), saved.begin(), saved.end());

    auto cutShort = saved;
    cutShort.erase (cutShort.begin() + 40, cutShort.begin() + 50);

    struct Row
    {
        const char* name;
        Bytes state;
        bool taken;
    };

    const std::vector<Row> rows {
        { "as saved", saved, true },
        { "the document without the trailer", document, true },
        { "the full edition's state", bypassedState (*full, { { "Attack", 0.8 }, { "Input (dB)", 0.2 } }), false },
        { "the root in another case", withText (withText (saved, "<SKAttack", "<skattack"), "</SKAttack", "</skattack"), false },
        { "a value that is not a number", withText (saved, "value=\"0.8", "value=\"nan"), false },
        { "the document cut short, the trailer intact", cutShort, false },
        { "the trailer alone", trailer, false },
        { "behind a VST2 chunk header", vst2Chunk, false },
    };

    for (const auto sizeable : { true, false })
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (row.name) + (sizeable ? ", sizeable stream" : ", plain stream"));
            auto plugin = target (*attack, { { "Attack", 0.3 }, { "Attack Enabled", 1.0 }, { "Bypass", 0.0 } });
            const auto before = seen (*plugin);

            if (row.taken)
            {
                EXPECT_EQ (plugin->setState (row.state, sizeable), kResultOk);
                EXPECT_DOUBLE_EQ (plugin->getParamNormalized (plugin->parameterId ("Attack")), (double) 0.8f);
                EXPECT_EQ (plugin->getParamNormalized (plugin->parameterId ("Attack Enabled")), 0.0);
                // The trailer carries the bypass; a document alone leaves it as it was.
                EXPECT_EQ (plugin->getParamNormalized (bypassParameter (*plugin)), row.state == saved ? 1.0 : 0.0);
            }
            else
            {
                EXPECT_EQ (plugin->setState (row.state, sizeable), kResultFalse);
                EXPECT_TRUE (seen (*plugin) == before) << "bypass " << plugin->getParamNormalized (bypassParameter (*plugin));
            }
        }
    }
}

TEST (IgnoredState, AnAttackStateLeavesTheBodyEditionsBypassAlone)
{
    RAW_MODULE_OR_SKIP (attack, bundles::Attack);
    RAW_MODULE_OR_SKIP (body, bundles::Body);

    auto plugin = target (*body, { { "Body", 0.4 }, { "Bypass", 0.0 } });
    const auto before = seen (*plugin);

    EXPECT_EQ (plugin->setState (bypassedState (*attack, { { "Attack", 0.8 } })), kResultFalse);
    EXPECT_EQ (plugin->getParamNormalized (bypassParameter (*plugin)), 0.0);
    EXPECT_TRUE (seen (*plugin) == before);

    // Its own state, saved bypassed, still loads with its bypass.
    EXPECT_EQ (plugin->setState (bypassedState (*body, { { "Body", 0.6 } })), kResultOk);
    EXPECT_EQ (plugin->getParamNormalized (bypassParameter (*plugin)), 1.0);
}
