#pragma once

#include "ChannelPair.h"

namespace corla
{

/** Attack: multiplies the running value by 1 + G - L + P.

    G grows with the transient ratio of the section's input (a 1.2 ms envelope against a 35 ms one)
    and with the amount, with extra terms on strong transients, on hot input levels during
    transients and on moderate levels right after near-silence; L takes back part of a boost above
    0.55 for amounts above 0.4; P is a steady boost for hot input whose level envelope is up.
    Per channel it keeps three envelopes: fast and slow of |s|, and the level of |x| (the sample
    after the input gain, before Body).
*/
struct AttackValues
{
    float amount = 0.0f;        // A, the smoothed Attack amount
    float ak = 0.0f;            // Ak = clamp((A - 0.25)/0.35)
    float aq = 1.0f;            // Aq = 1 - 0.42·clamp((A - 0.22)/0.53)
    float j = 0.0f;             // J = clamp((A - 0.4)/0.35), the limit weight's ramp
    float limitWeight = 0.0f;   // 0.82·J·(0.25 + 0.75·J³)
    float pushWeight = 0.0f;    // 0.7·A·Ak·(1 - J)

    // Products of the values above that every sample's law uses.
    float transientShape = 1.0f; // 1 - 0.45·(1 - Aq)
    float strongWeight = 0.0f;   // 5·A³·Aq
    float hotShare = 0.0f;       // 0.45·(1 - Aq)
    float hotDuck = 0.0f;        // 0.78·Ak
    float hotWeight = 0.0f;      // 2.2·A³
    float onsetWeight = 0.0f;    // 0.65·A·Ak
};

/** J = clamp((A - 0.4)/0.35): 0 up to A = 0.4, 1 from 0.75. Also used by the output gain. */
inline float attackLimitRamp (float amount) noexcept
{
    constexpr float start = 0.4f, width = 0.35f;
    return clamp01 ((amount - start) / width);
}

inline AttackValues makeAttackValues (float amount) noexcept
{
    constexpr float kneeStart = 0.25f, kneeWidth = 0.35f;      // Ak
    constexpr float softStart = 0.22f, softWidth = 0.53f;      // Aq ...
    constexpr float softDepth = 0.42f;                         // ... falls by 0.42
    constexpr float limitScale = 0.82f, limitBase = 0.25f, limitCubic = 0.75f;
    constexpr float pushScale = 0.7f;
    constexpr float transientSoften = 0.45f;
    constexpr float strongScale = 5.0f;
    constexpr float hotShareScale = 0.45f, hotDuckScale = 0.78f, hotScale = 2.2f;
    constexpr float onsetScale = 0.65f;

    const float a = amount;
    const float a3 = a * a * a;

    AttackValues v;
    v.amount = a;
    v.ak = clamp01 ((a - kneeStart) / kneeWidth);
    v.aq = 1.0f - softDepth * clamp01 ((a - softStart) / softWidth);
    v.j = attackLimitRamp (a);
    v.limitWeight = limitScale * v.j * (limitBase + limitCubic * (v.j * v.j * v.j));
    v.pushWeight = pushScale * a * v.ak * (1.0f - v.j);
    v.transientShape = 1.0f - transientSoften * (1.0f - v.aq);
    v.strongWeight = strongScale * a3 * v.aq;
    v.hotShare = hotShareScale * (1.0f - v.aq);
    v.hotDuck = hotDuckScale * v.ak;
    v.hotWeight = hotScale * a3;
    v.onsetWeight = onsetScale * a * v.ak;
    return v;
}

/** Time constants of the three envelopes, in seconds. */
inline constexpr double attackFastSeconds = 0.0012, attackSlowSeconds = 0.035, attackLevelSeconds = 0.015;

/** The one-pole coefficients of the envelopes. */
struct AttackCoefficients
{
    float fast = 0.0f, slow = 0.0f, level = 0.0f;
};

/** The parts of the gain 1 + G - L + P. */
template <typename T>
struct AttackTerms
{
    T boost, limit, push; // G, L, P
    T factor() const noexcept { return ((1.0f + boost) - limit) + push; }
};

/** A gate: (v - start)/width limited to 0..1, with the division done as a product with the
    reciprocal of the (constant) width. */
template <typename T>
CORLA_ALWAYS_INLINE T gate (T v, float start, float inverseWidth) noexcept
{
    return clamp01 ((v - start) * inverseWidth);
}

/** The gain law: G, L and P for the limited transient ratio trc, the input magnitude ax and the
    level envelope e (its value before this sample). */
template <typename T>
CORLA_ALWAYS_INLINE AttackTerms<T> attackTerms (const AttackValues& v, T trc, T ax, T e) noexcept
{
    // Gates on ax: 0 below start, 1 at start + width (falling ones run from start down).
    const T hot = gate (ax, 0.42f, 1.0f / 0.1f);
    const T c0  = gate (ax, 0.32f, 1.0f / 0.12f);
    const T c1  = gate (ax, 0.3f,  1.0f / 0.1f);
    const T c3  = gate (ax, 0.435f, 1.0f / 0.055f);
    const T e0  = clamp01 ((0.48f - ax) * (1.0f / 0.045f));
    // Gates on e.
    const T c2  = clamp01 ((0.068f - e) * (1.0f / 0.019f));
    const T d0  = gate (e, 0.16f, 1.0f / 0.055f);
    const T e1  = clamp01 ((0.033f - e) * (1.0f / 0.02f));

    constexpr float baseBoost = 0.016f;     // boost with no transient
    constexpr float transientScale = 1.65f; // boost per unit of transient ratio
    constexpr float strongStart = 0.65f;    // transient ratio where the strong term begins
    constexpr float limitKnee = 0.55f;      // boost above which L takes back part
    constexpr float limitSoftness = 0.24f;  // L = weight·Gx²/(Gx + 0.24)

    const T transient = v.amount * (baseBoost + transientScale * trc * v.transientShape);
    const T over = maxOf (trc - strongStart, T (0.0f));
    const T strong = v.strongWeight * (over * over);
    const T hotTerm = (v.aq + v.hotShare * (1.0f - c2)) * (1.0f - v.hotDuck * c2 * c3)
                      * v.hotWeight * hot * minOf (2.0f * trc, T (1.0f));
    const T onset = v.onsetWeight * e0 * c1 * e1;

    AttackTerms<T> terms;
    terms.boost = ((transient + strong) + hotTerm) + onset;
    const T gx = maxOf (terms.boost - limitKnee, T (0.0f));
    terms.limit = v.limitWeight * (gx * gx) / (gx + limitSoftness);
    terms.push = v.pushWeight * d0 * c0;
    return terms;
}

/** What the law needs of one sample besides the section values: the limited transient ratio, the
    input magnitude and the level envelope before this sample. */
template <typename T>
struct AttackInputs
{
    T trc, ax, e;
};

/** Advances the channel's three envelopes with the section's input s and the channel's x. */
template <typename T>
CORLA_ALWAYS_INLINE AttackInputs<T> attackEnvelopes (T s, T x, T& fast, T& slow, T& level,
                                                     const AttackCoefficients& k) noexcept
{
    constexpr float ratioFloor = 0.04f;    // keeps the transient ratio finite in silence
    constexpr float ratioLimit = 1.2f;     // largest transient ratio taken

    const T u = absOf (s);
    fast = fast + (u - fast) * k.fast;
    slow = slow + (u - slow) * k.slow;
    const T tr = (fast - slow) / (slow + ratioFloor);

    const T ax = absOf (x);
    const T e = level;
    level = e + (ax - e) * k.level;

    return { minOf (maxOf (tr, T (0.0f)), T (ratioLimit)), ax, e };
}

/** One sample: advances the channel's envelopes and returns s·(1 + G - L + P). */
template <typename T>
CORLA_ALWAYS_INLINE T attackStep (T s, T x, const AttackValues& v, T& fast, T& slow, T& level,
                                  const AttackCoefficients& k) noexcept
{
    const auto in = attackEnvelopes (s, x, fast, slow, level, k);
    return s * attackTerms (v, in.trc, in.ax, in.e).factor();
}

} // namespace corla
