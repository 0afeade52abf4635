/*
 * Scales square frames to the side they are drawn at, blends up to three of them by weight, and
 * can lay the coloured sheet over the pale one. A request enters through sheets(), which has
 * mixed() blend each sheet it needs from the copies frameAt() scales on first use. Scaled copies
 * and the last blend are kept per sheet and hold for one side length, which mixed() sets before
 * the other steps read it. The spot mask is kept apart from these, under its own width and height.
 */
#include "SunFilm.h"

#include "PictureScaling.h"
#include "PixelLanes.h"

#include <optional>

namespace corlaSun
{
namespace
{
    // Entries from count on take no part in a mix, so they are not compared. Weights must match
    // exactly; the smallest change means a new blend.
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
    // Everything kept for both sheets has the old side, so it is dropped before any of it can be
    // reused.
    if (newSide != side)
    {
        side = newSide;
        films = {};
    }

    auto& film = films[sheet == Sheet::pale ? 0 : 1];

    // A lone frame is returned as its scaled copy, whatever its weight; the kept mixture stays as
    // it was.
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
    // Rounding can miss 256: three weights of 1/3 become 85 each, 255 in all, so the first gets 1
    // more. The heaviest takes the difference because it changes least in proportion.
    weights[(size_t) heaviest] += 256 - total;

    if (! film.mixture.isValid() || film.mixture.getWidth() != side || film.mixture.getFormat() != sources[0]->getFormat())
        film.mixture = juce::Image (sources[0]->getFormat(), side, side, false);

    // The frames are premultiplied ARGB of the same size: each byte mixes on its own.
    const juce::Image::BitmapData out (film.mixture, juce::Image::BitmapData::writeOnly);
    std::array<std::optional<juce::Image::BitmapData>, 3> in;

    for (int i = 0; i < mix.count; ++i)
        in[(size_t) i].emplace (*sources[(size_t) i], juce::Image::BitmapData::readOnly);

    // Premultiplied ARGB mixes two channels at a time (PixelLanes.h); other formats byte by byte.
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
                // With weights adding up to 256 a lane reaches at most 255 * 256 + 128 = 65408, so
                // nothing carries into the channel beside it.
                corlaPictures::PixelSum sum;
                for (int i = 0; i < mix.count; ++i)
                    sum.add (reinterpret_cast<const juce::uint32*> (lines[i])[x], (juce::uint32) weights[(size_t) i]);
                reinterpret_cast<juce::uint32*> (target)[x] = sum.pixel();
            }
        }
        else
        {
            for (int b = 0; b < side * out.pixelStride; ++b)
            {
                // Starting at half of 256 rounds to nearest: bytes 10 and 11 at 128 each give
                // 2816, and 2816 >> 8 is 11.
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

Film::Picture Film::sheets (const Frames& pale, const Frames& coloured, const FrameMix& mix, int newSide, const SheetPlan& plan)
{
    // With a single draw the opacity is passed on with the picture, not worked into its pixels.
    // With two, draws[0] is taken as the pale sheet and draws[1] as the coloured one above it.
    if (plan.count == 1)
    {
        const auto& draw = plan.draws[0];
        return { mixed (draw.sheet == Sheet::pale ? pale : coloured, draw.sheet, mix, newSide), draw.opacity };
    }

    // Copies, as the next call to mixed() may replace the pixels a reference points at.
    const auto under = mixed (pale, Sheet::pale, mix, newSide);
    // Copies of a juce::Image share their pixels; the pale ones stay intact here because this
    // sheet blends into its own mixture and the side is unchanged.
    const auto over = mixed (coloured, Sheet::coloured, mix, newSide);

    if (! bothSheets.isValid() || bothSheets.getWidth() != side || bothSheets.getFormat() != juce::Image::ARGB)
        bothSheets = juce::Image (juce::Image::ARGB, side, side, false);

    // Premultiplied ARGB, two channels at a time (PixelLanes.h), with the framework's own
    // arithmetic for drawing an image at an opacity (x * opacity / 256) and laying a pixel over
    // another (over + under * (256 - over's alpha) / 256).
    const auto underOpacity = (juce::uint32) juce::jlimit (0, 256, juce::roundToInt (256.0f * plan.draws[0].opacity));
    const auto overOpacity = (juce::uint32) juce::jlimit (0, 256, juce::roundToInt (256.0f * plan.draws[1].opacity));

    const juce::Image::BitmapData underData (under, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData overData (over, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (bothSheets, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < side; ++y)
    {
        const auto* u = reinterpret_cast<const juce::uint32*> (underData.getLinePointer (y));
        const auto* o = reinterpret_cast<const juce::uint32*> (overData.getLinePointer (y));
        auto* target = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));

        for (int x = 0; x < side; ++x)
        {
            const auto top = corlaPictures::scaledPixel (o[x], overOpacity);
            const auto below = corlaPictures::scaledPixel (u[x], underOpacity);
            // The upper pixel's alpha counts after its opacity is applied. An opaque pixel at
            // weight 128 has alpha 127, so an opaque one below is scaled by 129 to 128, and the
            // sum is 255. Premultiplied colours never exceed their alpha, so no channel overflows
            // into the next.
            target[x] = top + corlaPictures::scaledPixel (below, 256 - (top >> 24));
        }
    }

    // Both opacities are already in the pixels, so the picture is to be drawn at full opacity.
    return { bothSheets, 1.0f };
}

const juce::Image& Film::spotMask (const juce::Image& mask, int width, int height)
{
    // Only the size is checked, so callers must pass the same mask each time.
    if (! spots.isValid() || spots.getWidth() != width || spots.getHeight() != height)
        spots = corlaPictures::scaled (mask, width, height);

    return spots;
}
}
