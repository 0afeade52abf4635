/*
 * Produces repeatable noise by stepping two integer generators together and scaling their wrapped
 * sum to a float. Each draw depends on the state left by the one before, so equal output needs the
 * same number of draws since seeding.
 */
#include "limiter/LegacyRandom.h"

namespace brennvark
{

namespace
{
    constexpr std::uint32_t seedNewest = 0xCCCD4C2Eu;
    constexpr std::uint32_t seedMiddle = 0x19991A0Eu;
    constexpr std::uint32_t seedOldest = 0xE66698DAu;
    constexpr std::int32_t seedBorrow = 1;
    constexpr std::uint32_t seedCongruential = 0x98948E2Cu;

    // Subtract-with-borrow: a non-positive difference is corrected by this offset and borrows.
    constexpr std::uint32_t borrowCorrection = 18u;

    constexpr std::uint32_t congruentialMultiplier = 69069u;
    constexpr std::uint32_t congruentialIncrement = 1013904243u;

    // Scales a signed 32-bit sum to [-1, 1]: 2^-31.
    constexpr double outputScale = 1.0 / 2147483648.0;

    constexpr std::int32_t asSigned (std::uint32_t v) noexcept
    {
        return static_cast<std::int32_t> (v);
    }
}

void LegacyRandom::reset() noexcept
{
    newest = asSigned (seedNewest);
    middle = asSigned (seedMiddle);
    oldest = asSigned (seedOldest);
    borrow = seedBorrow;
    congruential = seedCongruential;
    count = 0;
}

float LegacyRandom::next() noexcept
{
    // Unsigned, so the subtraction wraps modulo 2^32 instead of overflowing. The first draw after
    // seeding gives 0x33328133, positive as signed, so it is kept and the borrow clears.
    const auto t = static_cast<std::uint32_t> (middle) - (static_cast<std::uint32_t> (oldest) + static_cast<std::uint32_t> (borrow));

    std::uint32_t value;

    if (asSigned (t) > 0)
    {
        value = t;
        borrow = 0;
    }
    else
    {
        value = t - borrowCorrection;
        borrow = 1;
    }

    // Shifted from the oldest end, so each value is copied before it is overwritten.
    oldest = middle;
    middle = newest;
    newest = asSigned (value);

    congruential = congruential * congruentialMultiplier + congruentialIncrement;
    ++count;

    const std::int32_t sum = asSigned (value + congruential);
    // The double holds the sum exactly, leaving one rounding, to float; sums near 2^31 round up to
    // 1.
    return static_cast<float> (static_cast<double> (sum) * outputScale);
}

} // namespace brennvark
