// Randomised properties of the engine: for finite input the output never passes the ceiling
// (by more than the dither step with dither on) and never becomes non-finite, and the way a
// stream is cut into blocks does not change the result.

#include "limiter/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using brennvark::Parameter;
using brennvark::Processor;

// Equal to 2^-16, about 0.0000153, which a double holds exactly.
constexpr double ditherStep = 1.0 / 65536.0;

struct Scenario
{
    double rate;
    unsigned channels;
    std::size_t maxFrames;
    brennvark::RawValues raw;
};

// Draws come from the caller's generator in a fixed order, so adding, removing or reordering a
// draw changes every later scenario of the same seed.
Scenario randomScenario (std::mt19937& rng, bool allowTwoTimes)
{
    // Uniform in the logarithm, so half of the rates fall below about 55 kHz, the geometric middle
    // of the range, instead of below 196 kHz.
    std::uniform_real_distribution<double> logRate (std::log (8000.0), std::log (384000.0));
    Scenario s;
    s.rate = std::exp (logRate (rng));
    s.channels = std::uniform_int_distribution<unsigned> (1, 2) (rng);
    s.maxFrames = std::uniform_int_distribution<std::size_t> (1, 1500) (rng);

    const auto& table = brennvark::parameterInfo();

    // The row index doubles as the parameter id. For the logarithmic row the exponent starts at 0,
    // so the truncated value is at least 1, and half of the draws lie below about 316.
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        // Spread the release control logarithmically so that short and long times both occur.
        if (table[i].logScale)
            s.raw[i] = static_cast<int> (std::exp (std::uniform_real_distribution<double> (0.0, std::log (100000.0)) (rng)));
        else
            s.raw[i] = std::uniform_int_distribution<int> (table[i].minimum, table[i].maximum) (rng);
    }

    // The value is drawn first and then overwritten, so the generator advances equally with either
    // setting of the flag.
    if (! allowTwoTimes)
        s.raw[static_cast<std::size_t> (Parameter::reconstruct2x)] = 0;

    return s;
}

std::vector<float> randomInput (std::mt19937& rng, std::size_t count)
{
    // Finite material over the whole range: ordinary levels, loud runs, tiny and huge values.
    std::vector<float> v (count);
    std::normal_distribution<float> gauss (0.0f, 1.0f);
    std::uniform_int_distribution<int> kind (0, 19);
    float scale = 1.0f;

    for (std::size_t i = 0; i < count; ++i)
    {
        // The level changes every 256 samples, not frames, which is every 128 frames in stereo.
        if (i % 256 == 0)
        {
            // Of twenty equally likely kinds, one each gives huge, subnormal and zero material,
            // two give 30 times full scale, and the other fifteen give an ordinary level between
            // 0.01 and 4.
            switch (kind (rng))
            {
                case 0:  scale = 3.0e38f; break;
                case 1:  scale = 1e-40f; break;
                case 2:  scale = 0.0f; break;
                case 3:
                case 4:  scale = 30.0f; break;
                default: scale = std::uniform_real_distribution<float> (0.01f, 4.0f) (rng); break;
            }
        }

        // With the 3.0e38 scale a draw above about 1.13 overflows to infinity. The clamp brings it
        // back to 3.4e38, just under the largest float, which keeps the input finite.
        v[i] = std::fmax (std::fmin (gauss (rng) * scale, 3.4e38f), -3.4e38f);
    }

    return v;
}

// Every parameter is written before prepare, and s.maxFrames becomes the limit that the tests keep
// their block lengths within.
Processor makeEngine (const Scenario& s)
{
    Processor p;

    for (std::size_t i = 0; i < brennvark::parameterCount; ++i)
        p.setRaw (static_cast<Parameter> (i), s.raw[i]);

    p.prepare (s.rate, s.channels, s.maxFrames);
    return p;
}

TEST (ProcessorProperties, OutputStaysFiniteAndUnderTheCeiling)
{
    std::mt19937 rng (20240601);

    for (int scenario = 0; scenario < 60; ++scenario)
    {
        const auto s = randomScenario (rng, true);
        auto p = makeEngine (s);
        // Read once for the whole run, which is valid because no parameter is written after
        // makeEngine.
        const double ceiling = p.getCoefficients().ceilingLinear;
        const bool dither = s.raw[static_cast<std::size_t> (Parameter::bypassDither)] == 0;
        const double bound = ceiling + (dither ? ditherStep : 0.0);

        SCOPED_TRACE (testing::Message() << "scenario " << scenario << " rate " << s.rate << " ch " << s.channels
                                         << " max " << s.maxFrames << " 2x " << p.raw (Parameter::reconstruct2x)
                                         << " dither " << dither << " ceiling " << ceiling);

        const auto input = randomInput (rng, 12000 * s.channels);
        std::size_t frame = 0;

        while (frame < 12000)
        {
            // The last block is shortened to what remains, so the loop ends at exactly 12000
            // frames.
            const std::size_t frames = std::min (std::uniform_int_distribution<std::size_t> (1, s.maxFrames) (rng), 12000 - frame);
            // process overwrites its buffer, so each block is a copy and the input stays intact.
            std::vector<float> block (input.begin() + static_cast<long> (frame * s.channels),
                                      input.begin() + static_cast<long> ((frame + frames) * s.channels));
            p.process (block.data(), frames);

            for (float y : block)
            {
                ASSERT_TRUE (std::isfinite (y)) << "at frame " << frame;
                ASSERT_LE (std::fabs (static_cast<double> (y)), bound) << "at frame " << frame;
            }

            ASSERT_TRUE (std::isfinite (p.getEnvelopeA()));
            ASSERT_TRUE (std::isfinite (p.getEnvelopeB()));
            ASSERT_GE (p.minimumGain, 0.0f);
            ASSERT_LE (p.minimumGain, 1.0f);
            frame += frames;
        }
    }
}

// Two engines with equal settings, fed the same stream in different cuts, give the same bits,
// envelopes and meters (dither included: it draws one value per frame whatever the block).
TEST (ProcessorProperties, BlockSplittingDoesNotChangeTheResult)
{
    std::mt19937 rng (777);

    for (int scenario = 0; scenario < 40; ++scenario)
    {
        // Even scenarios are forced onto the 1x path, while odd ones keep whichever setting was
        // drawn.
        const bool allowTwoTimes = scenario % 2 == 1;
        const auto s = randomScenario (rng, allowTwoTimes);
        auto a = makeEngine (s);
        auto b = makeEngine (s);
        SCOPED_TRACE (testing::Message() << "scenario " << scenario << " rate " << s.rate << " ch " << s.channels
                                         << " 2x " << a.raw (Parameter::reconstruct2x));

        const std::size_t total = 9000;
        auto input = randomInput (rng, total * s.channels);
        auto outA = input, outB = input;

        // Engine a runs through the whole stream before b starts. Both draw block lengths from the
        // same generator, which keeps advancing, and that is what makes their cuts differ.
        for (auto* engineAndOut : { &outA, &outB })
        {
            auto& engine = engineAndOut == &outA ? a : b;
            std::size_t frame = 0;

            while (frame < total)
            {
                const std::size_t frames = std::min (std::uniform_int_distribution<std::size_t> (1, s.maxFrames) (rng), total - frame);
                engine.process (engineAndOut->data() + frame * s.channels, frames);
                frame += frames;
            }
        }

        // Comparing bytes also tells 0.0 from -0.0, which a float comparison would treat as equal.
        ASSERT_EQ (0, std::memcmp (outA.data(), outB.data(), outA.size() * sizeof (float)));
        EXPECT_EQ (a.getEnvelopeA(), b.getEnvelopeA());
        EXPECT_EQ (a.getEnvelopeB(), b.getEnvelopeB());
        EXPECT_EQ (a.minimumGain, b.minimumGain);
        EXPECT_EQ (a.inputPeak, b.inputPeak);
        EXPECT_EQ (a.outputPeak, b.outputPeak);
    }
}

} // namespace
