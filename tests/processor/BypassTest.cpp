#include <gtest/gtest.h>

#include "DrumSignal.h"
#include "ProcessorTestSupport.h"

#include <cstring>
#include <functional>
#include <limits>

using namespace processortest;

namespace
{
    constexpr double fadeSeconds = 0.025;

    /** Runs `audio` through `p` in host blocks whose lengths cycle through `lengths`; block k is
        bypassed when `bypassedAt (k)` says so. */
    void runBlocks (Tessalorine& p, juce::AudioBuffer<float>& audio, const std::vector<int>& lengths,
                    const std::function<bool (int)>& bypassedAt)
    {
        juce::MidiBuffer midi;
        std::vector<float*> channels ((size_t) audio.getNumChannels());

        for (int start = 0, k = 0; start < audio.getNumSamples(); ++k)
        {
            const int n = std::min (lengths[(size_t) k % lengths.size()], audio.getNumSamples() - start);
            for (int c = 0; c < audio.getNumChannels(); ++c)
                channels[(size_t) c] = audio.getWritePointer (c, start);
            juce::AudioBuffer<float> block (channels.data(), audio.getNumChannels(), n);

            if (bypassedAt (k))
                p.processBlockBypassed (block, midi);
            else
                p.processBlock (block, midi);

            start += n;
        }
    }

    /** `input` delayed by `delay` samples, silence before it. */
    juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& input, int delay)
    {
        juce::AudioBuffer<float> out (input.getNumChannels(), input.getNumSamples());
        out.clear();
        for (int c = 0; c < input.getNumChannels(); ++c)
            out.copyFrom (c, delay, input, c, 0, input.getNumSamples() - delay);
        return out;
    }

    std::unique_ptr<Tessalorine> fullEditionLimiting (double rate, int block)
    {
        auto p = std::make_unique<Tessalorine> (editions::full);
        for (const auto& row : corlaSections)
            setPlain (*p, row.valueId, 0.6f);
        setPlain (*p, "in", 6.0f);
        setPlain (*p, "limiter_enabled", 1.0f);
        setPlain (*p, "limiter_threshold", -6.0f);
        p->prepareToPlay (rate, block);
        return p;
    }
}

TEST (Bypass, BeforePreparationTheAudioPassesUntouched)
{
    for (const bool released : { false, true })
    {
        Tessalorine p (editions::attack);
        setPlain (p, "punch", 1.0f);

        if (released)
        {
            p.prepareToPlay (44100.0, 256);
            p.releaseResources();
        }

        const auto input = bursts (2, 700);
        auto output = input;
        juce::MidiBuffer midi;
        p.processBlockBypassed (output, midi);
        EXPECT_EQ (bitDifferences (input, output, 2), 0) << "released " << released;
    }
}

// Host blocks shorter and longer than the latency and than the prepared length, mono and stereo:
// the bypassed output is the input delayed by the reported latency, bit for bit.
TEST (Bypass, BypassedBlocksOfEveryLengthAreTheInputDelayedByTheLatency)
{
    const std::vector<int> lengths { 1, 3, 5, 6, 7, 255, 256, 3000, 2, 600 };

    for (const int edition : { editions::full, editions::attack, editions::sheen })
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE ("edition " + std::to_string (edition) + ", channels " + std::to_string (channels));
            auto p = std::make_unique<Tessalorine> (edition);
            auto layout = p->getBusesLayout();
            const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            layout.inputBuses.getReference (0) = set;
            layout.outputBuses.getReference (0) = set;
            ASSERT_TRUE (p->setBusesLayout (layout));
            p->prepareToPlay (44100.0, 256);

            const int latency = p->getLatencySamples();
            ASSERT_GT (latency, 0);

            const auto input = bursts (channels, 12000);
            auto output = input;
            runBlocks (*p, output, lengths, [] (int) { return true; });

            EXPECT_EQ (bitDifferences (delayed (input, latency), output, channels), 0);
        }
}

// The chain runs on while bypassed, so every output sample is the never-bypassed output and the
// delayed input mixed with a weight that runs linearly over 25 ms towards the path the host
// chose, turning around where it is when the host switches back during the run.
TEST (Bypass, SwitchingCrossfadesTheProcessedAndTheDelayedInputOver25Milliseconds)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        constexpr int block = 500;
        auto bypassedOnce = fullEditionLimiting (rate, block);
        auto neverBypassed = fullEditionLimiting (rate, block);

        const auto input = drumsignal::make (rate, (int) (0.8 * rate));
        const int ramp = (int) std::floor (fadeSeconds * rate);
        const int blocksPerRamp = ramp / block;

        // Bypassed for a while, back, bypassed again and back before that fade has finished.
        const int firstOn = (int) (0.1 * rate) / block, firstOff = (int) (0.3 * rate) / block;
        const int secondOn = (int) (0.5 * rate) / block, secondOff = secondOn + blocksPerRamp / 2;
        const auto bypassedAt = [&] (int k) { return (k >= firstOn && k < firstOff) || (k >= secondOn && k < secondOff); };

        auto output = input;
        runBlocks (*bypassedOnce, output, { block }, bypassedAt);
        auto processed = input;
        runBlocks (*neverBypassed, processed, { block }, [] (int) { return false; });
        const auto dry = delayed (input, bypassedOnce->getLatencySamples());

        int position = 0, mixed = 0, mismatches = 0;
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            position = bypassedAt (i / block) ? std::min (position + 1, ramp) : std::max (position - 1, 0);
            const float weight = (float) position / (float) ramp;
            mixed += position > 0 && position < ramp ? 1 : 0;

            for (int c = 0; c < 2; ++c)
            {
                const float expected = (1.0f - weight) * processed.getSample (c, i) + weight * dry.getSample (c, i);
                const float actual = output.getSample (c, i);
                mismatches += std::memcmp (&expected, &actual, sizeof (float)) == 0 ? 0 : 1;
            }
        }

        EXPECT_EQ (mismatches, 0);
        EXPECT_GT (mixed, 5 * ramp / 2); // both fades of the first bypass and the turnaround really ran
        EXPECT_GT (bitDifferences (processed, output, 2), 0);
    }
}

TEST (Bypass, NonFiniteInputLeavesTheBypassedPathAsSilence)
{
    auto p = fullEditionLimiting (48000.0, 256);
    auto input = bursts (2, 4096, 48000.0);
    for (const int i : { 100, 1500, 3000 })
        input.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 2000, std::numeric_limits<float>::infinity());

    auto output = input;
    runBlocks (*p, output, { 256 }, [] (int k) { return k >= 4; }); // fade from sample 1024 on

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (c, i))) << c << " " << i;

    const int latency = p->getLatencySamples();
    EXPECT_EQ (output.getSample (0, 3000 + latency), 0.0f);
    EXPECT_EQ (output.getSample (0, 3001 + latency), input.getSample (0, 3001));
}
