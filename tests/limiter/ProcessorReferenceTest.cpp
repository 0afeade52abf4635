// The engine against the plain reference implementation: every output bit, the meters and the
// envelopes must agree after every block, over varied signals, settings, block sizes and paths.

#include "limiter/Processor.h"

#include "ReferenceLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
using brennvark::Parameter;
using brennvark::Processor;
using brennvark::reference::ReferenceLimiter;

// tiny and huge sit near the two ends of the float range, where a shortcut in the arithmetic would
// first differ from the reference.
enum class Signal { drums, sweep, noiseBursts, tiny, huge, square, silence };

const char* name (Signal s)
{
    switch (s)
    {
        case Signal::drums:       return "drums";
        case Signal::sweep:       return "sweep";
        case Signal::noiseBursts: return "noiseBursts";
        case Signal::tiny:        return "tiny";
        case Signal::huge:        return "huge";
        case Signal::square:      return "square";
        case Signal::silence:     return "silence";
    }

    return "?";
}

// Returns interleaved samples. Noise comes from a generator seeded here, so equal arguments give
// the same signal again, and reordering the draws would change it.
std::vector<float> makeSignal (Signal kind, double rate, std::size_t frames, unsigned channels, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> gauss (0.0f, 1.0f);
    std::vector<float> out (frames * channels, 0.0f);
    const double twoPi = 6.283185307179586;

    for (std::size_t f = 0; f < frames; ++f)
    {
        const double t = static_cast<double> (f) / rate;

        for (unsigned c = 0; c < channels; ++c)
        {
            float v = 0.0f;

            switch (kind)
            {
                case Signal::drums:
                {
                    // Time since the last beat, which restarts every 0.25 s. The pitch term of the
                    // kick falls from 170 towards 50 while its level decays to about a tenth by
                    // the next beat.
                    const double beat = std::fmod (t, 0.25);
                    const double kick = std::sin (twoPi * (50.0 + 120.0 * std::exp (-beat * 30.0)) * beat) * std::exp (-beat * 9.0);
                    // The snare sounds only in the second half of each 0.5 s, so on every other
                    // beat. The generator is drawn for it only then.
                    const double snare = std::fmod (t, 0.5) > 0.25 ? gauss (rng) * 0.6 * std::exp (-(beat) * 25.0) : 0.0;
                    v = static_cast<float> (2.2 * kick + snare + 0.05 * gauss (rng));
                    break;
                }
                case Signal::sweep:
                    // The phase grows with the square of time, so the momentary frequency is 40 +
                    // 16000 * t, about 8 kHz after 0.5 s. Adding c shifts the second channel by
                    // one radian, so the channels differ.
                    v = static_cast<float> (1.6 * std::sin (twoPi * (40.0 + 8000.0 * t) * t + c));
                    break;
                case Signal::noiseBursts:
                    v = (f / 700) % 2 == 0 ? 3.0f * gauss (rng) : 0.01f * gauss (rng);
                    break;
                case Signal::tiny:
                    v = 1e-39f * gauss (rng);   // subnormal material
                    break;
                case Signal::huge:
                    // Of every 97 frames, 40 are near the top of the float range and the rest
                    // around 1e30. A product that overflows to infinity is clamped back to a
                    // finite value.
                    v = std::fmax (std::fmin ((f % 97 < 40 ? 1.5e38f : 1.0e30f) * gauss (rng), 3.4e38f), -3.4e38f);
                    break;
                case Signal::square:
                    // The sign flips every 37 frames whatever the rate, and both channels carry
                    // the same value.
                    v = (f / 37) % 2 == 0 ? 1.0f : -1.0f;
                    break;
                case Signal::silence:
                    break;
            }

            out[f * channels + c] = v;
        }
    }

    return out;
}

// The settings tables fill this by position, so the order of the fields must match the order of
// the numbers there. Levels and release are raw parameter units.
struct Setting
{
    double rate;
    unsigned channels;
    int twoTimes;
    int bypassDither;
    int threshold;
    int release;
    int ceiling;
    int gain1;
    int gain2;
};

std::string describe (const Setting& s)
{
    return std::to_string (s.rate) + " Hz " + std::to_string (s.channels) + " ch 2x=" + std::to_string (s.twoTimes)
         + " bypassDither=" + std::to_string (s.bypassDither) + " thr=" + std::to_string (s.threshold)
         + " rel=" + std::to_string (s.release) + " ceil=" + std::to_string (s.ceiling)
         + " gains=" + std::to_string (s.gain1) + "/" + std::to_string (s.gain2);
}

// Works on the engine and the reference alike, since both offer setRaw. Parameters not written
// here keep their starting values, so those must agree between the two.
template <typename Engine>
void apply (Engine& e, const Setting& s)
{
    e.setRaw (Parameter::reconstruct2x, s.twoTimes);
    e.setRaw (Parameter::bypassDither, s.bypassDither);
    e.setRaw (Parameter::threshold, s.threshold);
    e.setRaw (Parameter::release, s.release);
    e.setRaw (Parameter::ceiling, s.ceiling);
    e.setRaw (Parameter::gainChannel1, s.gain1);
    e.setRaw (Parameter::gainChannel2, s.gain2);
}

// Exact equality is intended for the doubles too. The checks are nonfatal, so one mismatch still
// lets the other fields be reported.
void expectSameState (const Processor& p, const ReferenceLimiter& r)
{
    EXPECT_EQ (r.envelopeA, p.getEnvelopeA());
    EXPECT_EQ (r.envelopeB, p.getEnvelopeB());
    EXPECT_EQ (r.minimumGain, p.minimumGain);
    EXPECT_EQ (r.inputPeak, p.inputPeak);
    EXPECT_EQ (r.outputPeak, p.outputPeak);
}

// Runs the engine and the reference side by side over one signal (made from signalSeed) in random
// blocks of up to maxFrames frames (drawn from rngSeed), comparing output and state after every
// block; `between` (engine, reference, rng, block index) changes both the same way between blocks.
template <typename Between>
void runAgainstReference (const Setting& setting, Signal signal, unsigned signalSeed, unsigned rngSeed,
                          std::size_t maxFrames, std::size_t totalFrames, Between&& between)
{
    Processor engine;
    ReferenceLimiter reference;
    apply (engine, setting);
    apply (reference, setting);
    engine.prepare (setting.rate, setting.channels, maxFrames);
    reference.prepare (setting.rate, setting.channels, maxFrames);

    // The signal and the block lengths have separate seeds, so the callback can draw from rng
    // without altering the audio.
    const auto input = makeSignal (signal, setting.rate, totalFrames, setting.channels, signalSeed);
    std::mt19937 rng (rngSeed);
    std::uniform_int_distribution<std::size_t> blockSize (1, maxFrames);

    std::size_t frame = 0;
    int block = 0;

    while (frame < totalFrames)
    {
        const std::size_t frames = std::min (blockSize (rng), totalFrames - frame);
        const float* source = input.data() + frame * setting.channels;
        // Both sides work in place, so each gets its own copy of the same input.
        std::vector<float> a (source, source + frames * setting.channels);
        std::vector<float> b = a;

        engine.process (a.data(), frames);
        reference.process (b.data(), frames);

        ASSERT_EQ (0, std::memcmp (a.data(), b.data(), a.size() * sizeof (float)))
            << "output differs in block " << block << " at frame " << frame;
        expectSameState (engine, reference);

        // expectSameState does not stop the run by itself. Returning here keeps one mismatch from
        // repeating in every later block, since both states carry over.
        if (testing::Test::HasFailure())
            return;

        // Called only after the block has been compared, so a change takes effect from the next
        // block on. Its draws share rng with the block lengths and therefore influence the cuts
        // that follow.
        between (engine, reference, rng, block);

        frame += frames;
        ++block;
    }
}

void runComparison (const Setting& setting, Signal signal, unsigned seed)
{
    SCOPED_TRACE (describe (setting) + " " + name (signal));

    // Blocks average about 350 frames, so 24000 frames give roughly 68 of them, enough for each of
    // the periodic changes below to occur several times.
    runAgainstReference (setting, signal, seed, seed * 7 + 1, 700, 24000,
                         [&] (Processor& engine, ReferenceLimiter& reference, std::mt19937&, int block)
    {
        // Mid-stream changes the way the plug-in makes them.
        if (block % 9 == 4)
        {
            // Happens after blocks 4, 13, 22 and so on. The same value is written each time, so
            // from the second time on it is a write without a change of value.
            engine.setRaw (Parameter::threshold, setting.threshold - 150);
            reference.setRaw (Parameter::threshold, setting.threshold - 150);
        }

        if (block % 13 == 6)
        {
            engine.resetMeters();
            reference.resetMeters();
        }

        if (block % 17 == 11)
        {
            // The engine reset follows blocks 11, 28 and 45, and the meter reset blocks 6, 19, 32
            // and 45, so block 45 is followed by both.
            engine.reset();
            reference.reset();
        }
    });
}

TEST (ProcessorReference, OneTimesPathMatchesBitForBit)
{
    // Columns are rate, channels, 2x, bypassDither, threshold, release, ceiling and the two gains.
    // The rows include the ends of the ranges, such as -3000 for threshold and 100000 for release.
    const Setting settings[] = {
        { 44100, 1, 0, 1, -200, 100, 0, 0, 0 },
        { 48000, 2, 0, 1, -200, 100, 0, 0, 0 },
        { 48000, 2, 0, 1, -1200, 1, -50, 0, 0 },
        { 96000, 2, 0, 0, -600, 10, -300, -250, 0 },
        { 8000, 1, 0, 0, -3000, 1000, -3000, -3000, 0 },
        { 22050, 2, 0, 1, 0, 100000, 0, 0, -1700 },
    };
    const Signal signals[] = { Signal::drums, Signal::sweep, Signal::noiseBursts, Signal::tiny, Signal::huge, Signal::square };

    // Each pair of setting and signal takes the next seed, so inserting a row or a signal gives
    // every later run different audio and block cuts.
    unsigned seed = 1;

    for (const auto& s : settings)
        for (auto sig : signals)
            runComparison (s, sig, seed++);
}

TEST (ProcessorReference, TwoTimesPathMatchesBitForBit)
{
    // Same columns as in the 1x test, with the third set to 1 in every row to select the two-times
    // path.
    const Setting settings[] = {
        { 44100, 1, 1, 1, -200, 100, 0, 0, 0 },
        { 48000, 2, 1, 1, -200, 100, 0, 0, 0 },
        { 48000, 2, 1, 0, -900, 1, -100, 0, -400 },    // fast envelopes: the soft knee works
        { 192000, 2, 1, 1, -2000, 5, 0, -600, 0 },
        { 8000, 1, 1, 0, 0, 313, -1500, 0, 0 },
        { 384000, 2, 1, 1, -300, 1000, 0, 0, 0 },
    };
    const Signal signals[] = { Signal::drums, Signal::sweep, Signal::noiseBursts, Signal::huge, Signal::silence };

    unsigned seed = 100;

    for (const auto& s : settings)
        for (auto sig : signals)
            runComparison (s, sig, seed++);
}

// Threshold and release moved while the audio runs, as a dragged control moves them: the engine
// must give exactly what a run gives whose coefficients switch at that frame while both envelopes
// run on. Restarting writes, resets and meter resets come in between as before.
TEST (ProcessorReference, MovesKeepingTheEnvelopesMatchCoefficientsSwitchedMidRun)
{
    const Setting settings[] = {
        { 48000, 2, 0, 1, -1200, 30, 0, 0, 0 },
        { 44100, 1, 0, 0, -600, 5, -100, -200, 0 },
        { 96000, 2, 1, 1, -900, 3, 0, 0, -300 },     // two-times path, both stages moving
        { 22050, 2, 1, 0, -2100, 40, -50, 0, 0 },
    };
    const Signal signals[] = { Signal::drums, Signal::noiseBursts, Signal::huge };

    unsigned seed = 300;

    for (const auto& setting : settings)
    {
        for (auto signal : signals)
        {
            SCOPED_TRACE (describe (setting) + " " + name (signal));

            std::uniform_int_distribution<int> nudge (-40, 40);
            // Twenty equal chances: 0 to 7 move the threshold, 8 to 13 move the release, 14 to 16
            // are a restarting write, a reset and a meter reset, and 17 to 19 change nothing.
            std::uniform_int_distribution<int> event (0, 19);
            bool moved = false;

            runAgainstReference (setting, signal, seed, seed, 512, 20000,
                                 [&] (Processor& engine, ReferenceLimiter& reference, std::mt19937& rng, int)
            {
                const int e = event (rng);

                if (e < 8)
                {
                    // Starts from the engine's present value, so the moves add up to a random walk
                    // like a drag. The reference receives the same number.
                    const int threshold = engine.raw (Parameter::threshold) + nudge (rng);
                    // Taken right before the move, so the check below shows that the call itself
                    // leaves envelope B untouched, before any audio is processed.
                    const double envelopeB = engine.getEnvelopeB();
                    engine.setRawKeepingEnvelopes (Parameter::threshold, threshold);
                    reference.switchCoefficients (Parameter::threshold, threshold);
                    EXPECT_EQ (engine.getEnvelopeB(), envelopeB);
                    moved = true;
                }
                else if (e < 14)
                {
                    // Integer division turns the nudge into -5 to 5, and the maximum keeps the
                    // release at its lowest legal value of 1.
                    const int release = std::max (1, engine.raw (Parameter::release) + nudge (rng) / 8);
                    engine.setRawKeepingEnvelopes (Parameter::release, release);
                    reference.switchCoefficients (Parameter::release, release);
                }
                else if (e == 14)
                {
                    // Returns the threshold to its starting value, which also ends the walk so
                    // far, and does so through the restarting write.
                    engine.setRaw (Parameter::threshold, setting.threshold);
                    reference.setRaw (Parameter::threshold, setting.threshold);
                }
                else if (e == 15)
                {
                    engine.reset();
                    reference.reset();
                }
                else if (e == 16)
                {
                    engine.resetMeters();
                    reference.resetMeters();
                }
            });
            ++seed;

            // Guards against a seed whose events never include a threshold move, which would let
            // the run pass without testing one.
            EXPECT_TRUE (moved);
        }
    }
}

// A move keeps the envelopes, but a restart asked for by setRaw before it still happens, and a
// move before reset or updateCoefficients leaves them their restart.
TEST (ProcessorReference, AMoveLeavesTheDocumentedRestartsAlone)
{
    const auto loud = makeSignal (Signal::drums, 48000, 4096, 2, 5);

    // Loads the envelope with 4096 frames, applies the change, then runs one more frame so that
    // its effect shows. That frame is the start of the drum signal, where the kick is still zero,
    // so a restarted envelope stays very low.
    const auto envelopeAfter = [&] (const std::function<void (Processor&)>& between)
    {
        Processor engine;
        engine.setRaw (Parameter::threshold, -1200);
        engine.prepare (48000, 2, 4096);
        auto first = loud;
        engine.process (first.data(), 4096);
        between (engine);
        auto second = loud;
        engine.process (second.data(), 1);
        return engine.getEnvelopeB();
    };

    const double running = envelopeAfter ([] (Processor&) {});
    const double restarted = envelopeAfter ([] (Processor& p) { p.setRaw (Parameter::threshold, -1300); });
    // Keeps the comparisons below meaningful: the running envelope must be more than 100 times the
    // restarted one, so no result can match both.
    ASSERT_GT (running, 0.0);
    ASSERT_LT (restarted, 0.01 * running);

    // The value equals the run with no change at all, although the threshold is now -1300, so the
    // move did not disturb the envelope.
    EXPECT_EQ (envelopeAfter ([] (Processor& p) { p.setRawKeepingEnvelopes (Parameter::threshold, -1300); }), running);
    EXPECT_EQ (envelopeAfter ([] (Processor& p)
    {
        // The restart asked for by this write must survive the threshold move that follows it.
        p.setRaw (Parameter::release, 100);
        p.setRawKeepingEnvelopes (Parameter::threshold, -1300);
    }), restarted);
    EXPECT_EQ (envelopeAfter ([] (Processor& p)
    {
        // Here the order is reversed: a move made just before reset must not turn the reset into
        // one that keeps the envelopes.
        p.setRawKeepingEnvelopes (Parameter::threshold, -1300);
        p.reset();
    }), restarted);

    // A fresh engine that was never prepared, so the clamp and the id check have to work before
    // prepare. Writing 500 is clamped to the threshold's maximum of 0.
    Processor engine;
    engine.setRawKeepingEnvelopes (Parameter::threshold, 500);
    EXPECT_EQ (engine.raw (Parameter::threshold), 0); // clamped like setRaw
    EXPECT_THROW (engine.setRawKeepingEnvelopes (static_cast<Parameter> (10), 0), std::out_of_range);
}

TEST (ProcessorReference, Pcm16MatchesBitForBit)
{
    for (int twoTimes : { 0, 1 })
    {
        SCOPED_TRACE (twoTimes);
        Processor engine;
        ReferenceLimiter reference;

        engine.setRaw (Parameter::reconstruct2x, twoTimes);
        reference.setRaw (Parameter::reconstruct2x, twoTimes);
        // Dither is switched on, so both sides must also produce the same dither values to match.
        engine.setRaw (Parameter::bypassDither, 0);
        reference.setRaw (Parameter::bypassDither, 0);
        engine.prepare (44100, 2, 512);
        reference.prepare (44100, 2, 512);

        std::mt19937 rng (42);
        std::uniform_int_distribution<int> pcm (-32768, 32767);

        for (int block = 0; block < 60; ++block)
        {
            // 512 stereo frames make 1024 samples, so each block has the full prepared length.
            std::vector<short> a (1024);

            // Every third block spans the full 16-bit range and the others an eighth of it, up to
            // about 4096, so the gain has to drop and recover repeatedly.
            for (auto& v : a)
                v = static_cast<short> (block % 3 == 0 ? pcm (rng) : pcm (rng) / 8);

            auto b = a;
            engine.processPcm16 (a.data(), 512);
            reference.processPcm16 (b.data(), 512);
            ASSERT_EQ (a, b) << "block " << block;
            expectSameState (engine, reference);
        }
    }
}

} // namespace
