#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "processor/SectionBiquad.h"

namespace
{
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
}

// The chain's biquad against juce::dsp::IIR::Filter<float>::processSample with the same framework
// design: every output and the filter's later outputs identical, for each section filter at the
// oversampled rates, in scalar form and in the two-channel form.
TEST (SectionBiquad, BitIdenticalToTheFrameworkFilter)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    for (double hostRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const double rate = 4.0 * hostRate;
        const Coefficients::Ptr designs[] = {
            Coefficients::makeBandPass (rate, 410.0f, 1.35f),
            Coefficients::makeHighPass (rate, 5200.0f),
            Coefficients::makeBandPass (rate, 3300.0f, 0.85f),
            Coefficients::makeLowPass (rate, 180.0f, 0.5411961f),
        };

        for (const auto& design : designs)
        {
            juce::dsp::IIR::Filter<float> reference (design), reference1 (design);
            reference.reset();
            reference1.reset();
            corla::SectionBiquad own;
            own.setCoefficients (*design);
            corla::BiquadState<corla::ChannelPair> pair;

            std::mt19937 random (3);
            std::uniform_real_distribution<float> noise (-1.5f, 1.5f);
            int mismatches = 0;

            for (int i = 0; i < 20000; ++i)
            {
                // Noise, an impulse, then a decay into the subnormal range and to zero.
                const float x = i == 100 ? 1.0f : (i > 10000 ? 0.0f : noise (random));
                const float x1 = i > 12000 ? 0.0f : 0.5f * noise (random);
                const float expected = reference.processSample (x);
                const float expected1 = reference1.processSample (x1);
                const float got = own.processSample (x);
                const auto lanes = corla::runBiquad (own.coefficients, pair, corla::ChannelPair::of (x, x1));
                mismatches += (sameBits (got, expected) && sameBits (lanes.lane0(), expected)
                               && sameBits (lanes.lane1(), expected1)) ? 0 : 1;
            }

            EXPECT_EQ (mismatches, 0) << "at " << rate << " Hz";
        }
    }
}
