/*
 * Fills the lookup tables for boundCompressionPower, computing in extended precision and rounding
 * to double only when an entry is stored.
 */
#include "limiter/PowerLawBounds.h"

#include "limiter/Coefficients.h"
#include "limiter/Extended.h"

#include <cmath>

namespace brennvark
{

CompressionPowerTables makeCompressionPowerTables()
{
    using T = CompressionPowerTables;
    const Extended a = compressionExponent;
    T t;

    for (int k = -T::exponentLimit; k < T::exponentLimit; ++k)
        t.powerOfTwo[static_cast<std::size_t> (k + T::exponentLimit)] = static_cast<double> (std::pow (Extended (2), a * Extended (k)));

    for (int i = 0; i < T::subintervals; ++i)
    {
        const auto index = static_cast<std::size_t> (i);
        // The half step picks the middle of the subinterval: i = 0 gives 1 + 0.5 / 64 = 1.0078125.
        const Extended c = Extended (1) + (Extended (i) + Extended (0.5)) / Extended (T::subintervals);
        t.centre[index] = static_cast<double> (c);
        t.inverseCentre[index] = static_cast<double> (Extended (1) / c);
        t.centrePower[index] = static_cast<double> (std::pow (c, a));
    }

    Extended coefficient = 1;

    for (int j = 0; j < T::seriesTerms; ++j)
    {
        t.series[static_cast<std::size_t> (j)] = static_cast<double> (coefficient);
        // Builds the next binomial coefficient from the last, unrounded one: with a = -0.98, 1
        // leads to -0.98 and then to 0.9702.
        coefficient = coefficient * (a - Extended (j)) / Extended (j + 1);
    }

    return t;
}

} // namespace brennvark
