// process() with blocks the host did not announce, through the built bundles: longer blocks than
// the announced maximum come out exactly as the same audio in announced-size blocks, nothing is
// written around the host's buffers, and a block with a negative count is refused untouched.

#include "RawHostFixture.h"

#include <limits>

using namespace Steinberg;

namespace
{
    constexpr float guardValue = 1234.5f;
    // The guard region on each side of a channel. A stray write is noticed only if it lands within
    // these 64 samples and changes the value there.
    constexpr int guardSamples = 64;

    /** Host channels with guard samples before and after each. */
    struct GuardedChannels
    {
        // Copies each channel into its own vector laid out as guard, audio, guard. A 512-sample
        // channel takes 640 floats, with the audio at indices 64 to 575.
        GuardedChannels (const std::vector<std::vector<float>>& audio)
        {
            for (const auto& channel : audio)
            {
                std::vector<float> guarded ((size_t) guardSamples, guardValue);
                guarded.insert (guarded.end(), channel.begin(), channel.end());
                guarded.insert (guarded.end(), (size_t) guardSamples, guardValue);
                storage.push_back (std::move (guarded));
            }
        }

        // Gives the addresses of the first audio sample of each channel, past the front guard.
        // They point into `storage`, so they hold only while this object lives and its vectors are
        // not resized.
        std::vector<float*> pointers()
        {
            std::vector<float*> result;
            for (auto& channel : storage)
                result.push_back (channel.data() + guardSamples);
            return result;
        }

        std::vector<std::vector<float>> audio() const
        {
            std::vector<std::vector<float>> result;
            for (const auto& channel : storage)
                result.emplace_back (channel.begin() + guardSamples, channel.end() - guardSamples);
            return result;
        }

        // Walks inwards from both ends at once: with 640 floats, i = 0 checks indices 0 and 639,
        // and i = 63 checks 63 and 576, the last ones outside the audio.
        bool guardsIntact() const
        {
            for (const auto& channel : storage)
                for (int i = 0; i < guardSamples; ++i)
                    if (channel[(size_t) i] != guardValue || channel[channel.size() - 1 - (size_t) i] != guardValue)
                        return false;
            return true;
        }

        std::vector<std::vector<float>> storage;
    };

    // Fills the caller's `changes` and returns that same object, so its address can be taken
    // inside a process call. The caller must keep it alive for that call. Values are normalised,
    // from 0 to 1.
    rawvst3::ParameterChanges& settings (rawvst3::Instance& plugin, rawvst3::ParameterChanges& changes, bool full)
    {
        changes.set (plugin.parameterId ("Attack"), 0.7);

        if (full)
        {
            changes.set (plugin.parameterId ("Body"), 0.5);
            changes.set (plugin.parameterId ("Sheen"), 0.4);
            changes.set (plugin.parameterId ("Input (dB)"), 0.8);
            changes.set (plugin.parameterId ("Limiter Enabled"), 1.0);
            changes.set (plugin.parameterId ("Limiter Threshold"), 0.6);
        }

        return changes;
    }
}

TEST (BlockSize, LongerBlocksThanAnnouncedEqualAnnouncedBlocks)
{
    struct Row
    {
        int announced, block;
        bool inPlace;
    };

    // Besides whole multiples, the rows cover single-sample blocks and an uneven split: 3000 is
    // six blocks of 441 and 354 left over. There the reference has a block from 2646 to 3086,
    // across the point where the second long block starts, so the result must not depend on where
    // blocks are cut.
    const Row rows[] { { 512, 1024, false }, { 64, 4096, false }, { 1, 4096, true }, { 441, 3000, true } };

    for (const auto* bundle : { bundles::Attack, bundles::CorlaMaster })
    {
        RAW_MODULE_OR_SKIP (module, bundle);
        const auto full = std::string (bundle) == bundles::CorlaMaster;

        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (bundle) + ": announced " + std::to_string (row.announced) + ", block "
                          + std::to_string (row.block) + (row.inPlace ? ", in place" : ""));
            const auto input = drumSignal (2 * row.block, 48000.0);

            // The reference: the same audio in blocks of the announced size.
            auto reference = activeInstance (*module, 48000.0, row.announced);
            rawvst3::ParameterChanges referenceChanges;
            const auto expected = processInBlocks (*reference, input, row.announced, &settings (*reference, referenceChanges, full));

            // Two blocks of the longer size.
            auto plugin = activeInstance (*module, 48000.0, row.announced);
            GuardedChannels in (input);
            GuardedChannels out (std::vector<std::vector<float>> (2, std::vector<float> (input[0].size(), 0.0f)));
            // In place, the outputs are the input's own pointers, so the result replaces the audio
            // in `in`, and `out` stays unused.
            auto& target = row.inPlace ? in : out;
            rawvst3::ParameterChanges changes;

            for (int start = 0; start < 2 * row.block; start += row.block)
            {
                auto inputs = in.pointers(), outputs = target.pointers();
                // Moves both pointer lists on to the current block: `start` is 0, then
                // `row.block`.
                for (auto* p : { &inputs, &outputs })
                    for (auto& channel : *p)
                        channel += start;

                // The settings go with the first block only, so the second also shows that they
                // persist.
                ASSERT_EQ (plugin->process (inputs, outputs, row.block, start == 0 ? &settings (*plugin, changes, full) : nullptr), kResultOk);
            }

            EXPECT_TRUE (in.guardsIntact() && out.guardsIntact()) << "written outside the host's buffers";
            // Exact comparison without a tolerance; a NaN on either side would fail it too.
            EXPECT_TRUE (target.audio() == expected) << "not bit-identical to announced-size blocks";
        }
    }
}

TEST (BlockSize, BlocksWithNegativeCountsAreRefusedUntouched)
{
    RAW_MODULE_OR_SKIP (module, bundles::Attack);
    auto plugin = activeInstance (*module, 48000.0, 512);
    // Taken once, before any refused block, so a change that slipped through in one row would also
    // show in the rows after it.
    const auto stateBefore = plugin->getState();

    struct Row
    {
        const char* name;
        int32 numSamples, inputChannels;
    };

    // The lowest int32 has no positive counterpart, so a check that negates the count could miss
    // it. The last row keeps a valid sample count, leaving the channel count as the only reason to
    // refuse.
    const Row rows[] { { "-1 samples", -1, 2 },
                       { "-512 samples", -512, 2 },
                       { "most negative count", std::numeric_limits<int32>::min(), 2 },
                       { "an input bus with -1 channels", 512, -1 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        GuardedChannels in (drumSignal (512, 48000.0));
        // Filled with 0.25 rather than zero, so that clearing the output counts as touching it.
        GuardedChannels out (std::vector<std::vector<float>> (2, std::vector<float> (512, 0.25f)));
        // Whole copies, guards included, so one comparison covers the audio and its surroundings.
        const auto inBefore = in.storage, outBefore = out.storage;

        auto inputs = in.pointers(), outputs = out.pointers();
        Vst::AudioBusBuffers inputBus {}, outputBus {};
        // Set apart from the pointer list, which stays valid, so the count can be negative on its
        // own.
        inputBus.numChannels = row.inputChannels;
        inputBus.channelBuffers32 = inputs.data();
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = outputs.data();

        rawvst3::ParameterChanges changes;
        // Travels with the refused block to show whether parameters are applied before the counts
        // are checked.
        changes.set (plugin->parameterId ("Attack"), 0.9);

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = row.numSamples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = &changes;

        EXPECT_EQ (plugin->process (data), kInvalidArgument);
        EXPECT_TRUE (in.storage == inBefore && out.storage == outBefore) << "the buffers were touched";
        EXPECT_EQ (plugin->getState(), stateBefore) << "the block's parameter change was applied";
    }

    // The instance still processes normally afterwards.
    auto input = drumSignal (512, 48000.0);
    std::vector<std::vector<float>> output (2, std::vector<float> (512, 0.0f));
    EXPECT_EQ (plugin->process (channelPointers (input), channelPointers (output), 512), kResultOk);
    // A success code alone would also pass with the output left at zero, so at least one sample
    // has to differ.
    EXPECT_NE (output, std::vector<std::vector<float>> (2, std::vector<float> (512, 0.0f)));
}
