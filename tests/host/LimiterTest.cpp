// The full edition's limiter as a host meets it: loud material stays under the ceiling, and every
// sample rate and block size a host may choose is processed, with or without the limiter engine.

#include "HostFixture.h"
#include "TestSignals.h"
#include "support/AudioChecks.h"

#include <cmath>

TEST (HostLimiter, DrumsTwelveDecibelsHotNeverPassTheCeiling)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, fullEdition(), 48000.0, 512);

    for (const char* id : { "weight", "ignite", "heat", "air", "punch" })
        setPlain (*plugin, id, "0.7");
    setPlain (*plugin, "limiter_enabled", "1");
    setPlain (*plugin, "limiter_threshold", "-6");
    kalustra::host::prepare (*plugin, 48000.0, 512);

    auto drums = kalustra::signals::drums (48000.0, 2, 48000 * 4);
    drums.applyGain (juce::Decibels::decibelsToGain (12.0f));
    ASSERT_GT (drums.getMagnitude (0, drums.getNumSamples()), 2.0f);

    kalustra::host::processInBlocks (*plugin, drums, 512);

    EXPECT_EQ (audiochecks::nonFiniteSamples (drums), 0);
    EXPECT_LE (drums.getMagnitude (0, drums.getNumSamples()), 1.0f);
    EXPECT_GT (drums.getRMSLevel (0, 0, drums.getNumSamples()), 0.05f); // limited, not silenced
    plugin->releaseResources();
}

TEST (HostLimiter, EveryRateAndBlockSizeProcesses)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, fullEdition(), 48000.0, 512);
    setPlain (*plugin, "limiter_enabled", "1");
    setPlain (*plugin, "punch", "0.5");

    for (const double rate : { 8000.0, 44100.0, 96000.0, 192000.0, 384000.0, 768000.0 })
        for (const int maxBlock : { 1, 2, 64, 4096, 1048577 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, maximum block " + juce::String (maxBlock));
            kalustra::host::prepare (*plugin, rate, maxBlock);

            // Two seconds' worth of host calls would be slow at one sample a call; a few hundred
            // milliseconds in the largest blocks the host announced (at most 8192 samples) suffice.
            const int callLength = std::min (maxBlock, 8192);
            const int total = std::max (callLength * 4, (int) (rate * 0.1));
            auto audio = kalustra::signals::sine (rate, 2, total, 220.0, 2.0f);

            kalustra::host::processInBlocks (*plugin, audio, callLength);
            EXPECT_EQ (audiochecks::nonFiniteSamples (audio), 0);

            // Inside the engine's rates the limiter holds the ceiling, at every block size (the
            // plug-in prepares it for at most 8192 samples a chunk); outside them the chain runs
            // without it and the loud sine passes.
            const bool engineRuns = rate <= 384000.0;
            const float peak = audio.getMagnitude (total / 2, total - total / 2);
            if (engineRuns)
                EXPECT_LE (peak, 1.0f);
            else
                EXPECT_GT (peak, 1.5f);

            plugin->releaseResources();
        }
}
