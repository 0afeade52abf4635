#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brennvark
{

/** A short polyphase FIR resampler with a Gaussian-windowed sinc design, working either as a
    two-times upsampler (one sample in, two out) or as a two-to-one downsampler (two in, one out).

    The input history is kept across calls, so consecutive blocks join without a seam. Outputs are
    sums accumulated in extended precision from the oldest history sample to the newest and
    rounded to single precision.
*/
class LegacyResampler
{
public:
    LegacyResampler() = default;

    /** Designs the filter for a rate and direction and clears the history.
        Throws std::invalid_argument for a rate outside 8000..384000 Hz, before anything changes.
    */
    void prepare (double rate, bool upsampler);

    /** Zeroes the history and rewinds the write position; keeps the design. */
    void clearHistory();

    /** Resamples count source samples into destination and returns the number written:
        2 * count for an upsampler, (count + 1) / 2 for a downsampler. A call with an odd count
        moves the alignment of a downsampler's next outputs by one source sample.
        Throws std::logic_error ("resampler not prepared") and std::length_error
        ("resampler output capacity"), both before anything changes. Allocates nothing.
    */
    std::size_t process (const float* source, std::size_t count, float* destination, std::size_t capacity);

    /** Allocating form: returns the output of the whole vector. */
    std::vector<float> process (const std::vector<float>& source);

    std::uint32_t getInterpolation() const noexcept { return interpolation; }
    std::uint32_t getDecimation() const noexcept    { return decimation; }
    std::size_t getTaps() const noexcept            { return taps; }
    std::size_t getPosition() const noexcept        { return position; }
    bool isPrepared() const noexcept                { return taps != 0; }

    /** The circular input history; the oldest sample sits at getPosition(). */
    const std::vector<float>& getHistory() const noexcept { return history; }

    /** The coefficient sets, one per output phase, each getTaps() long; coefficient k meets the
        k-th oldest sample of the history.
    */
    const std::vector<std::vector<float>>& getPhases() const noexcept { return phases; }

private:
    std::size_t upsampleLine (const float* line, std::size_t count, float* destination) const noexcept;
    std::size_t downsampleLine (const float* line, std::size_t count, float* destination) const noexcept;

    std::uint32_t interpolation = 1;
    std::uint32_t decimation = 1;
    std::size_t taps = 0;
    std::size_t position = 0;
    std::vector<float> history;
    std::vector<std::vector<float>> phases;

    // Work area of the filter: the history in time order followed by one run of new samples, so
    // that every output's window is contiguous. Sized by prepare.
    std::vector<float> line;
};

} // namespace brennvark
