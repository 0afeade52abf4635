/*
 * Checks a resampler that doubles or halves the rate with an FIR filter: its design per rate, its
 * output counts, its error handling and the state it carries from call to call. An object is
 * prepared for a rate and a direction, then process consumes blocks while a circular history and
 * its position advance. Many checks demand identical floats, because the result depends on the
 * order and precision of the sums. The last test runs the filter against a plain reference
 * implementation that uses the same coefficients.
 */
#include "limiter/LegacyResampler.h"

#include "ReferenceLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{
using brennvark::LegacyResampler;

// True prepares for two outputs per input, false for one output per two inputs. The rate names the
// lower side in both directions.
LegacyResampler prepared (double rate, bool up)
{
    LegacyResampler r;
    r.prepare (rate, up);
    return r;
}

std::vector<float> noise (std::size_t count, unsigned seed, float scale = 1.0f)
{
    // The fixed seed repeats the input within one build. The standard defines the engine's
    // sequence but not that of the distribution, so other standard libraries may give other
    // samples; the tests compare runs with each other and not with stored numbers.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-scale, scale);
    std::vector<float> v (count);

    for (auto& x : v)
        x = d (rng);

    return v;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    // Comparing bytes is stricter than ==, since it tells -0.0 from 0.0. The size check comes
    // first, so memcmp cannot read past the shorter vector.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

TEST (LegacyResampler, NewObjectIsNotPrepared)
{
    LegacyResampler r;
    EXPECT_EQ (1u, r.getInterpolation());
    EXPECT_EQ (1u, r.getDecimation());
    EXPECT_EQ (0u, r.getTaps());
    EXPECT_TRUE (r.getHistory().empty());
    EXPECT_TRUE (r.getPhases().empty());

    float in = 1.0f, out[4];

    // The factors of 1 do not mean that samples pass through: without a design, process throws.
    try
    {
        r.process (&in, 1, out, 4);
        FAIL();
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ ("resampler not prepared", e.what());
    }
}

TEST (LegacyResampler, TapCountsPerRate)
{
    struct Case { double rate; std::size_t up, down; };
    // Tap counts grow with the rate, and the downsampler needs about twice as many because its
    // filter runs at the doubled rate: 59 against 117 at 44100 Hz.
    const Case cases[] = {
        { 8000, 11, 22 }, { 22050, 30, 59 }, { 44100, 59, 117 }, { 48000, 64, 127 },
        { 96000, 127, 254 }, { 192000, 254, 508 }, { 384000, 508, 1015 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto up = prepared (c.rate, true);
        const auto down = prepared (c.rate, false);

        EXPECT_EQ (c.up, up.getTaps());
        EXPECT_EQ (2u, up.getInterpolation());
        EXPECT_EQ (1u, up.getDecimation());
        // Upsampling uses one coefficient set per output position, so each input sample yields one
        // output from phase 0 and one from phase 1, both of full tap length.
        ASSERT_EQ (2u, up.getPhases().size());
        EXPECT_EQ (c.up, up.getPhases()[0].size());
        EXPECT_EQ (c.up, up.getPhases()[1].size());

        EXPECT_EQ (c.down, down.getTaps());
        EXPECT_EQ (1u, down.getInterpolation());
        EXPECT_EQ (2u, down.getDecimation());
        ASSERT_EQ (1u, down.getPhases().size());
        // The history holds exactly one sample per tap.
        EXPECT_EQ (c.down, down.getHistory().size());
        EXPECT_EQ (0u, down.getPosition());
    }
}

TEST (LegacyResampler, DesignAt44100)
{
    const auto up = prepared (44100, true);
    const auto& p0 = up.getPhases()[0];
    const auto& p1 = up.getPhases()[1];

    // Cut-off 21079 Hz: the centre tap of phase 0 is 2 * fc / rate.
    EXPECT_EQ (static_cast<float> (2.0 * 21079.0 / 44100.0), p0[29]);
    // The 59 taps have their centre at index 29, and 42158 / 44100 is about 0.956.
    EXPECT_NEAR (0.956, p0[29], 0.001);
    EXPECT_EQ (p0[29], *std::max_element (p0.begin(), p0.end()));

    // Each phase must pass a constant signal at nearly unity gain by itself, or the two
    // interleaved outputs would differ in level.
    EXPECT_NEAR (0.993, std::accumulate (p0.begin(), p0.end(), 0.0), 0.0005);
    EXPECT_NEAR (0.999, std::accumulate (p1.begin(), p1.end(), 0.0), 0.0005);

    // Phase 1 is centred half a sample later, on 29.5; phase 0 is symmetric about 29.
    for (std::size_t i = 1; i < 30; ++i)
        EXPECT_NEAR (p1[i], p1[59 - i], 1e-6) << i;

    // Phase 0 pairs i with 58 - i, which leaves centre tap 29 on its own. The loop above starts at
    // 1 because the mirror of tap 0 would be index 59, past the end of phase 1.
    for (std::size_t i = 0; i < 29; ++i)
        EXPECT_NEAR (p0[i], p0[58 - i], 1e-6) << i;

    const auto down = prepared (48000, false);
    const auto& h = down.getPhases()[0];
    // The design rate is 96000, twice the 48000 passed in, and index 63 is the centre of the 127
    // taps.
    EXPECT_EQ (static_cast<float> (2.0 * 22951.0 / 96000.0), h[63]);   // cut-off 22951 Hz at 48000
}

TEST (LegacyResampler, ImpulseComesOutInReverseCoefficientOrder)
{
    auto up = prepared (44100, true);
    const std::size_t taps = up.getTaps();
    std::vector<float> in (taps, 0.0f);
    // The newest sample meets the last coefficient, so as the impulse ages it walks each phase
    // from its end to its start. An input as long as the filter brings out every coefficient once.
    in[0] = 1.0f;

    const auto out = up.process (in);
    ASSERT_EQ (2 * taps, out.size());

    for (std::size_t m = 0; m < taps; ++m)
    {
        EXPECT_EQ (up.getPhases()[0][taps - 1 - m], out[2 * m]) << m;
        EXPECT_EQ (up.getPhases()[1][taps - 1 - m], out[2 * m + 1]) << m;
    }
}

TEST (LegacyResampler, OutputCounts)
{
    auto up = prepared (48000, true);
    auto down = prepared (48000, false);
    float in[8] = { 0.5f, -0.25f, 0.125f, 1, 0, 0, 0, 0 };
    float out[16];

    const auto before = down.getHistory();
    EXPECT_EQ (0u, down.process (in, 0, out, 0));
    // Null pointers are fine when there is nothing to read or write, and such a call must not move
    // the state.
    EXPECT_EQ (0u, down.process (nullptr, 0, nullptr, 0));
    EXPECT_EQ (0u, down.getPosition());
    EXPECT_EQ (before, down.getHistory());

    EXPECT_EQ (1u, down.process (in, 1, out, 1));
    EXPECT_EQ (4u, down.process (in, 8, out, 4));
    // The downsampler gives one output for the first sample of each call and for every second one
    // after it, so a count is rounded up: 5 gives 3. The calls with 1, 8 and 5 samples return 8
    // outputs, while a single call with all 14 would return 7.
    EXPECT_EQ (3u, down.process (in, 5, out, 3));
    EXPECT_EQ (16u, up.process (in, 8, out, 16));
    EXPECT_EQ (14u, up.process (std::vector<float> (7, 0.1f)).size());
    EXPECT_EQ (4u, down.process (std::vector<float> (7, 0.1f)).size());
}

TEST (LegacyResampler, TooSmallCapacityChangesNothing)
{
    auto down = prepared (44100, false);
    // Running some noise through first fills part of the history, so a rejected call that cleared
    // or advanced it would be noticed.
    const auto warm = noise (50, 3);
    std::vector<float> sink (50);
    down.process (warm.data(), warm.size(), sink.data(), sink.size());

    const auto history = down.getHistory();
    const auto position = down.getPosition();
    float in[5] = { 1, 2, 3, 4, 5 };
    float out[8] = { 9, 9, 9, 9, 9, 9, 9, 9 };

    try
    {
        down.process (in, 5, out, 2);   // needs 3
        FAIL();
    }
    catch (const std::length_error& e)
    {
        EXPECT_STREQ ("resampler output capacity", e.what());
    }

    EXPECT_EQ (history, down.getHistory());
    EXPECT_EQ (position, down.getPosition());
    // The sentinel shows that no output was written before the capacity was checked.
    EXPECT_EQ (9.0f, out[0]);

    auto up = prepared (44100, true);
    // Five inputs need ten outputs: nine are refused, and exactly ten are enough.
    EXPECT_THROW (up.process (in, 5, out, 9), std::length_error);
    EXPECT_EQ (10u, up.process (in, 5, out, 10));
}

TEST (LegacyResampler, RejectedRateKeepsTheDesign)
{
    auto up = prepared (44100, true);
    const auto phases = up.getPhases();

    for (double rate : { 7999.0, 384001.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        try
        {
            // The rejected call asks for the opposite direction, so a partly applied change would
            // show in the interpolation factor or the phases.
            up.prepare (rate, false);
            ADD_FAILURE() << rate;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ ("supported reconstruction rates: 8000..384000 Hz", e.what());
        }
    }

    EXPECT_EQ (2u, up.getInterpolation());
    EXPECT_EQ (phases, up.getPhases());
}

TEST (LegacyResampler, SplitCallsJoinWithoutASeam)
{
    for (bool isUp : { true, false })
    {
        SCOPED_TRACE (isUp ? "up" : "down");
        const auto in = noise (400, 11);
        auto whole = prepared (44100, isUp);
        auto split = prepared (44100, isUp);

        const auto expected = whole.process (in);
        // The cut at 200 is even, so the downsampler's restarted alignment coincides with that of
        // the uninterrupted run.
        auto first = split.process (std::vector<float> (in.begin(), in.begin() + 200));
        const auto second = split.process (std::vector<float> (in.begin() + 200, in.end()));
        first.insert (first.end(), second.begin(), second.end());

        EXPECT_TRUE (sameBits (expected, first));
        // Matching output is not enough: the stored state must agree too, or a later block could
        // diverge.
        EXPECT_EQ (whole.getHistory(), split.getHistory());
        EXPECT_EQ (whole.getPosition(), split.getPosition());
    }
}

TEST (LegacyResampler, OddCountShiftsTheDownsamplerAlignment)
{
    const auto in = noise (300, 5);
    auto whole = prepared (44100, false);
    auto split = prepared (44100, false);

    const auto expected = whole.process (in);
    // The first 101 samples give outputs at sources 0, 2, up to 100, which makes 51. The
    // uninterrupted run goes on at source 102, but the second call begins with its own first
    // sample, 101.
    auto first = split.process (std::vector<float> (in.begin(), in.begin() + 101));
    const auto second = split.process (std::vector<float> (in.begin() + 101, in.end()));

    ASSERT_EQ (150u, expected.size());
    ASSERT_EQ (51u, first.size());
    ASSERT_EQ (100u, second.size());

    // The second call's first output follows source sample 101 of the whole stream.
    const auto& h = split.getPhases()[0];
    const std::size_t taps = h.size();
    long double sum = 0;

    for (std::size_t k = 0; k < taps; ++k)
    {
        // The window ends at sample 101 and starts taps - 1 earlier: with 117 taps, at -15.
        // Indices below zero stand for the silence in a fresh history.
        const long index = 101 - static_cast<long> (taps - 1) + static_cast<long> (k);
        // Summing from the oldest sample to the newest in long double, with one rounding at the
        // end, is what makes the exact comparison possible.
        sum += static_cast<long double> (index >= 0 ? in[static_cast<std::size_t> (index)] : 0.0f) * h[k];
    }

    EXPECT_EQ (static_cast<float> (sum), second[0]);
    EXPECT_NE (expected[51], second[0]);
    EXPECT_TRUE (sameBits (std::vector<float> (expected.begin(), expected.begin() + 51), first));
}

TEST (LegacyResampler, ClearHistoryReproducesAFreshResampler)
{
    const auto in = noise (256, 9);
    auto fresh = prepared (96000, true);
    auto used = prepared (96000, true);
    // Leaves a non-zero history behind, so the clearing has something to remove; the design must
    // survive it.
    used.process (noise (333, 10));
    used.clearHistory();

    EXPECT_EQ (0u, used.getPosition());
    EXPECT_TRUE (sameBits (fresh.process (in), used.process (in)));
}

TEST (LegacyResampler, CopyCarriesDesignAndHistory)
{
    auto a = prepared (22050, false);
    a.process (noise (77, 1));
    // Copied in mid-stream. Both objects then process the same block, which gives equal bits only
    // if the copy has its own history and neither call disturbs the other.
    auto b = a;
    const auto in = noise (64, 2);
    EXPECT_TRUE (sameBits (a.process (in), b.process (in)));
}

// The run-wise filter must give exactly the sums of the sample-by-sample circular form, for any
// mix of call sizes (including sizes beyond the internal run length and odd sizes).
TEST (LegacyResampler, MatchesTheSampleBySampleFilterBitForBit)
{
    std::mt19937 rng (1234);

    for (double rate : { 8000.0, 44100.0, 48000.0, 192000.0, 384000.0 })
    {
        for (bool isUp : { true, false })
        {
            SCOPED_TRACE (testing::Message() << rate << (isUp ? " up" : " down"));
            auto fast = prepared (rate, isUp);
            brennvark::reference::ReferenceResampler plain;
            // The reference takes over the coefficients of the tested object, so a mismatch points
            // to the filtering and not to the design.
            plain.adoptDesign (fast);

            std::uniform_int_distribution<std::size_t> size (0, 2600);
            std::uniform_real_distribution<float> level (-4.0f, 4.0f);

            for (int call = 0; call < 12; ++call)
            {
                // Sizes include zero, and the fourth call is fixed at one sample so that the
                // shortest block is covered for every rate and direction.
                std::vector<float> in (call == 3 ? 1 : size (rng));

                // Every fourth call, starting with the second, scales its input by 1e-20. Such
                // tiny samples then share the window with ordinary ones, where a different order
                // of summation or a lower precision can change the rounding.
                for (auto& x : in)
                    x = level (rng) * (call % 4 == 1 ? 1e-20f : 1.0f);

                // Upsampling needs 2 * n places and downsampling fewer. The extra one keeps the
                // buffers non-empty when n is 0.
                std::vector<float> a (2 * in.size() + 1), b (2 * in.size() + 1);
                const auto na = fast.process (in.data(), in.size(), a.data(), a.size());
                const auto nb = plain.process (in.data(), in.size(), b.data());
                // The counts must agree first, because the byte comparison takes its length from
                // one of them.
                ASSERT_EQ (nb, na);
                ASSERT_EQ (0, std::memcmp (a.data(), b.data(), na * sizeof (float))) << "call " << call;
                ASSERT_EQ (plain.position, fast.getPosition());
                // Checking history and position after each call pins a divergence to the call that
                // caused it.
                ASSERT_EQ (plain.history, fast.getHistory());
            }
        }
    }
}

} // namespace
