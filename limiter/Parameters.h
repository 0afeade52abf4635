#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brennvark
{

/** Identifiers of the limiter's ten integer raw parameters; the value indexes parameterInfo().
    Any value of parameterCount or more is an invalid identifier.
*/
enum class Parameter : std::size_t
{
    threshold = 0,   ///< limiter threshold, hundredths of a decibel
    spareLevel,      ///< reserved level slot, stored and clamped only
    release,         ///< time control of both envelope stages (logarithmic scale)
    gainChannel1,    ///< gain of the first channel, hundredths of a decibel
    gainChannel2,    ///< gain of the second channel, hundredths of a decibel
    spareSwitch,     ///< reserved switch, stored and clamped only
    ceiling,         ///< output ceiling, hundredths of a decibel
    reconstruct2x,   ///< 1 selects the two-times reconstruction path
    bypassDither,    ///< 0 adds the filtered dither, 1 adds none
    spareSelector    ///< reserved selector, stored and clamped only
};

constexpr std::size_t parameterCount = 10;

/** Range, default and scale of one raw parameter. */
struct ParameterInfo
{
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t defaultValue;
    bool logScale;
};

using ParameterTable = std::array<ParameterInfo, parameterCount>;

/** Raw values of all ten parameters, indexed by Parameter. */
using RawValues = std::array<int, parameterCount>;

/** The constant table of the ten parameters, ordered by Parameter. */
const ParameterTable& parameterInfo() noexcept;

/** The table's default raw values. */
RawValues defaultRawValues() noexcept;

/** Checks an identifier; throws std::out_of_range ("parameter ID") when it is 10 or more. */
std::size_t parameterIndex (Parameter id);

/** Clamps a raw value into the parameter's range; throws std::out_of_range for an invalid identifier. */
int clampRaw (Parameter id, int rawValue);

/** Maps a raw value (clamped first) to 0..1, holding a single-precision value.
    Throws std::out_of_range ("parameter ID") for an invalid identifier.
*/
double toNormalized (Parameter id, int rawValue);

/** Maps a normalised value (clamped to 0..1) back to a raw value inside the parameter's range,
    truncating toward zero, so a round trip can come back one unit lower.
    Throws std::invalid_argument ("nonfinite normalized value") for an infinite or NaN value,
    checked before the identifier, then std::out_of_range ("parameter ID").
*/
std::int32_t fromNormalized (Parameter id, double normalized);

} // namespace brennvark
