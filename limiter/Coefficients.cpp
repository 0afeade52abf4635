#include "limiter/Coefficients.h"

#include "limiter/SupportedRates.h"

#if defined(__FAST_MATH__)
 #error "brennvark must be compiled without -ffast-math: its results depend on every rounding"
#endif

namespace brennvark
{

namespace
{
    // Raw levels are hundredths of a decibel: linear = 10^(raw * 0.0005).
    constexpr double rawToExponent = 0.0005;

    double rawLevelToLinear (int raw) noexcept
    {
        return std::pow (10.0, static_cast<double> (raw) * rawToExponent);
    }

    // Envelope rise step from the release control: the control sets an exponential time scale
    // P = 1000^(release * timeScale), from which a one-pole coefficient is taken at a reference
    // level of -301.0301 over half the scaled rate.
    constexpr double releaseTimeScale = 0.00482143;
    constexpr double riseReference = -301.0301;
    constexpr double riseScale = 0.025;

    double riseStep (int scaledRelease, double rate) noexcept
    {
        const Extended p = std::pow (Extended (1000), Extended (scaledRelease) * Extended (releaseTimeScale));
        const Extended x = (Extended (0.5) * p) * Extended (rate);
        const Extended exponent = Extended (riseReference) / x;
        return static_cast<double> ((Extended (1) - std::pow (Extended (10), exponent)) * Extended (riseScale));
    }

    // Soft-knee width on either side of the pivot, in decibels.
    constexpr double kneeHalfWidthDb = 5.0;

    // The knee's ratio runs from 1 to 50 as 10^x * 49 / 9 - 40 / 9 for x from 0 to 1.
    constexpr double kneeRatioScale = 49.0;
    constexpr double kneeRatioDivisor = 9.0;
    constexpr double kneeRatioOffset = -4.444444444444445;
}

Coefficients recoverCoefficients (double rate, const RawValues& raw)
{
    requireSupportedRate (rate);

    const double r = static_cast<double> (static_cast<float> (rate));

    const int thr = raw[static_cast<std::size_t> (Parameter::threshold)];
    const int rel = raw[static_cast<std::size_t> (Parameter::release)];
    const int ceil = raw[static_cast<std::size_t> (Parameter::ceiling)];

    Coefficients c;
    c.channelGain1 = rawLevelToLinear (raw[static_cast<std::size_t> (Parameter::gainChannel1)]);
    c.channelGain2 = rawLevelToLinear (raw[static_cast<std::size_t> (Parameter::gainChannel2)]);
    c.thresholdLinear = rawLevelToLinear (thr);
    c.thresholdSquared = rawLevelToLinear (2 * thr);
    c.thresholdCubed = rawLevelToLinear (3 * thr);

    c.stageAStep = riseStep (rel * 4, r);
    c.stageBStep = riseStep (rel, r);

    c.releaseComplement = releaseComplement;
    c.gainScale = std::pow (c.thresholdSquared, -compressionExponent);

    const double pivotDb = 20.0 * std::log10 (c.thresholdCubed);
    c.kneeStart = std::pow (10.0, (pivotDb + (-kneeHalfWidthDb)) * 0.05);
    c.kneeEnd = std::pow (10.0, (pivotDb + kneeHalfWidthDb) * 0.05);

    // Half of (ceiling - threshold) in dB, as a linear factor: applied twice by the engine.
    c.halfMakeup = std::pow (10.0, (0.01 * ceil + (-0.01) * thr) * 0.025);

    c.ceilingLinear = static_cast<float> (rawLevelToLinear (ceil));
    return c;
}

double softKneeRegionGain (double e, const Coefficients& c) noexcept
{
    const double position = (e - c.kneeStart) / (c.kneeEnd - c.kneeStart);
    const double ratio = std::pow (10.0, position) * kneeRatioScale / kneeRatioDivisor + kneeRatioOffset;

    return std::pow (c.thresholdCubed, (ratio - 1.0) / ratio) * std::pow (e, 1.0 / ratio - 1.0);
}

} // namespace brennvark
