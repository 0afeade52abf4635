#pragma once

#include <stdexcept>

namespace brennvark
{

/** Lowest and highest working rate, in Hz, that the coefficient designs accept (both inclusive). */
constexpr double minimumSupportedRate = 8000.0;
constexpr double maximumSupportedRate = 384000.0;

/** True for a finite rate within the supported range; false for infinities and not-a-number. */
inline bool isSupportedRate (double rate) noexcept
{
    return rate >= minimumSupportedRate && rate <= maximumSupportedRate;
}

/** Throws std::invalid_argument unless isSupportedRate (rate). */
inline void requireSupportedRate (double rate)
{
    if (! isSupportedRate (rate))
        throw std::invalid_argument ("supported reconstruction rates: 8000..384000 Hz");
}

} // namespace brennvark
