/*
 * Holds the range table of the ten raw parameters and converts values between raw integers and the
 * 0..1 scale. Lookups by identifier pass through parameterIndex, which rejects a bad one before
 * the table is read. Both conversions round the normalised value to single precision, and the
 * release row alone takes a logarithmic curve.
 */
#include "limiter/Parameters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brennvark
{

namespace
{
    constexpr ParameterTable table {{
        { -3000,      0,  -200, false },   // threshold
        { -3000,      0,  -200, false },   // spareLevel
        {     1, 100000,   100, true  },   // release
        { -3000,      0,     0, false },   // gainChannel1
        { -3000,      0,     0, false },   // gainChannel2
        {     0,      1,     1, false },   // spareSwitch
        { -3000,      0,     0, false },   // ceiling
        {     0,      1,     0, false },   // reconstruct2x
        {     0,      1,     1, false },   // bypassDither
        {     0,     11,     0, false },   // spareSelector
    }};

    // Logarithmic scale of the release row: x -> log10 (span * x + 1) / decades and back.
    constexpr double logSpan = 999.0;
    constexpr double logDecades = 3.0;

    // Single-precision value of 0.999999: at or above it the logarithmic mapping snaps to the top.
    constexpr double logSnapToTop = 0.9999989867210388;
}

const ParameterTable& parameterInfo() noexcept
{
    return table;
}

RawValues defaultRawValues() noexcept
{
    RawValues values {};

    for (std::size_t i = 0; i < parameterCount; ++i)
        values[i] = table[i].defaultValue;

    return values;
}

std::size_t parameterIndex (Parameter id)
{
    const auto index = static_cast<std::size_t> (id);

    // The index is unsigned, so this one comparison covers the whole invalid range.
    if (index >= parameterCount)
        throw std::out_of_range ("parameter ID");

    return index;
}

int clampRaw (Parameter id, int rawValue)
{
    const auto& row = table[parameterIndex (id)];
    return std::clamp (rawValue, static_cast<int> (row.minimum), static_cast<int> (row.maximum));
}

double toNormalized (Parameter id, int rawValue)
{
    const auto& row = table[parameterIndex (id)];
    const std::int32_t clamped = clampRaw (id, rawValue);

    const std::int32_t offset = clamped - row.minimum;
    const std::int32_t span = row.maximum - row.minimum;
    double x = static_cast<double> (offset) / static_cast<double> (span);

    // Release at its default of 100 gives 99 / 99999 = 0.00099, then log10 (1.98902) / 3, about
    // 0.0995.
    if (row.logScale)
        x = std::log10 (logSpan * x + 1.0) / logDecades;

    return static_cast<double> (static_cast<float> (x));
}

std::int32_t fromNormalized (Parameter id, double normalized)
{
    if (! std::isfinite (normalized))
        throw std::invalid_argument ("nonfinite normalized value");

    const auto& row = table[parameterIndex (id)];

    double a = std::clamp (normalized, 0.0, 1.0);
    a = static_cast<double> (static_cast<float> (a));

    if (row.logScale)
    {
        a = (std::pow (10.0, logDecades * a) - 1.0) / logSpan;

        // A value a hair under 1 would truncate below the maximum: 99999 * 0.999999 is 99998.9,
        // which would give 99999 instead of 100000.
        if (a >= logSnapToTop)
            a = 1.0;
    }

    const double span = static_cast<double> (row.maximum - row.minimum);
    // The offset from the minimum is truncated, not the final value, so negative results round
    // down: threshold at 0.3333 has offset 999.9, kept as 999, and returns -2001.
    return row.minimum + static_cast<std::int32_t> (span * a);
}

} // namespace brennvark
