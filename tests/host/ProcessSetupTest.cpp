// setupProcessing as hosts call it, through the built bundles: huge announced maximum blocks cost
// bounded memory and still process every block; sample rates that are not finite and positive are
// refused and leave the previous setup.

#include "RawHostFixture.h"

#include <cmath>
#include <fstream>
#include <limits>

using namespace Steinberg;

namespace
{
    /** The process's virtual size in bytes (/proc/self/statm), which counts every mapping, touched
        or not. */
    double virtualBytes()
    {
        std::ifstream statm ("/proc/self/statm");
        double pages = 0.0;
        // Takes just the first field of statm, the total program size counted in pages, hence the
        // multiplication by the page size below. If nothing can be read, the result is 0.
        statm >> pages;
        return pages * (double) sysconf (_SC_PAGESIZE);
    }
}

TEST (ProcessSetup, HugeAnnouncedMaximumsCostBoundedMemoryAndStillProcess)
{
    constexpr double megabyte = 1024.0 * 1024.0;
    constexpr int blockLength = 20000; // longer than any block size the plug-in prepares for

    for (const auto* bundle : { bundles::Attack, bundles::CorlaMaster })
    {
        RAW_MODULE_OR_SKIP (module, bundle);
        const auto input = drumSignal (blockLength, 48000.0);

        auto reference = activeInstance (*module, 48000.0, 512);
        rawvst3::ParameterChanges referenceChanges;
        // Attack's amount starts at 0, so without this change the comparison would run with that
        // section idle. The instance under test gets the same 0.7.
        referenceChanges.set (reference->parameterId ("Attack"), 0.7);
        const auto expected = processInBlocks (*reference, input, 512, &referenceChanges);

        // With 4-byte samples, even the smallest of these, 1 << 24, would take 64 MB for one
        // channel if a buffer were sized to it, which already fails the limit below.
        for (const int32 announced : { std::numeric_limits<int32>::max(), 1 << 28, 1 << 24 })
        {
            SCOPED_TRACE (std::string (bundle) + ": announced " + std::to_string (announced));

            rawvst3::Instance plugin (*module);
            ASSERT_EQ (plugin.error(), "");
            // A usual setup and one activation come first, so that what they allocate is already
            // in the baseline and only the huge maximum counts as growth. The instance is
            // deactivated again because VST3 allows setupProcessing only while inactive.
            ASSERT_EQ (plugin.setupProcessing (48000.0, 512), kResultOk);
            ASSERT_EQ (plugin.setActive (true), kResultOk);
            ASSERT_EQ (plugin.setActive (false), kResultOk);

            const auto before = virtualBytes();
            ASSERT_EQ (plugin.setupProcessing (48000.0, announced), kResultOk);
            ASSERT_EQ (plugin.setActive (true), kResultOk);
            const auto grown = (virtualBytes() - before) / megabyte;
            EXPECT_LT (grown, 64.0) << "MB more after preparing for " << announced << " samples";

            rawvst3::ParameterChanges changes;
            changes.set (plugin.parameterId ("Attack"), 0.7);
            // The block size here equals the length asked of drumSignal, so the signal goes in as
            // one block, against steps of 512 for the reference. The match must be exact, with no
            // tolerance.
            EXPECT_TRUE (processInBlocks (plugin, input, blockLength, &changes) == expected)
                << "a long block differs from the same audio in 512-sample blocks";
        }
    }
}

TEST (ProcessSetup, RatesThatAreNotFinitePositiveNumbersAreRefused)
{
    RAW_MODULE_OR_SKIP (module, bundles::CorlaMaster);
    const auto input = drumSignal (4096, 44100.0);

    // What the instance gives when set up at 44.1 kHz only.
    auto reference = activeInstance (*module, 44100.0, 512);
    rawvst3::ParameterChanges referenceChanges;
    referenceChanges.set (reference->parameterId ("Sheen"), 0.8);
    const auto expected = processInBlocks (*reference, input, 512, &referenceChanges);

    struct Row
    {
        const char* name;
        double rate;
        int32 maxBlock;
    };

    // NaN fails every ordered comparison, so a plain test for rate <= 0 would let it through. The
    // last two rows pair a usable rate with an unusable maximum block.
    const Row rows[] { { "0 Hz", 0.0, 512 },
                       { "-0 Hz", -0.0, 512 },
                       { "infinity", std::numeric_limits<double>::infinity(), 512 },
                       { "-infinity", -std::numeric_limits<double>::infinity(), 512 },
                       { "NaN", std::numeric_limits<double>::quiet_NaN(), 512 },
                       { "-48000 Hz", -48000.0, 512 },
                       { "maximum block 0", 48000.0, 0 },
                       { "maximum block -1", 48000.0, -1 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        // A fresh instance for each row keeps one refusal from affecting the next.
        rawvst3::Instance plugin (*module);
        ASSERT_EQ (plugin.setupProcessing (44100.0, 512), kResultOk);
        EXPECT_EQ (plugin.setupProcessing (row.rate, row.maxBlock), kInvalidArgument);
        // No valid setup follows the refused one, so the audio below shows which setup the
        // instance kept.
        ASSERT_EQ (plugin.setActive (true), kResultOk);

        rawvst3::ParameterChanges changes;
        changes.set (plugin.parameterId ("Sheen"), 0.8);
        EXPECT_TRUE (processInBlocks (plugin, input, 512, &changes) == expected) << "the previous setup did not stay";
    }
}
