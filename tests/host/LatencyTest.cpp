// The latency a host learns: the oversampler's 6 samples, reported from the moment an instance
// exists, so that a host's first setup and activation see nothing change. A host answers a
// restartComponent with kLatencyChanged by deactivating and activating the plug-in again.

#include "RawHostFixture.h"

#include <chrono>
#include <thread>

using namespace Steinberg;

TEST (Latency, KnownFromConstructionSoTheFirstActivationChangesNothing)
{
    constexpr uint32 latency = 6;

    const std::pair<const char*, const char*> editions[] {
        { "Corla Master", bundles::CorlaMaster }, { "Body", bundles::Body }, { "Tape", bundles::Tape },
        { "Sheen", bundles::Sheen }, { "Attack", bundles::Attack }, { "Density", bundles::Density },
    };

    std::vector<std::unique_ptr<rawvst3::Instance>> instances;

    for (const auto& [name, bundle] : editions)
    {
        auto* module = rawModule (bundle);

        if (module == nullptr)
            continue; // not built by this tree

        for (const auto rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            SCOPED_TRACE (std::string (name) + " at " + std::to_string ((int) rate) + " Hz");
            auto plugin = std::make_unique<rawvst3::Instance> (*module);
            ASSERT_EQ (plugin->error(), "");
            EXPECT_EQ (plugin->audioProcessor()->getLatencySamples(), latency) << "before setup";

            ASSERT_EQ (plugin->setupProcessing (rate, 512), kResultOk);
            EXPECT_EQ (plugin->audioProcessor()->getLatencySamples(), latency) << "after setup";

            ASSERT_EQ (plugin->setActive (true), kResultOk);
            ASSERT_EQ (plugin->setProcessing (true), kResultOk);
            auto input = drumSignal (2048, rate);
            const auto output = processInBlocks (*plugin, input, 512);
            EXPECT_EQ (plugin->audioProcessor()->getLatencySamples(), latency) << "while processing";

            // Another setup, as a host that changes its rate or block size makes.
            ASSERT_EQ (plugin->setProcessing (false), kResultOk);
            ASSERT_EQ (plugin->setActive (false), kResultOk);
            ASSERT_EQ (plugin->setupProcessing (rate * 2.0, 64), kResultOk);
            ASSERT_EQ (plugin->setActive (true), kResultOk);
            EXPECT_EQ (plugin->audioProcessor()->getLatencySamples(), latency) << "after a second setup";

            instances.push_back (std::move (plugin));
        }
    }

    ASSERT_FALSE (instances.empty());

    // Restarts reach the host from the plug-in's message thread: give them time to arrive.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    int latencyRestarts = 0;

    for (const auto& plugin : instances)
        latencyRestarts += plugin->handler().restartsWith (Vst::kLatencyChanged);

    EXPECT_EQ (latencyRestarts, 0) << "restarts with kLatencyChanged over " << instances.size() << " instances";
}
