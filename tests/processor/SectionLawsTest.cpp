/*
 * Checks the laws of the section chain against figures worked out beforehand, and the two-channel
 * run against the scalar step. Amounts are first turned into values by the make functions; the
 * step functions then apply those values to a sample and update filter and envelope state passed
 * by reference. The tests follow that path, from the values through single steps and the Attack
 * gain terms to the whole chain. State carries over from call to call, so each case sets its own
 * before it runs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "processor/SectionChain.h"

using namespace corla;

namespace
{
    // Compares bit patterns, so 0 and -0 count as different and a NaN matches an identical NaN,
    // which == would judge the other way round.
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

    constexpr double oversampledRate = 4.0 * 44100.0;

    // Builds the coefficients for a given sample rate. A one-pole given as a corner frequency
    // takes 2 pi f / rate, its angle per sample, while one given as a time takes 1 / (seconds *
    // rate), the inverse of its length in samples. The biquads start from the framework's own
    // designs.
    ChainCoefficients coefficientsAt (double rate)
    {
        using Coefficients = juce::dsp::IIR::Coefficients<float>;
        ChainCoefficients k;
        k.bodyLow = onePoleCoefficient (juce::MathConstants<double>::twoPi * bodyLowCornerHz / rate);
        k.densityLow = onePoleCoefficient (juce::MathConstants<double>::twoPi * densityLowCornerHz / rate);
        k.attack = { onePoleCoefficient (1.0 / (attackFastSeconds * rate)),
                     onePoleCoefficient (1.0 / (attackSlowSeconds * rate)),
                     onePoleCoefficient (1.0 / (attackLevelSeconds * rate)) };
        k.bodyBand = biquadCoefficientsFrom (*Coefficients::makeBandPass (rate, bodyBandHz, bodyBandQ));
        k.sheenHigh = biquadCoefficientsFrom (*Coefficients::makeHighPass (rate, sheenHighHz));
        k.sheenPresence = biquadCoefficientsFrom (*Coefficients::makeBandPass (rate, sheenPresenceHz, sheenPresenceQ));
        return k;
    }

    // One amount and the values it must give. The function flattens a section's value struct into
    // a list, so that sections with different fields can share one checking loop; expected must
    // follow the same field order.
    struct ValuesRow
    {
        const char* section;
        float amount;
        std::function<std::vector<float> (float)> values;
        std::vector<float> expected;
    };

    std::vector<float> bodyFields (float a)    { const auto v = makeBodyValues (a);    return { v.bA, v.bB }; }
    std::vector<float> densityFields (float a) { const auto v = makeDensityValues (a); return { v.drive, v.mix, v.lift, v.comp }; }
    std::vector<float> tapeFields (float a)    { const auto v = makeTapeValues (a);    return { v.k, v.tg }; }
    std::vector<float> sheenFields (float a)   { const auto v = makeSheenValues (a);   return { v.dry, v.hiG, v.bG }; }
    std::vector<float> attackFields (float a)
    {
        // The last entry comes from the whole chain's values, with the Attack amount alone set and
        // the gains at 0 dB, so gOut then holds nothing but the Attack compensation.
        const auto v = makeAttackValues (a);
        return { v.ak, v.aq, v.j, v.limitWeight, v.pushWeight, makeChainValues ({ 0, 0, 0, 0, 0, a, 0 }).gOut };
    }
}

// Each section's shared values at amounts 0, 0.4 and 1, against the laws worked out by hand.
TEST (SectionValues, AtAmountsZeroPointFourAndOne)
{
    // The Body rows lie on straight lines, 0.37 + 0.11a and 0.6 - 0.1a, which give 0.414 and 0.56
    // at 0.4. Other values do not: the Attack push weight is 0.12 at 0.4 but 0 at both ends, and
    // Sheen's dry is 0.92 at both 0.4 and 1.
    const std::vector<ValuesRow> rows {
        // Body: bA, bB
        { "Body", 0.0f, bodyFields, { 0.37f, 0.6f } },
        { "Body", 0.4f, bodyFields, { 0.414f, 0.56f } },
        { "Body", 1.0f, bodyFields, { 0.48f, 0.5f } },
        // Density: drive, mix, lift, comp
        { "Density", 0.0f, densityFields, { 0.0f, 0.0f, 0.0f, 1.0f } },
        { "Density", 0.4f, densityFields, { 0.367547f, 0.0722806f, 0.0318035f, 1.0f } },
        { "Density", 1.0f, densityFields, { 1.042176f, 0.7f, 0.44f, 0.651628f } },
        // Tape: k, tg
        { "Tape", 0.0f, tapeFields, { 1.0f, 1.0f } },
        { "Tape", 0.4f, tapeFields, { 1.34f, 1.2496f } },
        { "Tape", 1.0f, tapeFields, { 1.85f, 1.54f } },
        // Sheen: dry, hiG, bG
        { "Sheen", 0.0f, sheenFields, { 1.0f, 0.0f, 0.0f } },
        { "Sheen", 0.4f, sheenFields, { 0.92f, 0.4176f, 0.141f } },
        { "Sheen", 1.0f, sheenFields, { 0.92f, 0.954f, 0.213f } },
        // Attack: Ak, Aq, J, limit weight, push weight, and the output gain's compensation
        { "Attack", 0.0f, attackFields, { 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
        { "Attack", 0.4f, attackFields, { 0.428571f, 0.857358f, 0.0f, 0.0f, 0.12f, 0.883080f } },  // -1.08 dB
        { "Attack", 1.0f, attackFields, { 1.0f, 0.58f, 1.0f, 0.82f, 0.0f, 0.875992f } },           // -1.15 dB
    };

    for (const auto& row : rows)
    {
        const auto got = row.values (row.amount);
        // A fatal check, because the loop below indexes both lists with the same i and would run
        // past the shorter one.
        ASSERT_EQ (got.size(), row.expected.size());

        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR (got[i], row.expected[i], 2.0e-6f) << row.section << " at " << row.amount << ", value " << i;
    }

    // Output gain: "out" +6 dB with Attack at 1 gives +4.85 dB.
    EXPECT_NEAR (outputGainDecibels (6.0f, 1.0f), 4.85f, 1.0e-5f);
    // The comparison is exact because a plain conversion of -100 dB would give 0.00001; only a
    // floor that returns true zero passes.
    EXPECT_EQ (makeChainValues ({ -100.0f, 0, 0, 0, 0, 0, -100.0f }).gIn, 0.0f); // -100 dB is silence
}

// At amount 0 each law gives back its input (Tape within a rounding of its two tanh terms).
TEST (SectionLaws, IdentityAtAmountZero)
{
    const auto k = coefficientsAt (oversampledRate);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> level (-3.0f, 3.0f);

    // The one-pole states start away from zero, so the identity has to come from the amount and
    // not from empty state.
    ChainState<float> st;
    st.bodyLow = 0.3f; st.densityLow = -0.2f; st.attackFast = 0.5f; st.attackSlow = 0.1f; st.attackLevel = 0.4f;

    for (int i = 0; i < 1000; ++i)
    {
        const float s = level (random);
        // Each sample works on a new copy, so the state does not drift and each input meets the
        // same starting point.
        auto copy = st;
        EXPECT_TRUE (sameBits (bodyStep (s, makeBodyValues (0.0f), copy.bodyLow, k.bodyLow, k.bodyBand, copy.bodyBand), s));
        EXPECT_TRUE (sameBits (densityStep (s, makeDensityValues (0.0f), copy.densityLow, k.densityLow), s));
        // 2.4e-7 is about two float rounding steps at 1, and it grows with the input above that:
        // for s = 3 the allowance is 7.2e-7.
        EXPECT_NEAR (tapeStep (s, makeTapeValues (0.0f)), s, 2.4e-7f * std::max (1.0f, std::abs (s)));
        EXPECT_TRUE (sameBits (sheenStep (s, makeSheenValues (0.0f), k.sheenHigh, copy.sheenHigh, k.sheenPresence, copy.sheenPresence), s));
        EXPECT_TRUE (sameBits (attackStep (s, s, makeAttackValues (0.0f), copy.attackFast, copy.attackSlow, copy.attackLevel, k.attack), s));
    }
}

// The settled figures of the four tone sections.
TEST (SectionLaws, SettledFigures)
{
    const auto k = coefficientsAt (oversampledRate);
    constexpr int settle = 40000; // over 200 ms at the oversampled rate: filters and one-poles at rest

    // run takes no arguments: each row binds its own amount and input. The lambdas capture the
    // helpers by reference, so the rows must not outlive this test.
    struct Row { const char* what; std::function<float()> run; float expected; float tolerance; };

    // Starts from zero state, feeds the same input until the filters rest, and returns the last
    // output. low and band live outside the loop because each step continues from the one before.
    const auto bodySettled = [&] (float amount, float input)
    {
        float low = 0.0f, out = 0.0f;
        BiquadState<float> band;
        for (int i = 0; i < settle; ++i)
            out = bodyStep (input, makeBodyValues (amount), low, k.bodyLow, k.bodyBand, band);
        return out;
    };

    // One step is enough here, since the only state is set to its resting value beforehand.
    const auto densitySettled = [&] (float amount, float input)
    {
        float low = input; // the low-pass has settled on the constant input
        return densityStep (input, makeDensityValues (amount), low, k.densityLow);
    };

    // Neither the high-pass nor the band-pass lets a constant through, so only the dry part
    // remains once they settle: 0.3 * 0.92 = 0.276 and -0.5 * 0.92 = -0.46.
    const auto sheenSettled = [&] (float amount, float input)
    {
        BiquadState<float> high, presence;
        float out = 0.0f;
        for (int i = 0; i < settle; ++i)
            out = sheenStep (input, makeSheenValues (amount), k.sheenHigh, high, k.sheenPresence, presence);
        return out;
    };

    // Tape has no state, so a single call gives the settled figure.
    const auto tape = [] (float amount, float input) { return tapeStep (input, makeTapeValues (amount)); };

    // Some figures follow from the values at amount 1. Dividing the output for a tiny input by
    // that input gives Tape's slope near zero, 1.54, which is tg, and a huge input levels out at
    // tg / k = 1.54 / 1.85. Density at 3.0 comes to 3 * comp * (1 + lift), about 2.815.
    const std::vector<Row> rows {
        { "Body W=1, 0.1",          [&] { return bodySettled (1.0f, 0.1f); },      0.2398f, 5.0e-4f },
        { "Body W=1, 0.5",          [&] { return bodySettled (1.0f, 0.5f); },      0.9345f, 5.0e-4f },
        { "Density D=1, 0.01",      [&] { return densitySettled (1.0f, 0.01f); },  0.018f,  5.0e-4f },
        { "Density D=1, 0.5",       [&] { return densitySettled (1.0f, 0.5f); },   0.677f,  5.0e-4f },
        { "Density D=1, 1.0",       [&] { return densitySettled (1.0f, 1.0f); },   0.938f,  5.0e-4f },
        { "Density D=1, 3.0",       [&] { return densitySettled (1.0f, 3.0f); },   3.0f * 0.6516284f * 1.44f, 1.0e-5f },
        { "Density D=0.5, 0.01",    [&] { return densitySettled (0.5f, 0.01f); },  0.016f,  5.0e-4f },
        { "Density D=0.5, 1.0",     [&] { return densitySettled (0.5f, 1.0f); },   1.076f,  5.0e-4f },
        { "Tape T=0.5 small gain",  [&] { return tape (0.5f, 1.0e-4f) / 1.0e-4f; }, 1.305f, 1.0e-4f },
        { "Tape T=1 small gain",    [&] { return tape (1.0f, 1.0e-4f) / 1.0e-4f; }, 1.54f,  1.0e-4f },
        { "Tape T=1, 1.0",          [&] { return tape (1.0f, 1.0f); },             0.792f,  5.0e-4f },
        { "Tape T=1, 100 (bound)",  [&] { return tape (1.0f, 100.0f); },           1.54f / 1.85f, 1.0e-6f },
        { "Tape T=0.5, 4.0",        [&] { return tape (0.5f, 4.0f); },             2.416f,  5.0e-4f },
        { "Sheen S=0.125, 0.3",     [&] { return sheenSettled (0.125f, 0.3f); },   0.276f,  1.0e-5f },
        { "Sheen S=1, -0.5",        [&] { return sheenSettled (1.0f, -0.5f); },    -0.46f,  1.0e-5f },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (row.run(), row.expected, row.tolerance) << row.what;
}

// The Attack gain law for given A, ax, e and trc: the factor, G and L to three decimals; P is 0.
TEST (AttackLaw, GainRows)
{
    // In each row the factor is 1 + boost - limit, since push is 0; the first gives 1 + 1.141 -
    // 0.026 = 2.115. Keep that sum intact when changing a figure.
    struct Row { float a, ax, e, trc, factor, boost, limit; };
    const std::vector<Row> rows {
        { 0.5f,  0.6f, 0.0f,  1.2f, 2.115f, 1.141f, 0.026f },
        { 0.75f, 0.6f, 0.0f,  1.2f, 1.921f, 1.705f, 0.784f },
        { 1.0f,  0.6f, 0.0f,  1.2f, 2.129f, 2.780f, 1.651f },
        { 1.0f,  0.6f, 0.04f, 1.0f, 1.978f, 1.990f, 1.012f },
        { 1.0f,  0.2f, 0.0f,  1.2f, 2.076f, 2.499f, 1.423f },
    };

    for (const auto& r : rows)
    {
        const auto terms = attackTerms (makeAttackValues (r.a), r.trc, r.ax, r.e);
        // The table is rounded to three decimals, which can be off by 0.0005; 6.0e-4 covers that
        // with a little to spare.
        EXPECT_NEAR (terms.factor(), r.factor, 6.0e-4f) << "A " << r.a << " ax " << r.ax << " e " << r.e;
        EXPECT_NEAR (terms.boost, r.boost, 6.0e-4f);
        EXPECT_NEAR (terms.limit, r.limit, 6.0e-4f);
        EXPECT_EQ (terms.push, 0.0f);
    }
}

// Settled constant input v: all three envelopes at v, so trc = 0 and the factor is the steady one.
TEST (AttackLaw, SettledInputFactors)
{
    const auto k = coefficientsAt (oversampledRate);
    struct Row { float a, v, factor, push; };
    // Push appears between inputs of 0.3 and 0.4 at A 0.5 and adds straight to the factor: 1.008 +
    // 0.119 = 1.127. At A 1 the push weight is 0, so the factor stays at 1.016 for each input.
    const std::vector<Row> rows {
        { 0.5f, 0.0f, 1.008f, 0.0f },   { 0.5f, 0.3f, 1.008f, 0.0f },
        { 0.5f, 0.4f, 1.127f, 0.119f }, { 0.5f, 0.6f, 1.187f, 0.179f },
        { 1.0f, 0.0f, 1.016f, 0.0f },   { 1.0f, 0.3f, 1.016f, 0.0f },
        { 1.0f, 0.4f, 1.016f, 0.0f },   { 1.0f, 0.6f, 1.016f, 0.0f },
    };

    for (const auto& r : rows)
    {
        const auto values = makeAttackValues (r.a);
        const auto terms = attackTerms (values, 0.0f, r.v, r.v);
        EXPECT_NEAR (terms.factor(), r.factor, 6.0e-4f) << "A " << r.a << " v " << r.v;
        EXPECT_NEAR (terms.push, r.push, 6.0e-4f);

        // The step with settled envelopes applies that factor and leaves the envelopes where they are.
        float fast = r.v, slow = r.v, level = r.v;
        const float out = attackStep (r.v, r.v, values, fast, slow, level, k.attack);
        EXPECT_NEAR (out, r.v * terms.factor(), 1.0e-6f);
        // Exact equality: an envelope that already equals its input must not move by even a
        // rounding step, or a long steady tone would make it wander.
        EXPECT_EQ (fast, r.v);
        EXPECT_EQ (level, r.v);
    }

    // A sharp onset: the transient ratio is limited to 1.2; a fall gives none.
    float fast = 0.0f, slow = 0.0f, level = 0.0f;
    const auto values = makeAttackValues (1.0f);
    // Fifty steps last about 0.28 ms at the oversampled rate, long enough for the fast envelope to
    // run far ahead of the slow one. The outputs are dropped, as only the envelopes matter here.
    for (int i = 0; i < 50; ++i)
        attackStep (0.9f, 0.9f, values, fast, slow, level, k.attack);
    EXPECT_GT ((fast - slow) / (slow + 0.04f), 1.2f);
    fast = slow = level = 0.8f;
    // The input falls from settled envelopes at 0.8 to 0.1. Dividing the output by the input
    // recovers the factor, which must match the law with a transient ratio of 0, not a negative
    // one.
    const float decay = attackStep (0.1f, 0.1f, values, fast, slow, level, k.attack);
    EXPECT_NEAR (decay / 0.1f, attackTerms (values, 0.0f, 0.1f, 0.8f).factor(), 1.0e-6f);
}

namespace
{
    // A test signal with transients, quiet passages and hot peaks, one channel per seed.
    std::vector<float> testSignal (int n, unsigned seed)
    {
        // The same seed gives the same signal every time. Only the noise depends on it; the
        // envelope and the sine are shared by all seeds.
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            // The pattern repeats every 700 samples: 60 loud, 240 at 0.3, then 400 near silence.
            // Sample 750 is at position 50 and gets 1.3, sample 1000 is at position 300 and gets
            // 0.02.
            const float envelope = (i % 700) < 60 ? 1.3f : ((i % 700) < 300 ? 0.3f : 0.02f);
            v[(size_t) i] = envelope * (0.6f * std::sin (0.01f * (float) i) + 0.4f * noise (random));
        }
        return v;
    }
}

// The two-channel run, section by section over tiles, gives the bits of the scalar per-sample step,
// with values held and with values changing on every sample (a ramp that crosses 0).
TEST (SectionChain, PairRunMatchesScalarStep)
{
    const auto k = coefficientsAt (oversampledRate);
    constexpr int n = 4096;
    const auto left = testSignal (n, 1), right = testSignal (n, 2);

    const auto amountsAt = [] (int i, bool ramp) -> SmoothedAmounts
    {
        if (! ramp)
            return { 3.0f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, -2.0f };
        const float r = (float) i / (float) n;  // amounts fall through 0 half-way
        // The clamp keeps amounts from going negative in the second half. At sample 1024 r is 0.25
        // and a is 0.45; from sample 2048 on a is 0, so the run also covers the switch to amount 0
        // in mid-signal.
        const float a = std::max (0.0f, 0.9f - 1.8f * r);
        return { 6.0f * r, a, 0.5f * a, a, a, a, -3.0f * r };
    };

    for (bool ramp : { false, true })
    {
        // One scalar state per channel, since the channels share values but not filter memory.
        // expected starts as the input and is overwritten in place.
        ChainState<float> scalar[2];
        std::vector<float> expected[2] = { left, right };

        for (int i = 0; i < n; ++i)
        {
            const auto values = makeChainValues (amountsAt (i, ramp));
            for (int c = 0; c < 2; ++c)
                expected[c][(size_t) i] = chainStep (expected[c][(size_t) i], values, scalar[c], k);
        }

        // Declared outside the tile loop because the state has to carry over from one tile to the
        // next, as it does in the scalar run.
        ChainState<ChannelPair> lanes;
        std::vector<float> got[2] = { left, right };

        // Each pass handles a full tile and there is no shorter last one, so n must stay a
        // multiple of chainTile.
        for (int start = 0; start < n; start += chainTile)
        {
            ChannelPair run[chainTile];
            ChainValues perSample[chainTile];

            for (int j = 0; j < chainTile; ++j)
            {
                run[j] = ChannelPair::of (got[0][(size_t) (start + j)], got[1][(size_t) (start + j)]);
                perSample[j] = makeChainValues (amountsAt (start + j, ramp));
            }

            // Without the ramp all entries of perSample are equal, so the first can stand for the
            // whole tile. With it, each sample needs its own entry, and the array must live until
            // the run returns.
            if (ramp)
                chainRun (run, chainTile, ValuesPerSample { perSample }, lanes, k);
            else
                chainRun (run, chainTile, ValuesHeld { perSample[0] }, lanes, k);

            for (int j = 0; j < chainTile; ++j)
            {
                got[0][(size_t) (start + j)] = run[j].lane0();
                got[1][(size_t) (start + j)] = run[j].lane1();
            }
        }

        // Counting gives one failure with a total, where a check per sample could print up to
        // 8192.
        int mismatches = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                mismatches += sameBits (got[c][(size_t) i], expected[c][(size_t) i]) ? 0 : 1;

        EXPECT_EQ (mismatches, 0) << (ramp ? "ramping values" : "held values");

        // A difference in state may not have reached the output yet, so three of the states are
        // compared as well, lane by lane.
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_TRUE (sameBits (lanes.attackLevel[c], scalar[c].attackLevel));
            EXPECT_TRUE (sameBits (lanes.sheenPresence.z2[c], scalar[c].sheenPresence.z2));
            EXPECT_TRUE (sameBits (lanes.bodyLow[c], scalar[c].bodyLow));
        }
    }
}
