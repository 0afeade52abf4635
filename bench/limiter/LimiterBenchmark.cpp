// Throughput of the legacy limiter engine on one core: stereo at 48 kHz, blocks of 512 frames, a
// loud drum loop. Prints ns per frame, times real time and the ratio to a plain copy of the same
// frames, measured in the same run.

#include "limiter/Processor.h"

#include "DrumSignal.h"

#if KALUSTRA_BENCH_WITH_REFERENCE
 #include "ReferenceLimiter.h"
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using brennvark::Parameter;
using brennvark::Processor;

constexpr double sampleRate = 48000.0;
constexpr std::size_t blockFrames = 512;
constexpr std::size_t signalFrames = blockFrames * 938;   // about 10 s
constexpr int repetitions = 15;

volatile float sink = 0.0f;

struct Timing
{
    double medianNs;
    double bestNs;
};

Timing timePerFrame (const std::function<void()>& pass)
{
    pass();   // warm-up

    std::vector<double> perFrame;

    for (int r = 0; r < repetitions; ++r)
    {
        const auto start = std::chrono::steady_clock::now();
        pass();
        const auto stop = std::chrono::steady_clock::now();
        perFrame.push_back (std::chrono::duration<double, std::nano> (stop - start).count() / static_cast<double> (signalFrames));
    }

    std::sort (perFrame.begin(), perFrame.end());
    return { perFrame[perFrame.size() / 2], perFrame.front() };
}

// Runs the whole signal through process in blocks, copying each block in first (in place).
template <typename Engine>
std::function<void()> floatPass (Engine& engine, const std::vector<float>& signal, std::vector<float>& work)
{
    return [&engine, &signal, &work]
    {
        for (std::size_t frame = 0; frame < signalFrames; frame += blockFrames)
        {
            std::memcpy (work.data(), signal.data() + 2 * frame, 2 * blockFrames * sizeof (float));
            engine.process (work.data(), blockFrames);
            sink = work[7];
        }
    };
}

std::function<void()> pcmPass (Processor& engine, const std::vector<short>& signal, std::vector<short>& work)
{
    return [&engine, &signal, &work]
    {
        for (std::size_t frame = 0; frame < signalFrames; frame += blockFrames)
        {
            std::memcpy (work.data(), signal.data() + 2 * frame, 2 * blockFrames * sizeof (short));
            engine.processPcm16 (work.data(), blockFrames);
            sink = work[7];
        }
    };
}

template <typename Sample>
std::function<void()> copyPass (const std::vector<Sample>& signal, std::vector<Sample>& work)
{
    return [&signal, &work]
    {
        for (std::size_t frame = 0; frame < signalFrames; frame += blockFrames)
        {
            std::memcpy (work.data(), signal.data() + 2 * frame, 2 * blockFrames * sizeof (Sample));
            sink = static_cast<float> (work[7]);
        }
    };
}

// Raw settings of one benchmark case.
struct Setting
{
    const char* label;
    int threshold;   // hundredths of a decibel
    int release;
};

const Setting settings[] = {
    { "plug-in defaults (threshold -2 dB, release 100)", -200, 100 },
    { "driven (threshold -12 dB, release 30)", -1200, 30 },
};

template <typename Engine>
void configure (Engine& p, const Setting& s, bool twoTimes)
{
    p.setRaw (Parameter::threshold, s.threshold);
    p.setRaw (Parameter::release, s.release);
    p.setRaw (Parameter::reconstruct2x, twoTimes ? 1 : 0);
    p.setRaw (Parameter::bypassDither, 1);
    p.prepare (sampleRate, 2, blockFrames);
}

// How hard the limiter works on a signal: frames with the stage-B envelope above its knee, frames
// with any gain reduction (stage B or ceiling), samples held at the ceiling.
void printActivity (const Setting& setting, bool twoTimes, const std::vector<float>& signal)
{
    Processor p;
    configure (p, setting, twoTimes);
    std::size_t aboveKnee = 0, reduced = 0, atCeiling = 0;
    const float ceiling = p.getCoefficients().ceilingLinear;

    for (std::size_t f = 0; f < signalFrames; ++f)
    {
        float frame[2] = { signal[2 * f], signal[2 * f + 1] };
        p.resetMeters();
        p.process (frame, 1);
        aboveKnee += p.getEnvelopeB() > p.getCoefficients().thresholdSquared;
        reduced += p.minimumGain < 1.0f;
        atCeiling += (std::fabs (frame[0]) == ceiling) + (std::fabs (frame[1]) == ceiling);
    }

    std::printf ("  %s path: stage-B envelope above its knee in %.1f %% of frames, gain reduced in %.1f %%, "
                 "%.1f %% of samples at the ceiling\n",
                 twoTimes ? "two-times" : "one-times",
                 100.0 * static_cast<double> (aboveKnee) / signalFrames,
                 100.0 * static_cast<double> (reduced) / signalFrames,
                 50.0 * static_cast<double> (atCeiling) / signalFrames);
}

void printRow (const char* label, const Timing& t, const Timing& copy)
{
    const double frameNs = 1e9 / sampleRate;
    std::printf ("  %-30s %8.2f ns/frame (best %7.2f)  %8.0f x real time  %7.1f x copy\n",
                 label, t.medianNs, t.bestNs, frameNs / t.medianNs, t.medianNs / copy.medianNs);
}

} // namespace

int main()
{
    // A hot drum mix peaking at +6 dBFS; the 16-bit version peaks at full scale.
    const auto drums = bench::makeDrumLoop (sampleRate, signalFrames, 2.0f);
    std::vector<short> pcm (drums.size());

    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<short> (std::clamp (drums[i] * 0.5f * 32768.0f, -32768.0f, 32767.0f));

    std::vector<float> work (2 * blockFrames);
    std::vector<short> pcmWork (2 * blockFrames);

    std::printf ("brennvark::Processor, stereo drum loop at %.0f Hz, %zu-frame blocks, %zu frames per pass, "
                 "median of %d passes, dither off\n\n", sampleRate, blockFrames, signalFrames, repetitions);

    const Timing copyFloat = timePerFrame (copyPass (drums, work));
    const Timing copyPcm = timePerFrame (copyPass (pcm, pcmWork));
    printRow ("plain copy (float)", copyFloat, copyFloat);
    printRow ("plain copy (16-bit)", copyPcm, copyPcm);

    for (const auto& setting : settings)
    {
        std::printf ("\n%s\n", setting.label);
        printActivity (setting, false, drums);
        printActivity (setting, true, drums);

        Processor oneTimes, twoTimes, pcmEngine;
        configure (oneTimes, setting, false);
        configure (twoTimes, setting, true);
        configure (pcmEngine, setting, false);

        printRow ("one-times path", timePerFrame (floatPass (oneTimes, drums, work)), copyFloat);
        printRow ("two-times path", timePerFrame (floatPass (twoTimes, drums, work)), copyFloat);
        printRow ("processPcm16 (one-times)", timePerFrame (pcmPass (pcmEngine, pcm, pcmWork)), copyPcm);

#if KALUSTRA_BENCH_WITH_REFERENCE
        // The plain step-by-step implementation that the tests compare the engine with, for scale.
        brennvark::reference::ReferenceLimiter plainOne, plainTwo;
        configure (plainOne, setting, false);
        configure (plainTwo, setting, true);
        printRow ("plain reference, one-times", timePerFrame (floatPass (plainOne, drums, work)), copyFloat);
        printRow ("plain reference, two-times", timePerFrame (floatPass (plainTwo, drums, work)), copyFloat);
#endif
    }

    return 0;
}
