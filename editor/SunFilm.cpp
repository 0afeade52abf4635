#include "SunFilm.h"

#include "PictureScaling.h"

#include <optional>

namespace corlaSun
{
namespace
{
    bool sameMix (const FrameMix& a, const FrameMix& b)
    {
        if (a.count != b.count)
            return false;

        for (int i = 0; i < a.count; ++i)
            if (a.frames[(size_t) i].frame != b.frames[(size_t) i].frame || a.frames[(size_t) i].weight != b.frames[(size_t) i].weight)
                return false;

        return true;
    }
}

const juce::Image& Film::frameAt (const Frames& frames, SheetFilm& film, int frame)
{
    auto& scaled = film.scaled[(size_t) frame];

    if (! scaled.isValid())
        scaled = corlaPictures::scaled (frames[(size_t) frame], side, side);

    return scaled;
}

const juce::Image& Film::mixed (const Frames& frames, Sheet sheet, const FrameMix& mix, int newSide)
{
    if (newSide != side)
    {
        side = newSide;
        sheets = {};
    }

    auto& film = sheets[sheet == Sheet::pale ? 0 : 1];

    if (mix.count == 1)
        return frameAt (frames, film, mix.frames[0].frame);

    if (film.mixture.isValid() && sameMix (film.mixtureOf, mix))
        return film.mixture;

    // Weights in 256ths that add up to exactly 256, so a plain area stays what it is.
    std::array<const juce::Image*, 3> sources {};
    std::array<int, 3> weights {};
    auto total = 0;

    for (int i = 0; i < mix.count; ++i)
    {
        sources[(size_t) i] = &frameAt (frames, film, mix.frames[(size_t) i].frame);
        weights[(size_t) i] = juce::roundToInt (256.0f * mix.frames[(size_t) i].weight);
        total += weights[(size_t) i];
    }

    auto heaviest = 0;
    for (int i = 1; i < mix.count; ++i)
        heaviest = weights[(size_t) i] > weights[(size_t) heaviest] ? i : heaviest;
    weights[(size_t) heaviest] += 256 - total;

    if (! film.mixture.isValid() || film.mixture.getWidth() != side || film.mixture.getFormat() != sources[0]->getFormat())
        film.mixture = juce::Image (sources[0]->getFormat(), side, side, false);

    // The frames are premultiplied ARGB of the same size: each byte mixes on its own.
    const juce::Image::BitmapData out (film.mixture, juce::Image::BitmapData::writeOnly);
    std::array<std::optional<juce::Image::BitmapData>, 3> in;

    for (int i = 0; i < mix.count; ++i)
        in[(size_t) i].emplace (*sources[(size_t) i], juce::Image::BitmapData::readOnly);

    // Premultiplied ARGB: the red and blue channels, and the alpha and green channels, mix a
    // pair at a time in 16-bit lanes (256 x 255 fits). Other formats mix byte by byte.
    constexpr juce::uint32 lanes = 0x00ff00ffu, rounding = 0x00800080u;
    const auto packed = out.pixelStride == 4;

    for (int y = 0; y < side; ++y)
    {
        auto* target = out.getLinePointer (y);
        const juce::uint8* lines[3] {};
        for (int i = 0; i < mix.count; ++i)
            lines[i] = in[(size_t) i]->getLinePointer (y);

        if (packed)
        {
            for (int x = 0; x < side; ++x)
            {
                auto redBlue = rounding, alphaGreen = rounding;
                for (int i = 0; i < mix.count; ++i)
                {
                    const auto p = reinterpret_cast<const juce::uint32*> (lines[i])[x];
                    redBlue += (juce::uint32) weights[(size_t) i] * (p & lanes);
                    alphaGreen += (juce::uint32) weights[(size_t) i] * ((p >> 8) & lanes);
                }
                reinterpret_cast<juce::uint32*> (target)[x] = ((redBlue >> 8) & lanes) | (alphaGreen & ~lanes);
            }
        }
        else
        {
            for (int b = 0; b < side * out.pixelStride; ++b)
            {
                auto sum = 128;
                for (int i = 0; i < mix.count; ++i)
                    sum += weights[(size_t) i] * lines[i][b];
                target[b] = (juce::uint8) (sum >> 8);
            }
        }
    }

    film.mixtureOf = mix;
    return film.mixture;
}

const juce::Image& Film::spotMask (const juce::Image& mask, int width, int height)
{
    if (! spots.isValid() || spots.getWidth() != width || spots.getHeight() != height)
        spots = corlaPictures::scaled (mask, width, height);

    return spots;
}
}
