// Saved states through IComponent::setState of the built full-edition and Attack bundles, damaged
// the ways sessions get damaged. The framework's VST3 client ends every state with its private data
// and a trailer: [int64 0][private data][int64 length][15-byte marker "JUCEPrivateData"]. A state
// whose trailer is inconsistent must be ignored as a whole, every parameter unchanged; nothing may
// be read outside the state (the AddressSanitizer build checks that); valid states still load.

#include "RawHostFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace Steinberg;

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    constexpr size_t markerSize = 15;                 // "JUCEPrivateData"
    constexpr size_t trailerSize = markerSize + 16;   // the leading zero, the length, the marker

    bool hasMarker (const Bytes& state)
    {
        return state.size() >= markerSize + 8
            && std::memcmp (state.data() + state.size() - markerSize, "JUCEPrivateData", markerSize) == 0;
    }

    std::uint64_t trailerLength (const Bytes& state)
    {
        std::uint64_t length = 0;

        for (size_t i = 0; i < 8; ++i)
            length |= (std::uint64_t) state[state.size() - markerSize - 8 + i] << (8 * i);

        return length;
    }

    void setTrailerLength (Bytes& state, std::uint64_t length)
    {
        for (size_t i = 0; i < 8; ++i)
            state[state.size() - markerSize - 8 + i] = (std::uint8_t) (length >> (8 * i));
    }

    /** A trailer whose length does not fit in the bytes before it. */
    bool trailerInconsistent (const Bytes& state)
    {
        return hasMarker (state) && (state.size() < trailerSize || trailerLength (state) > state.size() - trailerSize);
    }

    /** What a host can see of an instance's parameters: the controller's values and the state. */
    struct Seen
    {
        std::vector<double> values;
        Bytes state;

        bool operator== (const Seen& other) const { return values == other.values && state == other.state; }
    };

    Seen seen (rawvst3::Instance& plugin) { return { plugin.normalisedValues(), plugin.getState() }; }

    void expectValid (const std::vector<double>& values)
    {
        for (auto value : values)
            ASSERT_TRUE (std::isfinite (value) && value >= 0.0 && value <= 1.0) << value;
    }

    /** The full edition with every parameter away from its default, bypass off. */
    const std::vector<std::pair<std::string, double>> savedValues {
        { "Input (dB)", 0.7 }, { "Body", 0.31 }, { "Density", 0.42 }, { "Tape", 0.53 }, { "Sheen", 0.64 },
        { "Attack", 0.75 }, { "Output (dB)", 0.2 }, { "Body Enabled", 0.0 }, { "Tape Enabled", 0.0 },
        { "Limiter Enabled", 1.0 }, { "Limiter Threshold", 0.5 }, { "Limiter Release", 0.3 }, { "Bypass", 0.0 }
    };

    /** The instance a damaged state is handed to: other values, bypass on, so that a trailer read
        by mistake shows. */
    const std::vector<std::pair<std::string, double>> targetValues {
        { "Input (dB)", 0.4 }, { "Body", 0.9 }, { "Attack", 0.15 }, { "Sheen Enabled", 0.0 },
        { "Limiter Threshold", 0.8 }, { "Bypass", 1.0 }
    };

    struct FullEdition
    {
        rawvst3::Module* module;
        Bytes state; // saved with savedValues

        std::unique_ptr<rawvst3::Instance> target() const
        {
            auto plugin = std::make_unique<rawvst3::Instance> (*module);
            setParameters (*plugin, targetValues);

            // The controller then shows the values as the processor holds them, as it does after
            // every state a host hands over.
            rawvst3::MemoryStream state (plugin->getState());
            plugin->controller()->setComponentState (&state);
            return plugin;
        }
    };

    FullEdition fullEdition (rawvst3::Module* module)
    {
        rawvst3::Instance source (*module);
        setParameters (source, savedValues);
        return { module, source.getState() };
    }

    /** A target instance that is put back to its own values after every state that changed it,
        so each damaged state meets bypass on and the target's values. */
    struct Target
    {
        explicit Target (const FullEdition& full) : plugin (full.target()), baseline (seen (*plugin)) {}

        void restore()
        {
            if (seen (*plugin) == baseline)
                return;

            plugin->setState (baseline.state);
            ASSERT_TRUE (seen (*plugin) == baseline) << "the target's own state does not restore it";
        }

        /** Loads a damaged copy of the target's state: the values stay valid, and a state whose
            trailer does not hold together leaves everything as it was; then restores the target.
            Counts the inconsistent trailers in `inconsistent`. */
        void loadDamaged (const Bytes& state, int& inconsistent)
        {
            plugin->setState (state);
            ASSERT_NO_FATAL_FAILURE (expectValid (plugin->normalisedValues()));

            if (trailerInconsistent (state))
            {
                ++inconsistent;
                ASSERT_TRUE (seen (*plugin) == baseline);
            }

            ASSERT_NO_FATAL_FAILURE (restore());
        }

        std::unique_ptr<rawvst3::Instance> plugin;
        Seen baseline;
    };

    /** The values an instance shows after loading `state` whole. */
    std::vector<double> loadedValues (const FullEdition& full)
    {
        auto plugin = full.target();
        plugin->setState (full.state);
        return plugin->normalisedValues();
    }
}

TEST (StateTrailer, LengthsThatFitLoadAndOthersAreIgnored)
{
    RAW_MODULE_OR_SKIP (module, bundles::CorlaMaster);
    const auto full = fullEdition (module);
    const auto n = full.state.size();
    ASSERT_TRUE (hasMarker (full.state));
    const auto saved = trailerLength (full.state);
    ASSERT_GT (saved, 0u);

    const auto loaded = loadedValues (full);
    auto loadedWithoutBypass = loaded;
    {
        auto plugin = full.target();
        const auto bypassIndex = (size_t) plugin->parameterCount() - 1;
        ASSERT_EQ (plugin->parameterInfo ((int32) bypassIndex).id, bypassParameter (*plugin));
        loadedWithoutBypass[bypassIndex] = plugin->normalisedValues()[bypassIndex];
    }
    ASSERT_NE (loaded, loadedWithoutBypass);

    // The same state without private data: [document][int64 0][int64 0][marker].
    auto empty = Bytes (full.state.begin(), full.state.end() - (std::ptrdiff_t) (saved + trailerSize));
    empty.insert (empty.end(), 16, 0);
    empty.insert (empty.end(), full.state.end() - (std::ptrdiff_t) markerSize, full.state.end());

    enum class Outcome { loads, loadsWithoutBypass, ignored };

    struct Row
    {
        const char* name;
        Bytes state;
        Outcome outcome;
    };

    const auto withLength = [&] (std::uint64_t length)
    {
        auto state = full.state;
        setTrailerLength (state, length);
        return state;
    };

    const std::vector<Row> rows {
        { "as saved", full.state, Outcome::loads },
        { "no private data, length 0", empty, Outcome::loadsWithoutBypass },
        // The document then carries the private data's bytes after its end, which it ignores.
        { "length 0, private data left in place", withLength (0), Outcome::loadsWithoutBypass },
        // The private data would start inside the document: not a tree, so the state is damaged.
        { "largest length that fits, less one", withLength (n - trailerSize - 1), Outcome::ignored },
        { "largest length that fits", withLength (n - trailerSize), Outcome::ignored },
        { "one more than fits", withLength (n - trailerSize + 1), Outcome::ignored },
        { "the whole state", withLength (n), Outcome::ignored },
        { "2^16 + saved (byte 2 set)", withLength (saved | (1ull << 16)), Outcome::ignored },
        { "2^32", withLength (1ull << 32), Outcome::ignored },
        { "2^63", withLength (1ull << 63), Outcome::ignored },
        { "2^64 - 1", withLength (std::numeric_limits<std::uint64_t>::max()), Outcome::ignored },
        { "2^64 - 31: wraps the arithmetic to zero", withLength (0 - (std::uint64_t) trailerSize), Outcome::ignored },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto plugin = full.target();
        const auto before = seen (*plugin);

        EXPECT_EQ (plugin->setState (row.state), row.outcome == Outcome::ignored ? kResultFalse : kResultOk);

        switch (row.outcome)
        {
            case Outcome::loads:              EXPECT_EQ (plugin->normalisedValues(), loaded); break;
            case Outcome::loadsWithoutBypass: EXPECT_EQ (plugin->normalisedValues(), loadedWithoutBypass); break;
            case Outcome::ignored:            EXPECT_TRUE (seen (*plugin) == before); break;
        }
    }
}

TEST (StateTrailer, EverySingleByteChangeIsSafe)
{
    RAW_MODULE_OR_SKIP (module, bundles::CorlaMaster);
    const auto full = fullEdition (module);
    Target target (full);
    int inconsistent = 0;

    for (size_t position = 0; position < full.state.size(); ++position)
    {
        for (const std::uint8_t value : { 0x00, 0x01, 0xFF })
        {
            if (full.state[position] == value)
                continue;

            auto state = full.state;
            state[position] = value;
            SCOPED_TRACE ("byte " + std::to_string (position) + " = " + std::to_string (value));
            ASSERT_NO_FATAL_FAILURE (target.loadDamaged (state, inconsistent));
        }
    }

    // The length's six high bytes, each set to 0x01 and to 0xFF.
    EXPECT_GE (inconsistent, 12);
}

TEST (StateTrailer, EveryTruncationIsSafe)
{
    RAW_MODULE_OR_SKIP (module, bundles::CorlaMaster);
    const auto full = fullEdition (module);
    const auto loaded = loadedValues (full);
    Target target (full);
    auto& plugin = target.plugin;
    const auto& before = target.baseline;

    // Each value either stays or takes the saved one: nothing in between, nothing else.
    const auto expectLoadedOrKept = [&] (const std::vector<double>& after)
    {
        ASSERT_EQ (after.size(), before.values.size());

        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_TRUE (after[i] == before.values[i] || after[i] == loaded[i]) << "parameter " << i << ": " << after[i];
    };

    for (size_t cut = 0; cut < full.state.size(); ++cut)
    {
        for (const bool fromTheFront : { false, true })
        {
            const auto state = fromTheFront ? Bytes (full.state.begin() + (std::ptrdiff_t) cut + 1, full.state.end())
                                            : Bytes (full.state.begin(), full.state.begin() + (std::ptrdiff_t) cut);
            SCOPED_TRACE ((fromTheFront ? "without the first " : "the first ") + std::to_string (fromTheFront ? cut + 1 : cut) + " bytes");

            plugin->setState (state);
            ASSERT_NO_FATAL_FAILURE (expectLoadedOrKept (plugin->normalisedValues()));

            if (trailerInconsistent (state))
                ASSERT_TRUE (seen (*plugin) == before);

            ASSERT_NO_FATAL_FAILURE (target.restore());
        }
    }
}

TEST (StateTrailer, RandomDamageIsSafe)
{
    RAW_MODULE_OR_SKIP (module, bundles::CorlaMaster);
    const auto full = fullEdition (module);
    Target target (full);
    std::mt19937 random (20240611);
    int inconsistent = 0;

    for (int blob = 0; blob < 3000; ++blob)
    {
        auto state = full.state;
        const auto changes = 1 + (int) (random() % 8);

        for (int c = 0; c < changes; ++c)
        {
            // Half the changes hit the private data and the trailer, where the framework reads first.
            const auto tail = std::min<size_t> (state.size(), 64);
            const auto position = random() % 2 == 0 ? state.size() - 1 - random() % tail : random() % state.size();
            state[position] = (std::uint8_t) random();
        }

        if (random() % 8 == 0)
            state.resize (random() % (state.size() + 64), (std::uint8_t) random());

        SCOPED_TRACE ("blob " + std::to_string (blob));
        ASSERT_NO_FATAL_FAILURE (target.loadDamaged (state, inconsistent));
    }

    EXPECT_GT (inconsistent, 100);
}

TEST (StateTrailer, StatesSavedBeforeStillLoadWithTheirBypass)
{
    RAW_MODULE_OR_SKIP (module, bundles::Attack);

    // An Attack-edition state saved by an earlier build: "punch" 0.25, "attack_enabled" off, and
    // the host's bypass on, which the trailer's private data carries.
    const Bytes earlierBuild {
        0x56, 0x43, 0x32, 0x21, 0x84, 0x00, 0x00, 0x00, 0x3c, 0x3f, 0x78, 0x6d, 0x6c, 0x20, 0x76, 0x65,
        0x72, 0x73, 0x69, 0x6f, 0x6e, 0x3d, 0x22, 0x31, 0x2e, 0x30, 0x22, 0x20, 0x65, 0x6e, 0x63, 0x6f,
        0x64, 0x69, 0x6e, 0x67, 0x3d, 0x22, 0x55, 0x54, 0x46, 0x2d, 0x38, 0x22, 0x3f, 0x3e, 0x20, 0x3c,
        0x53, 0x4b, 0x41, 0x74, 0x74, 0x61, 0x63, 0x6b, 0x3e, 0x3c, 0x50, 0x41, 0x52, 0x41, 0x4d, 0x20,
        0x69, 0x64, 0x3d, 0x22, 0x61, 0x74, 0x74, 0x61, 0x63, 0x6b, 0x5f, 0x65, 0x6e, 0x61, 0x62, 0x6c,
        0x65, 0x64, 0x22, 0x20, 0x76, 0x61, 0x6c, 0x75, 0x65, 0x3d, 0x22, 0x30, 0x2e, 0x30, 0x22, 0x2f,
        0x3e, 0x3c, 0x50, 0x41, 0x52, 0x41, 0x4d, 0x20, 0x69, 0x64, 0x3d, 0x22, 0x70, 0x75, 0x6e, 0x63,
        0x68, 0x22, 0x20, 0x76, 0x61, 0x6c, 0x75, 0x65, 0x3d, 0x22, 0x30, 0x2e, 0x32, 0x35, 0x22, 0x2f,
        0x3e, 0x3c, 0x2f, 0x53, 0x4b, 0x41, 0x74, 0x74, 0x61, 0x63, 0x6b, 0x3e, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x4a, 0x55, 0x43, 0x45, 0x50, 0x72, 0x69, 0x76, 0x61, 0x74, 0x65,
        0x44, 0x61, 0x74, 0x61, 0x00, 0x01, 0x01, 0x42, 0x79, 0x70, 0x61, 0x73, 0x73, 0x00, 0x01, 0x01,
        0x02, 0x00, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4a, 0x55, 0x43, 0x45, 0x50, 0x72,
        0x69, 0x76, 0x61, 0x74, 0x65, 0x44, 0x61, 0x74, 0x61,
    };

    rawvst3::Instance plugin (*module);
    const auto punch = plugin.parameterId ("Attack");
    const auto enabled = plugin.parameterId ("Attack Enabled");
    const auto bypass = bypassParameter (plugin);
    ASSERT_EQ (plugin.getParamNormalized (bypass), 0.0);

    ASSERT_EQ (plugin.setState (earlierBuild), kResultTrue);
    EXPECT_DOUBLE_EQ (plugin.getParamNormalized (punch), (double) 0.25f);
    EXPECT_EQ (plugin.getParamNormalized (enabled), 0.0);
    EXPECT_EQ (plugin.getParamNormalized (bypass), 1.0);
    EXPECT_EQ (plugin.getState(), earlierBuild) << "this build saves the same state";

    // And this build's own state with bypass on, into a fresh instance.
    rawvst3::Instance fresh (*module);
    ASSERT_EQ (fresh.setState (plugin.getState()), kResultTrue);
    EXPECT_EQ (fresh.normalisedValues(), plugin.normalisedValues());
}
