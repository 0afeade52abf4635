/*
 * Checks corla::fastTanh at the level of single bits. Four threads each sweep a quarter of the
 * 2^32 float patterns, feeding them in twos to the scalar and the two-channel form, and gather the
 * largest distance from std::tanh and counts of faults. The assertions run on the main thread once
 * all have joined. A second test pins zeros, saturation and a subnormal.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "processor/FastTanh.h"

namespace
{
    float floatFromBits (std::uint32_t bits)
    {
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

    // Position of a float on the ordered line of all floats, so that neighbours differ by 1.
    std::int64_t orderedIndex (float f)
    {
        std::int32_t i;
        std::memcpy (&i, &f, sizeof i);
        // Negative floats have the sign bit set, so their integers grow with magnitude;
        // subtracting from INT32_MIN mirrors them below zero. The smallest negative subnormal
        // becomes -1, and both zeros become 0, so this distance cannot tell the zeros apart.
        return i < 0 ? std::int64_t (INT32_MIN) - i : std::int64_t (i);
    }

    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

    struct Sweep
    {
        std::int64_t worstUlps = 0;
        float worstInput = 0.0f;
        std::uint64_t pairMismatches = 0;
        std::uint64_t nonFiniteFaults = 0;
    };

    // Every float with the given sign: the fast tanh against the standard library's, and its
    // two-channel form against its scalar form.
    Sweep sweep (std::uint32_t first, std::uint32_t last)
    {
        Sweep s;

        // The counter is 64 bits wide because a 32-bit one would wrap after the last pattern and
        // never end the loop.
        for (std::uint64_t b = first; b <= last; b += 2)
        {
            const float x = floatFromBits ((std::uint32_t) b);
            const float y = floatFromBits ((std::uint32_t) b + 1);
            const float fast = corla::fastTanh (x);
            const auto pair = corla::fastTanh (corla::ChannelPair::of (x, y));

            if (! sameBits (pair.lane0(), fast) || ! sameBits (pair.lane1(), corla::fastTanh (y)))
                ++s.pairMismatches;

            // A distance in ulps means nothing for NaN, so non-finite inputs are judged here: NaN
            // must stay NaN, and an infinity must give 1 with its sign.
            if (! std::isfinite (x))
            {
                const bool ok = std::isnan (x) ? std::isnan (fast) : fast == std::copysign (1.0f, x);
                s.nonFiniteFaults += ok ? 0 : 1;
                continue;
            }

            auto ulps = orderedIndex (fast) - orderedIndex (std::tanh (x));
            ulps = ulps < 0 ? -ulps : ulps;

            if (ulps > s.worstUlps)
            {
                s.worstUlps = ulps;
                s.worstInput = x;
            }
        }

        return s;
    }
}

// All 2^32 bit patterns, spread over a few threads.
TEST (FastTanh, WithinTwoUlpOfTheStandardLibraryForEveryFloat)
{
    constexpr int numThreads = 4;
    constexpr std::uint64_t total = std::uint64_t (1) << 32;
    std::vector<Sweep> results (numThreads);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([t, &results]
        {
            // Each share is 2^30 patterns: thread 1 takes 0x40000000 to 0x7fffffff. Threads 2 and
            // 3 get the patterns with the sign bit set.
            const auto first = (std::uint32_t) (total / numThreads * (std::uint64_t) t);
            const auto last = (std::uint32_t) (total / numThreads * (std::uint64_t) (t + 1) - 1);
            // Each thread writes only its own slot of a vector sized beforehand, so no lock is
            // needed.
            results[(size_t) t] = sweep (first, last);
        });

    for (auto& t : threads)
        t.join();

    for (const auto& r : results)
    {
        std::printf ("fast tanh: largest difference %lld ulp, at x = %a\n", (long long) r.worstUlps, (double) r.worstInput);
        EXPECT_LE (r.worstUlps, 2) << "at x = " << r.worstInput;
        EXPECT_EQ (r.pairMismatches, 0u);
        EXPECT_EQ (r.nonFiniteFaults, 0u);
    }
}

TEST (FastTanh, KeepsSignedZerosAndSaturates)
{
    // Compared by bits because 0.0f == -0.0f holds, and a lost sign would go unnoticed.
    EXPECT_TRUE (sameBits (corla::fastTanh (0.0f), 0.0f));
    EXPECT_TRUE (sameBits (corla::fastTanh (-0.0f), -0.0f));
    // The true value is about 1.1e-8 below 1, less than half a float step there, so it rounds to
    // exactly 1.
    EXPECT_EQ (corla::fastTanh (9.5f), 1.0f);
    EXPECT_EQ (corla::fastTanh (-1.0e30f), -1.0f);
    EXPECT_EQ (corla::fastTanh (1.0e-40f), 1.0e-40f); // subnormal: tanh x = x
}
