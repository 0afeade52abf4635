#pragma once

#include <limits>

namespace brennvark
{

/** The extended precision of the legacy arithmetic: the x87 80-bit format with a 64-bit mantissa.

    Every step the limiter documents as "extended" is written with this type; the figures the
    library reproduces depend on that precision, so building for a target where long double is
    anything else is refused.
*/
using Extended = long double;

static_assert (std::numeric_limits<Extended>::digits == 64,
               "brennvark needs long double with a 64-bit mantissa (x87 extended precision)");

} // namespace brennvark
