#pragma once

#include "limiter/LegacyRandom.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brennvark
{

/** Low-level dither: white noise from LegacyRandom shaped by a peaking filter with a deep cut
    around 3 kHz, limited to 2^-16 and added alike to every channel of a frame after the samples
    have been scaled by 1 - 2^-16.
*/
class FilteredDither
{
public:
    /** Feed-forward (b) and feedback (a) coefficients of the noise filter. */
    struct Filter
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        float a1 = 0.0f, a2 = 0.0f;
    };

    FilteredDither() = default;

    /** Designs the filter, clears its state, re-seeds the generator and sizes the noise buffer
        to maximumFrames. Throws std::invalid_argument for a rate outside 8000..384000 Hz, before
        anything changes.
    */
    void prepare (double rate, std::size_t maximumFrames);

    /** Adds the dither to frames interleaved frames of 1 or 2 channels in place; every frame,
        also in a one-frame block, gets a freshly drawn and filtered value.
        Checks, in order and before any change: channels ("channels", std::invalid_argument);
        zero frames returns; null samples ("null audio", std::invalid_argument); frames above the
        prepared capacity ("dither block exceeds prepared capacity", std::length_error).
        Allocates nothing.
    */
    void process (float* samples, std::size_t frames, std::uint32_t channels);

    const Filter& getFilter() const noexcept { return filter; }
    std::size_t getCapacity() const noexcept { return noise.size(); }
    const LegacyRandom& getRandom() const noexcept { return random; }

private:
    LegacyRandom random;
    Filter filter;
    float x1 = 0.0f, x2 = 0.0f;   // filter inputs one and two frames back
    float y1 = 0.0f, y2 = 0.0f;   // filter outputs one and two frames back
    std::vector<float> noise;      // per frame: the drawn noise, then the dither value
};

} // namespace brennvark
