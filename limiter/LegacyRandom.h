#pragma once

#include <cstdint>

namespace brennvark
{

/** The legacy noise source: a three-lag subtract-with-borrow generator whose output is added to
    a 69069 congruential generator, seeded with fixed values so that every seeding replays the
    same sequence.
*/
class LegacyRandom
{
public:
    LegacyRandom() noexcept { reset(); }

    /** Seeds the generator again; the sequence restarts and the draw count returns to 0. */
    void reset() noexcept;

    /** Advances by one step and returns a value in [-1, 1]. */
    float next() noexcept;

    /** Number of values drawn since the last seeding. */
    std::uint64_t getCount() const noexcept { return count; }

private:
    std::int32_t newest = 0;        // newest lagged value of the subtract-with-borrow generator
    std::int32_t middle = 0;        // the lagged value one step older
    std::int32_t oldest = 0;        // the lagged value two steps older
    std::int32_t borrow = 0;        // borrow of the subtract-with-borrow step, 0 or 1
    std::uint32_t congruential = 0; // state of the congruential generator
    std::uint64_t count = 0;
};

} // namespace brennvark
