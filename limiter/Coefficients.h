#pragma once

#include "limiter/Extended.h"
#include "limiter/Parameters.h"

#include <cmath>

namespace brennvark
{

/** The limiter's constants for one set of raw values at one working rate.

    Levels are linear amplitudes (1 = full scale); a raw level v in hundredths of a decibel stands
    for 10^(v * 0.0005).
*/
struct Coefficients
{
    double channelGain1 = 0.0;       ///< gain of the first channel
    double channelGain2 = 0.0;       ///< gain of the second channel
    double thresholdLinear = 0.0;    ///< threshold as a linear level (no law reads it)
    double thresholdSquared = 0.0;   ///< knee of the main stage
    double thresholdCubed = 0.0;     ///< pivot of the pre-limiter's soft knee
    double stageAStep = 0.0;         ///< envelope rise step of the pre-limiter
    double stageBStep = 0.0;         ///< envelope rise step of the main stage
    double releaseComplement = 0.0;  ///< one minus the envelopes' release factor
    double gainScale = 0.0;          ///< thresholdSquared^0.98: level scale of the ratio-50 law
    double kneeStart = 0.0;          ///< 5 dB below the soft-knee pivot
    double kneeEnd = 0.0;            ///< 5 dB above the soft-knee pivot
    double halfMakeup = 0.0;         ///< square root of the linear gain from threshold to ceiling
    float ceilingLinear = 0.0f;      ///< output ceiling as a linear level
};

/** One minus the release factor of both envelopes, per sample (independent of the rate). */
inline constexpr double releaseComplement = 0.0001841764560172;

/** The release factor, formed in extended precision: 0.99981582354398279999935... */
inline constexpr Extended releaseFactor = Extended (1) - Extended (releaseComplement);

/** The exponent of the ratio-50 law: gain = e^-0.98 * gainScale above the knee. */
inline constexpr double compressionExponent = -0.98;

/** Computes the coefficients for the raw values at a rate.
    Throws std::invalid_argument ("supported reconstruction rates: 8000..384000 Hz") for a rate
    outside 8000..384000 Hz, infinite or NaN. The raw values are taken as they are.
*/
Coefficients recoverCoefficients (double rate, const RawValues& rawValues);

/** One step of the peak envelope: rises by step * (level - envelope) towards a higher level,
    otherwise decays by the release factor (also for a NaN level). Extended precision, rounded
    to double.
*/
inline double advanceEnvelope (double level, double envelope, double step) noexcept
{
    const Extended e = envelope;

    if (level > envelope)
        return static_cast<double> (e + (Extended (level) - e) * Extended (step));

    return static_cast<double> (e * releaseFactor);
}

/** Gain of the main stage: 1 up to thresholdSquared, above it the ratio-50 law. */
inline double mainGain (double envelope, const Coefficients& c) noexcept
{
    if (envelope > c.thresholdSquared)
        return std::pow (envelope, compressionExponent) * c.gainScale;

    return 1.0;
}

/** Gain of the pre-limiter inside its knee; kneeStart < envelope < kneeEnd. */
double softKneeRegionGain (double envelope, const Coefficients& c) noexcept;

/** Gain of the pre-limiter: 1 up to kneeStart, a soft knee around thresholdCubed up to kneeEnd,
    the main stage's law (referred to thresholdSquared) from kneeEnd on.
*/
inline double softKneeGain (double envelope, const Coefficients& c) noexcept
{
    if (envelope <= c.kneeStart)
        return 1.0;

    if (envelope >= c.kneeEnd)
        return std::pow (envelope, compressionExponent) * c.gainScale;

    return softKneeRegionGain (envelope, c);
}

} // namespace brennvark
