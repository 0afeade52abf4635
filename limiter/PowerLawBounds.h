#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace brennvark
{

/** Tables of boundCompressionPower: envelope = 2^k * m with 1 <= m < 2, and
    m^a = c^a * (1 + x)^a with c the centre of m's 64th of [1, 2) and x = (m - c) / c, |x| < 1/128.
*/
struct CompressionPowerTables
{
    static constexpr int exponentLimit = 32;   // k from -32 to 31
    static constexpr int subintervals = 64;    // selected by the top six mantissa bits
    static constexpr int seriesTerms = 6;      // binomial series of (1 + x)^a up to x^5

    std::array<double, 2 * exponentLimit> powerOfTwo {};   // (2^a)^k
    std::array<double, subintervals> centre {};             // c
    std::array<double, subintervals> inverseCentre {};      // 1 / c
    std::array<double, subintervals> centrePower {};        // c^a
    std::array<double, seriesTerms> series {};              // binomial coefficients of a
};

/** Computes the tables (in extended precision) for the exponent -0.98. */
CompressionPowerTables makeCompressionPowerTables();

/** Built while the library loads, so that no audio-thread call meets a first-use guard. */
inline const CompressionPowerTables compressionPowerTables = makeCompressionPowerTables();

/** Narrow bounds on std::pow (envelope, -0.98), the power in the limiter's ratio-50 gain law,
    computed without calling pow.

    On success lower <= std::pow (envelope, -0.98) <= upper holds for the library's pow (whose
    error is below one unit in the last place): the estimate's error is below 1e-12 (the series'
    remainder, about 2e-13 for |x| < 1/128, plus a few roundings), and the bounds widen it by 1e-11 on either
    side, still far below a float's resolution. Because every later step of a gain computation
    rounds monotonically, a float result that comes out the same at both bounds is the result
    that the pow-based evaluation gives; only when they differ is the real pow needed.

    Returns false (and leaves the bounds alone) for envelopes outside 2^-32 .. 2^32.
*/
inline bool boundCompressionPower (double envelope, double& lower, double& upper) noexcept
{
    constexpr double boundMargin = 1e-11;
    const auto& t = compressionPowerTables;

    std::uint64_t bits;
    std::memcpy (&bits, &envelope, sizeof (bits));

    const int k = static_cast<int> ((bits >> 52) & 0x7ff) - 1023;

    if (k < -CompressionPowerTables::exponentLimit || k >= CompressionPowerTables::exponentLimit || (bits >> 63) != 0)
        return false;

    const auto i = static_cast<std::size_t> ((bits >> 46) & 0x3f);
    const std::uint64_t mantissaBits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy (&m, &mantissaBits, sizeof (m));

    const double x = (m - t.centre[i]) * t.inverseCentre[i];
    const auto& s = t.series;
    const double x2 = x * x;
    const double series = (s[0] + s[1] * x) + x2 * ((s[2] + s[3] * x) + x2 * (s[4] + s[5] * x));
    const double estimate = t.powerOfTwo[static_cast<std::size_t> (k + CompressionPowerTables::exponentLimit)] * t.centrePower[i] * series;

    lower = estimate * (1.0 - boundMargin);
    upper = estimate * (1.0 + boundMargin);
    return true;
}

} // namespace brennvark
