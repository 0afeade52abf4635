#pragma once

#include <juce_core/juce_core.h>

#include <type_traits>

#include "AttackSection.h"
#include "BodySection.h"
#include "Decibels.h"
#include "DensitySection.h"
#include "SheenSection.h"
#include "TapeSection.h"

namespace corla
{

/** The seven smoothed values of one oversampled sample, in smoother order. */
struct SmoothedAmounts
{
    float inDb = 0.0f;    // input gain, dB
    float body = 0.0f;    // W
    float density = 0.0f; // D
    float tape = 0.0f;    // T
    float sheen = 0.0f;   // S
    float attack = 0.0f;  // A
    float outDb = 0.0f;   // output gain, dB
};

/** Everything of one oversampled sample that the channels share. */
struct ChainValues
{
    float gIn = 1.0f;  // input gain
    float gOut = 1.0f; // output gain, with the Attack level compensation
    BodyValues body;
    DensityValues density;
    TapeValues tape;
    SheenValues sheen;
    AttackValues attack;
};

/** The output gain in dB: the "out" value less the level that the Attack section adds,
    (outDb - 2.7·A) + 1.55·J: 0 dB at A = 0, -1.08 dB at 0.4, -0.475 dB at 0.75, -1.15 dB at 1. */
inline float outputGainDecibels (float outDb, float attackAmount) noexcept
{
    constexpr float attackDecibels = 2.7f;  // level taken off per unit of Attack amount
    constexpr float limitDecibels = 1.55f;  // given back as the Attack limit weight J rises

    return (outDb - attackDecibels * attackAmount) + limitDecibels * attackLimitRamp (attackAmount);
}

inline ChainValues makeChainValues (const SmoothedAmounts& a) noexcept
{
    ChainValues v;
    v.gIn = decibelsToGain (a.inDb);
    v.gOut = decibelsToGain (outputGainDecibels (a.outDb, a.attack));
    v.body = makeBodyValues (a.body);
    v.density = makeDensityValues (a.density);
    v.tape = makeTapeValues (a.tape);
    v.sheen = makeSheenValues (a.sheen);
    v.attack = makeAttackValues (a.attack);
    return v;
}

/** Brings `values` from the amounts `before` to the amounts `now`, recomputing only the parts whose
    amounts changed (the gains' powers and the Density compensation are the costly ones). */
inline void refreshChainValues (ChainValues& values, const SmoothedAmounts& now, const SmoothedAmounts& before) noexcept
{
    if (now.inDb != before.inDb)
        values.gIn = decibelsToGain (now.inDb);
    if (now.outDb != before.outDb || now.attack != before.attack)
        values.gOut = decibelsToGain (outputGainDecibels (now.outDb, now.attack));
    if (now.body != before.body)
        values.body = makeBodyValues (now.body);
    if (now.density != before.density)
        values.density = makeDensityValues (now.density);
    if (now.tape != before.tape)
        values.tape = makeTapeValues (now.tape);
    if (now.sheen != before.sheen)
        values.sheen = makeSheenValues (now.sheen);
    if (now.attack != before.attack)
        values.attack = makeAttackValues (now.attack);
}

/** The fixed coefficients of the chain at the oversampled rate. */
struct ChainCoefficients
{
    float bodyLow = 0.0f;
    float densityLow = 0.0f;
    AttackCoefficients attack;
    BiquadCoefficients bodyBand, sheenHigh, sheenPresence;
};

/** The state of one channel (T = float) or of both channels side by side (T = ChannelPair). */
template <typename T>
struct ChainState
{
    T bodyLow {}, attackFast {}, attackSlow {}, attackLevel {}, densityLow {};
    BiquadState<T> bodyBand, sheenHigh, sheenPresence;
};

/** One oversampled sample through the chain: input gain, Body, Density, Tape, Sheen, Attack,
    output gain. A section whose amount is 0 is skipped whole and its state stays as it was. */
template <typename T>
CORLA_ALWAYS_INLINE T chainStep (T in, const ChainValues& v, ChainState<T>& st, const ChainCoefficients& k) noexcept
{
    const T x = in * v.gIn;
    T s = x;

    if (v.body.amount > 0.0f)
        s = bodyStep (s, v.body, st.bodyLow, k.bodyLow, k.bodyBand, st.bodyBand);
    if (v.density.amount > 0.0f)
        s = densityStep (s, v.density, st.densityLow, k.densityLow);
    if (v.tape.amount > 0.0f)
        s = tapeStep (s, v.tape);
    if (v.sheen.amount > 0.0f)
        s = sheenStep (s, v.sheen, k.sheenHigh, st.sheenHigh, k.sheenPresence, st.sheenPresence);
    if (v.attack.amount > 0.0f)
        s = attackStep (s, x, v.attack, st.attackFast, st.attackSlow, st.attackLevel, k.attack);

    return s * v.gOut;
}

/** Longest run that chainRun takes at once. */
inline constexpr int chainTile = 32;

/** The shared values of a run: the same for every sample (no smoother moves) ... */
struct ValuesHeld
{
    static constexpr bool held = true;
    const ChainValues& values;
    const ChainValues& operator[] (int) const noexcept { return values; }
};

/** ... or one set per sample (a ramp runs). */
struct ValuesPerSample
{
    static constexpr bool held = false;
    const ChainValues* values;
    const ChainValues& operator[] (int i) const noexcept { return values[i]; }
};

/** Calls step (i) for every sample of the run whose amount (as `amountOf` reads it) is above 0. */
template <typename Values, typename AmountOf, typename Step>
CORLA_ALWAYS_INLINE void forEachRunningSample (const Values& v, int numSamples, AmountOf amountOf, Step&& step) noexcept
{
    if constexpr (Values::held)
    {
        if (amountOf (v[0]) > 0.0f)
            for (int i = 0; i < numSamples; ++i)
                step (i);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            if (amountOf (v[i]) > 0.0f)
                step (i);
    }
}

/** The chain over a run of at most chainTile samples. It goes section by section over the run
    instead of sample by sample: each section's output depends only on its own state, its input and
    the sample's shared values, so the result is bit-identical to chainStep on every sample in turn,
    and the samples' long computations (the saturations) can overlap. */
template <typename T, typename Values>
inline void chainRun (T* s, int numSamples, const Values& v, ChainState<T>& st, const ChainCoefficients& k) noexcept
{
    jassert (numSamples <= chainTile);
    T x[chainTile];

    for (int i = 0; i < numSamples; ++i)
    {
        x[i] = s[i] * v[i].gIn;
        s[i] = x[i];
    }

    {
        auto low = st.bodyLow;
        auto band = st.bodyBand;
        forEachRunningSample (v, numSamples, [] (const ChainValues& c) { return c.body.amount; }, [&] (int i)
        {
            s[i] = bodyStep (s[i], v[i].body, low, k.bodyLow, k.bodyBand, band);
        });
        st.bodyLow = low;
        st.bodyBand = band;
    }

    {
        auto low = st.densityLow;
        forEachRunningSample (v, numSamples, [] (const ChainValues& c) { return c.density.amount; }, [&] (int i)
        {
            s[i] = densityStep (s[i], v[i].density, low, k.densityLow);
        });
        st.densityLow = low;
    }

    forEachRunningSample (v, numSamples, [] (const ChainValues& c) { return c.tape.amount; }, [&] (int i)
    {
        s[i] = tapeStep (s[i], v[i].tape);
    });

    {
        auto high = st.sheenHigh;
        auto presence = st.sheenPresence;
        forEachRunningSample (v, numSamples, [] (const ChainValues& c) { return c.sheen.amount; }, [&] (int i)
        {
            s[i] = sheenStep (s[i], v[i].sheen, k.sheenHigh, high, k.sheenPresence, presence);
        });
        st.sheenHigh = high;
        st.sheenPresence = presence;
    }

    {
        auto fast = st.attackFast, slow = st.attackSlow, level = st.attackLevel;

       #if KALUSTRA_CHANNEL_PAIR_SSE2
        if constexpr (std::is_same_v<T, ChannelPair> && Values::held)
        {
            // With the values held, the envelopes run sample by sample and the gain law, which has
            // no state, runs on two samples of both channels at once; lane by lane the same bits.
            if (v[0].attack.amount > 0.0f)
            {
                AttackInputs<T> in[chainTile];
                for (int i = 0; i < numSamples; ++i)
                    in[i] = attackEnvelopes (s[i], x[i], fast, slow, level, k.attack);

                int i = 0;
                for (; i + 1 < numSamples; i += 2)
                {
                    const auto factor = attackTerms (v[0].attack, joinPairs (in[i].trc, in[i + 1].trc),
                                                     joinPairs (in[i].ax, in[i + 1].ax),
                                                     joinPairs (in[i].e, in[i + 1].e)).factor();
                    s[i] = s[i] * factor;
                    s[i + 1] = s[i + 1] * upperPair (factor);
                }

                if (i < numSamples)
                    s[i] = s[i] * attackTerms (v[0].attack, in[i].trc, in[i].ax, in[i].e).factor();
            }
        }
        else
       #endif
        {
            forEachRunningSample (v, numSamples, [] (const ChainValues& c) { return c.attack.amount; }, [&] (int i)
            {
                s[i] = attackStep (s[i], x[i], v[i].attack, fast, slow, level, k.attack);
            });
        }

        st.attackFast = fast;
        st.attackSlow = slow;
        st.attackLevel = level;
    }

    for (int i = 0; i < numSamples; ++i)
        s[i] = s[i] * v[i].gOut;
}

/** One-pole coefficient 1 - e^(-x), the exponential in double and the difference in single precision. */
inline float onePoleCoefficient (double exponent) noexcept
{
    return 1.0f - (float) std::exp (-exponent);
}

} // namespace corla
