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

    const auto bytes = side * out.pixelStride;

    for (int y = 0; y < side; ++y)
    {
        auto* target = out.getLinePointer (y);
        const juce::uint8* lines[3] {};
        for (int i = 0; i < mix.count; ++i)
            lines[i] = in[(size_t) i]->getLinePointer (y);

        for (int b = 0; b < bytes; ++b)
        {
            auto sum = 128;
            for (int i = 0; i < mix.count; ++i)
                sum += weights[(size_t) i] * lines[i][b];
            target[b] = (juce::uint8) (sum >> 8);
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
