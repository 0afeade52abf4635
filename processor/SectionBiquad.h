#pragma once

#include <juce_dsp/juce_dsp.h>

#include "ChannelPair.h"

namespace corla
{

/** Normalised coefficients of a second-order section: b0, b1, b2, a1, a2 (a0 = 1). */
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

/** Coefficients designed by the framework, e.g. juce::dsp::IIR::Coefficients<float>::makeBandPass.
    The framework stores a second-order design as b0, b1, b2, a1, a2 already divided by a0. */
inline BiquadCoefficients biquadCoefficientsFrom (const juce::dsp::IIR::Coefficients<float>& design) noexcept
{
    jassert (design.getFilterOrder() == 2);
    const auto* c = design.getRawCoefficients();
    return { c[0], c[1], c[2], c[3], c[4] };
}

/** The two state values of a transposed direct form II section, per lane type. */
template <typename T>
struct BiquadState
{
    T z1 {}, z2 {};
};

/** One sample through the section. The operations and their order are those of
    juce::dsp::IIR::Filter<float>::processSample for a second-order design, so the output and the
    state are bit-identical to the framework's filter with the same coefficients. */
template <typename T>
CORLA_ALWAYS_INLINE T runBiquad (const BiquadCoefficients& c, BiquadState<T>& state, T x) noexcept
{
    const T out = c.b0 * x + state.z1;
    state.z1 = (c.b1 * x - c.a1 * out) + state.z2;
    state.z2 = c.b2 * x - c.a2 * out;
    return out;
}

/** A biquad of one channel: its coefficients and its state. */
struct SectionBiquad
{
    BiquadCoefficients coefficients;
    BiquadState<float> state;

    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& design) noexcept { coefficients = biquadCoefficientsFrom (design); }
    void reset() noexcept { state = {}; }
    float processSample (float x) noexcept { return runBiquad (coefficients, state, x); }
};

} // namespace corla
