// What a host may hand the plug-in beyond the usual: sample rates far outside the usual range or
// not usable at all, and input samples near the top of the float range. Through the built bundles.

#include "HostFixture.h"
#include "TestSignals.h"
#include "support/AudioChecks.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>

namespace
{
    void setPlain (juce::AudioPluginInstance& plugin, const char* id, const char* value)
    {
        auto* parameter = kalustra::host::findParameter (plugin, id);
        ASSERT_NE (parameter, nullptr) << id;
        kalustra::host::setFromPlainText (*parameter, value);
    }

    /** Every amount of the edition at `amount` (a text in the parameter's units). */
    void setAmounts (juce::AudioPluginInstance& plugin, const char* amount)
    {
        for (const char* id : { "weight", "heat", "air", "punch", "ignite" })
            if (kalustra::host::findParameter (plugin, id) != nullptr)
                setPlain (plugin, id, amount);
    }

    double rmsDecibels (const juce::AudioBuffer<float>& audio, int start, int length)
    {
        double sum = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = start; i < start + length; ++i)
                sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
        return 10.0 * std::log10 (sum / (audio.getNumChannels() * length) + 1.0e-30);
    }
}

// Every edition, every section at full amount: a positive finite rate, however far from the usual
// (1 Hz to DBL_MAX), gives finite output near the input's level. A rate of 0, a negative rate or
// infinity, asked for after a usual preparation, leaves the plug-in working. Before, 1000 and
// 2000 Hz blew up to 1e17 and beyond in Body, Sheen and Density, and the unusable rates gave NaN.
TEST (HostOddRates, EveryPositiveFiniteRateGivesFiniteOutput)
{
    KALUSTRA_SKIP_WITHOUT_BUNDLES();
    const auto drums = kalustra::signals::drums (48000.0, 2, 8192);
    const double inf = std::numeric_limits<double>::infinity();

    for (const auto& edition : builtEditions())
    {
        SCOPED_TRACE (edition.name);
        auto plugin = loadEdition (edition);
        ASSERT_NE (plugin, nullptr);
        setAmounts (*plugin, "1");

        for (const double rate : { 1.0, 100.0, 1000.0, 2000.0, 2600.0, 1.0e7, 1.0e12, 1.0e300, DBL_MAX, 0.0, -48000.0, inf })
        {
            SCOPED_TRACE (rate);
            plugin->prepareToPlay (48000.0, 512);
            plugin->prepareToPlay (rate, 512);

            auto audio = drums;
            kalustra::host::processInBlocks (*plugin, audio, 512);
            EXPECT_LE (audiochecks::peakOrInfinity (audio), 10.0f);
            plugin->releaseResources();
        }
    }
}

// One burst of huge input (DC, a square or a single sample near FLT_MAX; 1e37 overflowed at +24 dB
// input gain) in the middle of drums: the output stays finite throughout, and two seconds after the
// burst it has the level of an instance that never saw it, within 0.5 dB RMS. Before, the
// oversampler's filters kept NaN for good: NaN output, or silence behind the limiter.
TEST (HostHugeInput, OutputRecoversWithinTwoSecondsOfABurst)
{
    KALUSTRA_SKIP_WITHOUT_BUNDLES();

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const int burstStart = (int) rate;                 // 1 s into the drums
    const int burstLength = (int) (0.25 * rate);
    const int windowStart = burstStart + burstLength + (int) (2.0 * rate);
    const int windowLength = (int) (0.5 * rate);
    const auto drums = kalustra::signals::drums (rate, 2, windowStart + windowLength);

    struct Burst
    {
        const char* name;
        int length;
        std::function<float (int)> value;
    };

    const std::vector<Burst> bursts {
        { "DC of FLT_MAX", burstLength, [] (int) { return FLT_MAX; } },
        { "DC of -1e38", burstLength, [] (int) { return -1.0e38f; } },
        { "square of 1e38", burstLength, [] (int i) { return (i / 50) % 2 == 0 ? 1.0e38f : -1.0e38f; } },
        { "square of 1e37", burstLength, [] (int i) { return (i / 50) % 2 == 0 ? 1.0e37f : -1.0e37f; } },
        { "one sample of FLT_MAX", 1, [] (int) { return FLT_MAX; } },
    };

    struct Setup
    {
        const HostedEdition* edition;
        const char* in;      // input gain (full edition), or null
        bool limiter;
    };

    std::vector<Setup> setups;
    for (const auto& edition : hostedEditions())
        if (&edition != &fullEdition())
            setups.push_back ({ &edition, nullptr, false });
    for (const char* in : { "0", "24" })
        for (const bool limiter : { false, true })
            setups.push_back ({ &fullEdition(), in, limiter });

    for (const auto& setup : setups)
    {
        if (juce::String (setup.edition->bundlePath).isEmpty())
            continue;

        const auto label = juce::String (setup.edition->name)
                         + (setup.in != nullptr ? juce::String (", in ") + setup.in + " dB, limiter " + (setup.limiter ? "on" : "off") : "");
        SCOPED_TRACE (label);

        const auto render = [&] (const juce::AudioBuffer<float>& input)
        {
            auto plugin = loadEdition (*setup.edition, rate, block);
            EXPECT_NE (plugin, nullptr);
            auto audio = input;
            if (plugin == nullptr)
                return audio;

            setAmounts (*plugin, "0.7");
            if (setup.in != nullptr)
            {
                setPlain (*plugin, "in", setup.in);
                setPlain (*plugin, "limiter_enabled", setup.limiter ? "1" : "0");
                setPlain (*plugin, "limiter_threshold", "-6");
            }

            plugin->prepareToPlay (rate, block);
            kalustra::host::processInBlocks (*plugin, audio, block);
            plugin->releaseResources();
            return audio;
        };

        const auto reference = render (drums);
        const double referenceDb = rmsDecibels (reference, windowStart, windowLength);
        double worst = 0.0;

        for (const auto& burst : bursts)
        {
            SCOPED_TRACE (burst.name);
            auto input = drums;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < burst.length; ++i)
                    input.setSample (c, burstStart + i, burst.value (i));

            const auto output = render (input);
            EXPECT_EQ (audiochecks::nonFiniteSamples (output), 0);

            const double difference = std::abs (rmsDecibels (output, windowStart, windowLength) - referenceDb);
            EXPECT_LE (difference, 0.5);
            worst = std::isnan (difference) || difference > worst ? difference : worst;
        }

        std::cout << "RMS difference two seconds after a burst, worst case: " << std::setprecision (3)
                  << worst << " dB (" << label << ")\n";
    }
}
