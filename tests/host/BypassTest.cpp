// The host's bypass as a DAW drives it: bypassed audio keeps the latency the plug-in reports,
// switching between processed and bypassed fades instead of stepping, and the bypass that sessions
// saved and automated keeps working.

#include "HostFixture.h"
#include "TestSignals.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr int blockSize = 512;
    constexpr double fadeSeconds = 0.025;

    bool isEdition (const HostedEdition& edition, const HostedEdition& other)
    {
        return juce::String (edition.pluginCode) == other.pluginCode;
    }

    void setBypass (juce::AudioPluginInstance& plugin, bool bypassed)
    {
        auto* bypass = plugin.getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        kalustra::host::setNormalised (*bypass, bypassed ? 1.0f : 0.0f);
    }

    /** Moves the edition away from a plain pass-through: its section (all five in the full edition)
        at 0.7, and in the full edition +6 dB in and the limiter on. */
    void colour (juce::AudioPluginInstance& plugin, const HostedEdition& edition)
    {
        for (const char* id : { "weight", "ignite", "heat", "air", "punch" })
            if (auto* amount = kalustra::host::findParameter (plugin, id))
                kalustra::host::setNormalised (*amount, 0.7f);

        if (isEdition (edition, fullEdition()))
        {
            setPlain (plugin, "in", "6");
            setPlain (plugin, "limiter_enabled", "on");
        }
    }

    juce::AudioBuffer<float> drumsAndNoise (double rate, int numSamples)
    {
        auto audio = kalustra::signals::drums (rate, 2, numSamples);
        const auto noise = kalustra::signals::noise (2, numSamples, 0.05f, 7u);
        for (int c = 0; c < 2; ++c)
            audio.addFrom (c, 0, noise, c, 0, numSamples);
        return audio;
    }

    /** Samples from `start` on where the output is not bit for bit the input `delay` samples earlier. */
    int samplesNotDelayedInput (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                int delay, int start)
    {
        int count = 0;
        for (int c = 0; c < input.getNumChannels(); ++c)
            for (int i = std::max (start, delay); i < input.getNumSamples(); ++i)
            {
                const float x = input.getSample (c, i - delay), y = output.getSample (c, i);
                count += std::memcmp (&x, &y, sizeof x) == 0 ? 0 : 1;
            }
        return count;
    }

    /** Largest difference between neighbouring samples of any channel from `start` on. */
    float largestStep (const juce::AudioBuffer<float>& audio, int start)
    {
        float step = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = std::max (1, start); i < audio.getNumSamples(); ++i)
                step = std::max (step, std::abs (audio.getSample (c, i) - audio.getSample (c, i - 1)));
        return step;
    }

    // An Attack edition state saved, as the framework's VST3 host stores it, by the build before
    // bypass kept the latency: Attack at 0.6 and the host's bypass on (the framework's VST3 client
    // carries the bypass in its private data after the plug-in's own state).
    const unsigned char attackSessionSavedBypassed[] {
    0x56, 0x43, 0x32, 0x21, 0x86, 0x01, 0x00, 0x00, 0x3c, 0x3f, 0x78, 0x6d, 0x6c, 0x20, 0x76, 0x65,
    0x72, 0x73, 0x69, 0x6f, 0x6e, 0x3d, 0x22, 0x31, 0x2e, 0x30, 0x22, 0x20, 0x65, 0x6e, 0x63, 0x6f,
    0x64, 0x69, 0x6e, 0x67, 0x3d, 0x22, 0x55, 0x54, 0x46, 0x2d, 0x38, 0x22, 0x3f, 0x3e, 0x20, 0x3c,
    0x56, 0x53, 0x54, 0x33, 0x50, 0x6c, 0x75, 0x67, 0x69, 0x6e, 0x53, 0x74, 0x61, 0x74, 0x65, 0x3e,
    0x3c, 0x49, 0x43, 0x6f, 0x6d, 0x70, 0x6f, 0x6e, 0x65, 0x6e, 0x74, 0x3e, 0x32, 0x31, 0x35, 0x2e,
    0x56, 0x4d, 0x6a, 0x4c, 0x67, 0x48, 0x49, 0x2e, 0x2e, 0x2e, 0x2e, 0x4f, 0x2b, 0x66, 0x57, 0x61,
    0x72, 0x41, 0x68, 0x63, 0x6b, 0x49, 0x32, 0x62, 0x6f, 0x38, 0x6c, 0x61, 0x38, 0x48, 0x52, 0x4c,
    0x74, 0x2e, 0x69, 0x48, 0x66, 0x54, 0x6c, 0x61, 0x69, 0x38, 0x46, 0x59, 0x6f, 0x34, 0x31, 0x59,
    0x38, 0x48, 0x52, 0x55, 0x54, 0x59, 0x54, 0x4b, 0x33, 0x48, 0x78, 0x4f, 0x39, 0x2e, 0x42, 0x4f,
    0x53, 0x73, 0x54, 0x50, 0x7a, 0x51, 0x57, 0x58, 0x69, 0x73, 0x6c, 0x4f, 0x37, 0x2e, 0x55, 0x50,
    0x52, 0x45, 0x54, 0x53, 0x66, 0x6a, 0x46, 0x59, 0x38, 0x48, 0x52, 0x58, 0x7a, 0x51, 0x57, 0x58,
    0x69, 0x73, 0x31, 0x57, 0x6b, 0x34, 0x56, 0x58, 0x68, 0x77, 0x56, 0x59, 0x6a, 0x49, 0x42, 0x48,
    0x31, 0x45, 0x46, 0x61, 0x30, 0x55, 0x56, 0x4f, 0x68, 0x44, 0x69, 0x4b, 0x76, 0x48, 0x78, 0x4b,
    0x39, 0x76, 0x43, 0x54, 0x41, 0x49, 0x55, 0x50, 0x4d, 0x41, 0x52, 0x5a, 0x6a, 0x30, 0x69, 0x48,
    0x76, 0x55, 0x6d, 0x61, 0x69, 0x67, 0x6c, 0x48, 0x66, 0x58, 0x57, 0x58, 0x72, 0x55, 0x57, 0x59,
    0x38, 0x48, 0x42, 0x4c, 0x74, 0x58, 0x43, 0x4c, 0x76, 0x2e, 0x43, 0x4c, 0x76, 0x2e, 0x69, 0x4c,
    0x79, 0x66, 0x43, 0x4d, 0x77, 0x66, 0x53, 0x4d, 0x32, 0x6a, 0x69, 0x48, 0x75, 0x33, 0x43, 0x4f,
    0x75, 0x4c, 0x30, 0x52, 0x41, 0x51, 0x47, 0x63, 0x67, 0x4d, 0x31, 0x5a, 0x39, 0x2e, 0x2e, 0x2e,
    0x2e, 0x2e, 0x2e, 0x2e, 0x2e, 0x2e, 0x2e, 0x2e, 0x2e, 0x6e, 0x54, 0x55, 0x43, 0x55, 0x44, 0x54,
    0x78, 0x6b, 0x6c, 0x63, 0x67, 0x51, 0x57, 0x59, 0x44, 0x45, 0x46, 0x63, 0x67, 0x41, 0x50, 0x2e,
    0x41, 0x48, 0x54, 0x64, 0x76, 0x45, 0x31, 0x62, 0x79, 0x41, 0x50, 0x2e, 0x41, 0x48, 0x2e, 0x2e,
    0x63, 0x2e, 0x2e, 0x2e, 0x2e, 0x2e, 0x2e, 0x2e, 0x2e, 0x2e, 0x66, 0x52, 0x55, 0x4d, 0x54, 0x51,
    0x50, 0x49, 0x57, 0x5a, 0x31, 0x45, 0x46, 0x63, 0x6b, 0x51, 0x54, 0x58, 0x7a, 0x45, 0x46, 0x3c,
    0x2f, 0x49, 0x43, 0x6f, 0x6d, 0x70, 0x6f, 0x6e, 0x65, 0x6e, 0x74, 0x3e, 0x3c, 0x2f, 0x56, 0x53,
    0x54, 0x33, 0x50, 0x6c, 0x75, 0x67, 0x69, 0x6e, 0x53, 0x74, 0x61, 0x74, 0x65, 0x3e, 0x00
    };
}

TEST (HostBypass, BypassedOutputIsTheInputDelayedByTheReportedLatency)
{
    KALUSTRA_SKIP_WITHOUT_BUNDLES();

    for (const auto& edition : builtEditions())
    {
        const bool severalRates = isEdition (edition, attackEdition()) || isEdition (edition, fullEdition());
        const auto rates = severalRates ? std::vector<double> { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 }
                                        : std::vector<double> { 48000.0 };
        auto plugin = loadEdition (edition);
        ASSERT_NE (plugin, nullptr) << edition.name;
        colour (*plugin, edition);

        for (const auto rate : rates)
        {
            SCOPED_TRACE (juce::String (edition.name) + " at " + juce::String (rate) + " Hz");
            setBypass (*plugin, false);
            kalustra::host::prepare (*plugin, rate, blockSize);
            const int latency = plugin->getLatencySamples();
            EXPECT_GT (latency, 0);

            // Processed for a while, then bypassed by the host from one block on.
            const auto input = drumsAndNoise (rate, (int) (0.3 * rate));
            const int bypassBlock = (int) (0.1 * rate) / blockSize;
            auto output = input;
            processWithChanges (*plugin, output, blockSize, [&] (int block)
            {
                if (block == bypassBlock)
                    setBypass (*plugin, true);
            });

            const int fadeEnd = bypassBlock * blockSize + (int) std::floor (fadeSeconds * rate);
            EXPECT_GT (samplesNotDelayedInput (input, output, latency, latency), 0) << "never processed";
            EXPECT_EQ (samplesNotDelayedInput (input, output, latency, fadeEnd), 0)
                << "bypassed output is not the input delayed by the " << latency << " samples reported";
            EXPECT_GT (samplesNotDelayedInput (input, output, latency, fadeEnd - (int) (0.02 * rate)), 0)
                << "switched without a fade";
            plugin->releaseResources();
        }
    }
}

// A 0.5-amplitude 1 kHz sine, bypassed and unbypassed by the host, also in quick succession (back
// while the fade runs): no two neighbouring samples differ by more than the processed or the
// bypassed sound itself makes them.
TEST (HostBypass, SwitchingBypassCrossfadesWithoutAStep)
{
    const struct { const HostedEdition& edition; double rate; } cases[] {
        { attackEdition(), 44100.0 }, { attackEdition(), 48000.0 }, { attackEdition(), 96000.0 },
        { fullEdition(), 48000.0 },
    };

    for (const auto& c : cases)
    {
        KALUSTRA_LOAD_OR_SKIP (plugin, c.edition, c.rate, blockSize);
        SCOPED_TRACE (juce::String (c.edition.name) + " at " + juce::String (c.rate) + " Hz");

        setPlain (*plugin, "punch", "0.6");
        if (isEdition (c.edition, fullEdition()))
        {
            setPlain (*plugin, "limiter_enabled", "on");
            setPlain (*plugin, "limiter_threshold", "-9");
        }

        const auto input = kalustra::signals::sine (c.rate, 2, (int) c.rate, 1000.0, 0.5f);
        const auto blockAt = [&] (double seconds) { return (int) (seconds * c.rate) / blockSize; };
        const int settled = (int) (0.1 * c.rate);

        const auto render = [&] (const std::function<void (int)>& changes)
        {
            setBypass (*plugin, false);
            kalustra::host::prepare (*plugin, c.rate, blockSize);
            auto output = input;
            processWithChanges (*plugin, output, blockSize, changes);
            plugin->releaseResources();
            return output;
        };

        const auto processed = render ([] (int) {});
        const auto toggled = render ([&] (int block)
        {
            if (block == blockAt (0.2) || block == blockAt (0.4) + 1)
                setBypass (*plugin, true);
            if (block == blockAt (0.4) || block == blockAt (0.7))
                setBypass (*plugin, false);
        });

        const float ownStep = std::max (largestStep (processed, settled), largestStep (input, 1));
        EXPECT_LE (largestStep (toggled, blockAt (0.2) * blockSize), 1.1f * ownStep)
            << "the processed and the bypassed sine step by at most " << ownStep;
    }
}

TEST (HostBypass, SessionsLoadBypassedOrNotAsSaved)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, attackEdition(), 48000.0, blockSize);

    // The saved session loads bypassed, with its Attack setting, and plays the delayed input.
    plugin->setStateInformation (attackSessionSavedBypassed, (int) sizeof (attackSessionSavedBypassed));
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_GE (bypass->getValue(), 0.5f);
    EXPECT_EQ (kalustra::host::findParameter (*plugin, "punch")->getCurrentValueAsText(), "0.600");

    kalustra::host::prepare (*plugin, 48000.0, blockSize);
    const auto input = drumsAndNoise (48000.0, 48000 / 4);
    auto output = input;
    kalustra::host::processInBlocks (*plugin, output, blockSize);
    EXPECT_EQ (samplesNotDelayedInput (input, output, plugin->getLatencySamples(), 0), 0);
    plugin->releaseResources();

    // A session saved unbypassed loads unbypassed into an instance that was bypassed.
    auto unbypassed = loadEdition (attackEdition());
    ASSERT_NE (unbypassed, nullptr);
    setPlain (*unbypassed, "punch", "0.6");
    const auto state = kalustra::host::saveState (*unbypassed);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_LT (bypass->getValue(), 0.5f);

    kalustra::host::prepare (*plugin, 48000.0, blockSize);
    output = input;
    kalustra::host::processInBlocks (*plugin, output, blockSize);
    EXPECT_GT (samplesNotDelayedInput (input, output, plugin->getLatencySamples(), 0), input.getNumSamples());
    plugin->releaseResources();
}
