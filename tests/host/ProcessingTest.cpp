// The processing contract as a host meets it: bus layouts, latency, tail, programs, and audio
// through the loaded plug-in.

#include "AudioFiles.h"
#include "HostFixture.h"
#include "TestSignals.h"
#include "Vst3Queries.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
    /** The framework's four-times oversampler as the plug-in builds it: two stages of polyphase
        IIR half-band filters at maximum quality, with integer latency. */
    std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (int channels, int maxBlock)
    {
        auto os = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) channels, 2,
                                                                    juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                    true, true);
        os->initProcessing ((size_t) maxBlock);
        os->reset();
        return os;
    }

    int oversamplerLatency()
    {
        return juce::roundToInt (makeOversampler (2, 512)->getLatencyInSamples());
    }

    /** `audio` up- and downsampled by the oversampler, block by block, in place. */
    void oversamplerRoundTrip (juce::AudioBuffer<float>& audio, int blockSize)
    {
        auto os = makeOversampler (audio.getNumChannels(), blockSize);

        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
            juce::dsp::AudioBlock<float> block (audio.getArrayOfWritePointers(), (size_t) audio.getNumChannels(),
                                                (size_t) start, (size_t) length);
            os->processSamplesUp (block);
            os->processSamplesDown (block);
        }
    }

    void setPlain (juce::AudioPluginInstance& plugin, const char* id, const char* value)
    {
        auto* parameter = kalustra::host::findParameter (plugin, id);
        ASSERT_NE (parameter, nullptr) << id;
        kalustra::host::setFromPlainText (*parameter, value);
    }

    double maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        double worst = 0.0;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = std::max (worst, (double) std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return worst;
    }
}

TEST (HostProcessing, TailZeroNoMidiAndOneProgramNamedDefault)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, attackEdition());

    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    kalustra::host::prepare (*plugin, 48000.0, 512);
    EXPECT_EQ (kalustra::host::vst3TailSamples (*plugin), std::optional<std::uint32_t> (0u));

    // One program list with the single program "Default" (the component's IUnitInfo).
    const auto lists = kalustra::host::vst3ProgramLists (*plugin);
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0].programNames, juce::StringArray { "Default" });
    plugin->releaseResources();
}

TEST (HostProcessing, ReportsTheOversamplersLatency)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, attackEdition());

    const auto expected = oversamplerLatency();
    ASSERT_GT (expected, 0);

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto block : { 64, 512 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            kalustra::host::prepare (*plugin, rate, block);

            // Asked directly once active, and as the host learnt it through restartComponent.
            EXPECT_EQ (kalustra::host::vst3LatencySamples (*plugin), std::optional<std::uint32_t> ((std::uint32_t) expected));
            EXPECT_EQ (plugin->getLatencySamples(), expected);
            plugin->releaseResources();
        }
    }
}

TEST (HostProcessing, AcceptsMonoAndStereoAndRefusesEveryOtherLayout)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, attackEdition());

    using Set = juce::AudioChannelSet;
    const struct { Set in, out; bool accepted; } cases[] {
        { Set::mono(),            Set::mono(),            true },
        { Set::stereo(),          Set::stereo(),          true },
        { Set::mono(),            Set::stereo(),          false },
        { Set::stereo(),          Set::mono(),            false },
        { Set::createLCR(),       Set::createLCR(),       false },
        { Set::quadraphonic(),    Set::quadraphonic(),    false },
        { Set::create5point1(),   Set::create5point1(),   false },
        { Set::create7point1(),   Set::create7point1(),   false },
    };

    // (A disabled input is not a bus arrangement in VST3 but a deactivated bus, which the
    // framework's host does not offer for checking; the processor's own tests cover it.)
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ (plugin->checkBusesLayoutSupported (kalustra::host::layoutFor (c.in, c.out)), c.accepted);
    }

    // A refused layout leaves the plug-in usable; mono can be applied and processed.
    ASSERT_TRUE (kalustra::host::setChannelCount (*plugin, 1));
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 1);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 1);
    EXPECT_FALSE (plugin->setBusesLayout (kalustra::host::layoutFor (Set::create5point1(), Set::create5point1())));
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 1);
}

TEST (HostProcessing, ProcessesMonoAndStereoAtSeveralBlockSizes)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, attackEdition());

    constexpr double rate = 48000.0;
    setPlain (*plugin, "punch", "1");

    for (const auto channels : { 1, 2 })
    {
        ASSERT_TRUE (kalustra::host::setChannelCount (*plugin, channels));

        for (const auto maxBlock : { 1, 32, 441, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (channels) + " channel(s), block " + juce::String (maxBlock));
            kalustra::host::prepare (*plugin, rate, maxBlock);

            auto audio = kalustra::signals::drums (rate, channels, (int) rate / 2);
            audio.addFrom (0, 0, kalustra::signals::noise (1, audio.getNumSamples(), 0.05f, 3u), 0, 0, audio.getNumSamples());

            // A host may hand over full blocks, shorter ones and single samples.
            juce::AudioBuffer<float> block (channels, maxBlock);
            juce::MidiBuffer midi;
            const int pattern[] { maxBlock, maxBlock / 3 + 1, 1, maxBlock };
            int start = 0;

            for (int k = 0; start < audio.getNumSamples(); ++k)
            {
                const auto length = juce::jmin (pattern[k % 4], audio.getNumSamples() - start);
                block.setSize (channels, length, false, false, true);
                for (int c = 0; c < channels; ++c)
                    block.copyFrom (c, 0, audio, c, start, length);

                plugin->processBlock (block, midi);

                for (int c = 0; c < channels; ++c)
                    audio.copyFrom (c, start, block, c, 0, length);
                start += length;
            }

            const auto levels = kalustra::audio::measure (audio);
            EXPECT_TRUE (levels.finite);
            EXPECT_LT (levels.peak, 4.0);
            EXPECT_GT (levels.rms, 0.01);
            plugin->releaseResources();
        }
    }
}

// At amount 0 (or with the section switched off) nothing runs in the chain but the four-times
// oversampler, so the output is the input up- and downsampled: in particular it is delayed by
// the latency the plug-in reports.
TEST (HostProcessing, AtAmountZeroTheOutputIsTheOversamplersRoundTrip)
{
    KALUSTRA_LOAD_OR_SKIP (plugin, attackEdition());

    constexpr double rate = 48000.0;
    constexpr int block = 256;
    const struct { const char* punch; const char* enabled; } settings[] { { "0", "on" }, { "1", "off" } };

    for (const auto channels : { 1, 2 })
    {
        for (const auto& s : settings)
        {
            SCOPED_TRACE (juce::String (channels) + " channel(s), punch " + s.punch + ", switch " + s.enabled);
            ASSERT_TRUE (kalustra::host::setChannelCount (*plugin, channels));
            setPlain (*plugin, "punch", s.punch);
            setPlain (*plugin, "attack_enabled", s.enabled);
            kalustra::host::prepare (*plugin, rate, block);

            const auto input = kalustra::signals::drums (rate, channels, (int) rate / 4);
            auto output = input;
            kalustra::host::processInBlocks (*plugin, output, block);

            auto expected = input;
            oversamplerRoundTrip (expected, block);

            EXPECT_LT (maxDifference (output, expected), 1.0e-5);
            plugin->releaseResources();
        }
    }
}
