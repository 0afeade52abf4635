/*
 * Checks the random generator on its own and then the dither that draws from it: filter
 * coefficients, amplitude, use across channels, carried state and rejected arguments. process
 * works in place on interleaved frames and advances the generator and the filter; prepare sets the
 * rate and the capacity in frames and restarts both. Because the sequence is deterministic,
 * several tests run two equally prepared objects and compare their output exactly.
 */
#include "limiter/FilteredDither.h"
#include "limiter/LegacyRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <vector>

namespace
{
using brennvark::FilteredDither;
using brennvark::LegacyRandom;

// A power of two, so it is exact as a float; 1 minus this value is the 0.9999847412109375 used in
// the full-scale test.
constexpr float ditherLimit = 1.0f / 65536.0f;

// Each call gives an independent object at the start of its sequence, so two results with the same
// rate produce the same dither.
FilteredDither prepared (double rate, std::size_t capacity)
{
    FilteredDither d;
    d.prepare (rate, capacity);
    return d;
}

TEST (LegacyRandom, FirstValuesAfterSeeding)
{
    LegacyRandom r;
    const double expected[] = { -0.563, -0.979, -0.657, -0.053, -0.427, 0.488 };

    for (double e : expected)
        EXPECT_NEAR (e, r.next(), 0.0005);

    // The count goes up by one per value drawn; later tests use it to see whether process touched
    // the generator.
    EXPECT_EQ (6u, r.getCount());
}

TEST (LegacyRandom, ResetReplaysTheSequence)
{
    LegacyRandom r;
    std::vector<float> first;

    for (int i = 0; i < 1000; ++i)
        first.push_back (r.next());

    // Reset must restore the generator's state as well as its count, which the replay below
    // compares value by value.
    r.reset();
    EXPECT_EQ (0u, r.getCount());

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (first[static_cast<std::size_t> (i)], r.next()) << i;

    // Values stay in [-1, 1] and do not repeat quickly.
    LegacyRandom s;
    // A set keeps equal values once, so the check below permits fewer than 1000 repeats among
    // 100000 draws.
    std::set<float> distinct;

    for (int i = 0; i < 100000; ++i)
    {
        const float v = s.next();
        ASSERT_LE (std::fabs (v), 1.0f);
        distinct.insert (v);
    }

    EXPECT_GT (distinct.size(), 99000u);
}

TEST (FilteredDither, FilterCoefficients)
{
    struct Case { double rate; float b0, b1, b2, a2; };
    const Case cases[] = {
        { 44100, 0.109f, -0.192f, 0.102f, -0.789f },
        { 48000, 0.118f, -0.211f, 0.110f, -0.772f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto d = prepared (c.rate, 16);
        const auto& f = d.getFilter();
        EXPECT_NEAR (c.b0, f.b0, 0.0005);
        EXPECT_NEAR (c.b1, f.b1, 0.0005);
        // b1 and a1 must be the same float. With the 44100 Hz figures both DC sums come to 0.019:
        // 0.109 - 0.192 + 0.102 and 1 - 0.192 - 0.789. Sums this small make the ratio sensitive,
        // so the check below uses the filter's own values and not the rounded table.
        EXPECT_EQ (f.b1, f.a1);
        EXPECT_NEAR (c.b2, f.b2, 0.0005);
        EXPECT_NEAR (c.a2, f.a2, 0.0005);

        // Unity gain far from 3 kHz: at DC the response is (b0 + b1 + b2) / (1 + a1 + a2).
        EXPECT_NEAR (1.0, (f.b0 + f.b1 + f.b2) / (1.0 + f.a1 + f.a2), 1e-4);
    }
}

TEST (FilteredDither, SilenceBecomesTheDitherAloneWithinOneStep)
{
    auto d = prepared (44100, 4096);
    std::vector<float> block (2 * 4096, 0.0f);
    d.process (block.data(), 4096, 2);

    float largest = 0.0f;
    std::size_t nonZero = 0;

    for (std::size_t f = 0; f < 4096; ++f)
    {
        EXPECT_EQ (block[2 * f], block[2 * f + 1]);   // every channel of a frame alike
        ASSERT_LE (std::fabs (block[2 * f]), ditherLimit);
        largest = std::max (largest, std::fabs (block[2 * f]));
        // The comparison yields 0 or 1, so this counts the frames with a non-zero value.
        nonZero += block[2 * f] != 0.0f;
    }

    // Without lower bounds an output of pure zeros would pass the limit check above.
    EXPECT_GT (largest, ditherLimit * 0.25f);
    EXPECT_GT (nonZero, 4000u);
}

TEST (FilteredDither, FullScaleMakesRoomForTheDither)
{
    auto withSignal = prepared (48000, 64);
    // Fed with zeros, this twin yields the dither alone, which then predicts the output of the
    // object that carries the signal.
    auto silent = prepared (48000, 64);
    std::vector<float> block (64, 1.0f), dither (64, 0.0f);
    withSignal.process (block.data(), 64, 1);
    silent.process (dither.data(), 64, 1);

    for (std::size_t i = 0; i < 64; ++i)
    {
        // The signal is scaled by 1 - 1/65536 before the dither is added, so a dither of at most
        // 1/65536 cannot push full scale above 1. The sum is formed in long double and rounded to
        // float once, as the exact comparison requires.
        const auto expected = static_cast<float> (0.9999847412109375L + static_cast<long double> (dither[i]));
        EXPECT_EQ (expected, block[i]) << i;
        EXPECT_LE (block[i], 1.0f);
    }
}

TEST (FilteredDither, MonoAndStereoGetTheSameSequence)
{
    // One value is drawn per frame, not per sample. A draw per channel would make the stereo
    // sequence run ahead of the mono one.
    auto mono = prepared (44100, 300);
    auto stereo = prepared (44100, 300);
    std::vector<float> m (300, 0.25f), s (600, 0.25f);
    mono.process (m.data(), 300, 1);
    stereo.process (s.data(), 300, 2);

    for (std::size_t f = 0; f < 300; ++f)
    {
        EXPECT_EQ (m[f], s[2 * f]);
        EXPECT_EQ (m[f], s[2 * f + 1]);
    }
}

// Every frame draws a fresh value, so cutting a block into one-frame blocks changes nothing and
// a run of one-frame blocks is dither, not a repeated offset.
TEST (FilteredDither, OneFrameBlocksDrawFreshValues)
{
    auto whole = prepared (44100, 512);
    auto single = prepared (44100, 512);
    std::vector<float> a (512, 0.0f), b (512, 0.0f);

    whole.process (a.data(), 512, 1);

    for (std::size_t f = 0; f < 512; ++f)
        single.process (b.data() + f, 1, 1);

    EXPECT_EQ (a, b);
    EXPECT_EQ (512u, single.getRandom().getCount());
    EXPECT_GT (std::set<float> (b.begin(), b.end()).size(), 400u);
}

TEST (FilteredDither, StateCarriesOverUntilPrepare)
{
    auto d = prepared (44100, 100);
    std::vector<float> first (100, 0.0f), second (100, 0.0f), again (100, 0.0f);
    d.process (first.data(), 100, 1);
    d.process (second.data(), 100, 1);
    EXPECT_NE (first, second);

    // Preparing again with the same arguments still restarts the sequence, so the third block
    // equals the first and not a continuation of the second.
    d.prepare (44100, 100);
    d.process (again.data(), 100, 1);
    EXPECT_EQ (first, again);
}

TEST (FilteredDither, ChecksInOrderBeforeAnyChange)
{
    FilteredDither fresh;
    float sample = 0.5f;

    // Zero frames with channels 0 still reports the channels.
    try
    {
        fresh.process (&sample, 0, 0);
        FAIL();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ ("channels", e.what());
    }

    EXPECT_THROW (fresh.process (&sample, 1, 3), std::invalid_argument);
    // A null pointer is accepted as long as there are no frames to read.
    EXPECT_NO_THROW (fresh.process (nullptr, 0, 1));
    EXPECT_EQ (0u, fresh.getRandom().getCount());

    try
    {
        // The capacity is still zero here, so getting "null audio" shows that the pointer is
        // checked before the capacity.
        fresh.process (nullptr, 1, 1);
        FAIL();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ ("null audio", e.what());
    }

    // A new dither has no capacity: every non-empty block is rejected.
    try
    {
        fresh.process (&sample, 1, 1);
        FAIL();
    }
    catch (const std::length_error& e)
    {
        EXPECT_STREQ ("dither block exceeds prepared capacity", e.what());
    }

    // None of the rejected calls may have altered the sample or drawn a random value.
    EXPECT_EQ (0.5f, sample);
    EXPECT_EQ (0u, fresh.getRandom().getCount());

    auto d = prepared (44100, 8);
    // Nine frames of two channels make 18 samples. Capacity counts frames, so 9 exceeds 8 and the
    // block must stay as it was.
    std::vector<float> block (18, 0.5f);
    EXPECT_THROW (d.process (block.data(), 9, 2), std::length_error);
    EXPECT_EQ (std::vector<float> (18, 0.5f), block);
    EXPECT_EQ (0u, d.getRandom().getCount());

    EXPECT_THROW (d.prepare (7999.0, 8), std::invalid_argument);
    EXPECT_EQ (8u, d.getCapacity());
}

} // namespace
