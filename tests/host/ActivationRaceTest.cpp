// A host that breaks the VST3 call order: one thread processes block after block while another
// deactivates, sets up, re-activates and re-maps the buses. Activation and processing must never
// overlap inside the plug-in: no crash, finite output, and no race under ThreadSanitizer.

#include "RawHostFixture.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace Steinberg;

TEST (ActivationRace, DeactivatingWhileProcessingIsSafe)
{
    for (const auto* bundle : { bundles::Attack, bundles::CorlaMaster })
    {
        RAW_MODULE_OR_SKIP (module, bundle);
        SCOPED_TRACE (bundle);

        auto plugin = activeInstance (*module, 48000.0, 512);
        std::atomic<bool> done { false };
        std::atomic<int> blocks { 0 }, failures { 0 };

        std::thread audio ([&]
        {
            auto input = drumSignal (512, 48000.0);
            std::vector<std::vector<float>> output (2, std::vector<float> (512));

            while (! done.load())
            {
                if (plugin->process (channelPointers (input), channelPointers (output), 512) != kResultOk)
                    ++failures;

                for (const auto& channel : output)
                    for (auto sample : channel)
                        if (! std::isfinite (sample))
                            ++failures;

                ++blocks;
            }
        });

        for (int round = 0; round < 150; ++round)
        {
            plugin->setActive (false);

            if (round % 3 == 0)
                plugin->setupProcessing (round % 2 == 0 ? 44100.0 : 48000.0, round % 2 == 0 ? 256 : 512);

            if (round % 5 == 0)
                plugin->component()->activateBus (Vst::kAudio, Vst::kInput, 0, 1);

            plugin->setActive (true);

            // Let the audio thread run a few blocks between rounds.
            for (const auto target = blocks.load() + 3; blocks.load() < target;)
                std::this_thread::yield();
        }

        done = true;
        audio.join();

        EXPECT_EQ (failures.load(), 0);
        EXPECT_GT (blocks.load(), 150);
    }
}
