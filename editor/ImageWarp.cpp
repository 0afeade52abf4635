#include "ImageWarp.h"

#include "PixelLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace corlaPictures
{
namespace
{
    /** Four premultiplied pixels mixed by weights in 256ths that add up to 256. */
    inline juce::uint32 mix (juce::uint32 a, juce::uint32 b, juce::uint32 c, juce::uint32 d,
                             juce::uint32 wa, juce::uint32 wb, juce::uint32 wc, juce::uint32 wd) noexcept
    {
        PixelSum sum;
        sum.add (a, wa);
        sum.add (b, wb);
        sum.add (c, wc);
        sum.add (d, wd);
        return sum.pixel();
    }
}

void Warp::draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area, float angle, juce::Point<float> pivot)
{
    if (! picture.isValid() || area.isEmpty())
        return;

    // Picture pixels to the target: stretch into the area, then turn about the pivot.
    draw (g, picture, juce::AffineTransform::scale (area.getWidth() / (float) picture.getWidth(),
                                                    area.getHeight() / (float) picture.getHeight())
                          .translated (area.getX(), area.getY())
                          .rotated (angle, pivot.x, pivot.y));
}

void Warp::draw (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& toTarget)
{
    if (! picture.isValid() || toTarget.isSingularity())
        return;

    const auto covered = picture.getBounds().toFloat().transformedBy (toTarget).getSmallestIntegerContainer()
                             .getIntersection (g.getClipBounds());

    if (covered.isEmpty())
        return;

    if (! buffer.isValid() || buffer.getWidth() < covered.getWidth() || buffer.getHeight() < covered.getHeight())
        buffer = juce::Image (juce::Image::ARGB,
                              juce::jmax (covered.getWidth(), buffer.isValid() ? buffer.getWidth() : 0),
                              juce::jmax (covered.getHeight(), buffer.isValid() ? buffer.getHeight() : 0), false);

    const auto argb = picture.getFormat() == juce::Image::ARGB ? picture : picture.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData source (argb, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (buffer, 0, 0, covered.getWidth(), covered.getHeight(), juce::Image::BitmapData::writeOnly);

    const auto w = source.width, h = source.height;
    const auto* pixels = source.data;
    const auto lineStride = (size_t) source.lineStride;

    // A pixel of the picture, transparent outside it.
    const auto texel = [&] (int x, int y) -> juce::uint32
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0;
        return *reinterpret_cast<const juce::uint32*> (pixels + (size_t) y * lineStride + (size_t) x * 4);
    };

    const auto toPicture = toTarget.inverted();
    constexpr float fixedOne = 65536.0f;   // picture coordinates in 16.16 fixed point

    // Steps through the picture per target pixel along a row.
    const auto stepX = (std::int32_t) std::lround (toPicture.mat00 * fixedOne);
    const auto stepY = (std::int32_t) std::lround (toPicture.mat10 * fixedOne);

    // The part of the buffer that receives any colour; only that is blitted.
    auto firstRow = covered.getHeight(), lastRow = -1, firstColumn = covered.getWidth(), lastColumn = -1;

    // A pixel whose four source pixels all lie inside the picture: the common case, without
    // bounds checks.
    const auto interior = [&] (std::int32_t u, std::int32_t v) -> juce::uint32
    {
        const auto x = u >> 16, y = v >> 16;
        const auto* top = reinterpret_cast<const juce::uint32*> (pixels + (size_t) y * lineStride) + x;
        const auto* bottom = reinterpret_cast<const juce::uint32*> (pixels + (size_t) (y + 1) * lineStride) + x;

        if ((top[0] | top[1] | bottom[0] | bottom[1]) == 0)   // clear around the picture's subject
            return 0;

        // Bilinear weights in 256ths that add up to 256.
        const auto sx = (juce::uint32) ((u >> 8) & 0xff), sy = (juce::uint32) ((v >> 8) & 0xff);
        const auto w00 = ((256 - sx) * (256 - sy)) >> 8, w10 = (sx * (256 - sy)) >> 8, w01 = ((256 - sx) * sy) >> 8;
        const auto w11 = 256 - w00 - w10 - w01;

       #if defined (__SSE2__)
        // The two pixels of each row, all eight channels in 16-bit lanes, weighted and added.
        const auto zero = _mm_setzero_si128();
        const auto upper = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (top)), zero);
        const auto lower = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (bottom)), zero);
        const auto upperWeights = _mm_unpacklo_epi64 (_mm_set1_epi16 ((short) w00), _mm_set1_epi16 ((short) w10));
        const auto lowerWeights = _mm_unpacklo_epi64 (_mm_set1_epi16 ((short) w01), _mm_set1_epi16 ((short) w11));
        auto sum = _mm_add_epi16 (_mm_mullo_epi16 (upper, upperWeights), _mm_mullo_epi16 (lower, lowerWeights));
        sum = _mm_add_epi16 (sum, _mm_srli_si128 (sum, 8));
        sum = _mm_srli_epi16 (_mm_add_epi16 (sum, _mm_set1_epi16 (128)), 8);
        return (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (sum, sum));
       #else
        return mix (top[0], top[1], bottom[0], bottom[1], w00, w10, w01, w11);
       #endif
    };

    // Any pixel: near or beyond the picture's edge the missing source pixels count as clear.
    const auto anywhere = [&] (std::int32_t u, std::int32_t v) -> juce::uint32
    {
        const auto x = u >> 16, y = v >> 16;   // arithmetic shifts: floor, also below 0

        if (x < -1 || y < -1 || x >= w || y >= h)
            return 0;

        if (x >= 0 && y >= 0 && x + 1 < w && y + 1 < h)
            return interior (u, v);

        const auto sx = (juce::uint32) ((u >> 8) & 0xff), sy = (juce::uint32) ((v >> 8) & 0xff);
        const auto w00 = ((256 - sx) * (256 - sy)) >> 8, w10 = (sx * (256 - sy)) >> 8, w01 = ((256 - sx) * sy) >> 8;
        const auto w11 = 256 - w00 - w10 - w01;
        return mix (texel (x, y), texel (x + 1, y), texel (x, y + 1), texel (x + 1, y + 1), w00, w10, w01, w11);
    };

    // The columns of a row whose source positions u + c * stepU stay within [0, limit): a run,
    // since the position moves linearly. Found in double precision, then settled exactly.
    const auto insideRun = [] (std::int32_t u, std::int32_t stepU, std::int64_t limit, int count, int& first, int& end)
    {
        const auto inside = [&] (int c) { const auto p = (std::int64_t) u + (std::int64_t) c * stepU; return p >= 0 && p < limit; };

        if (stepU == 0)
        {
            first = 0;
            end = inside (0) ? count : 0;
            return;
        }

        // Where u + c * stepU crosses 0 and limit.
        auto lo = ((double) -u) / stepU, hi = ((double) limit - u) / stepU;
        if (lo > hi)
            std::swap (lo, hi);

        first = (int) juce::jlimit (0.0, (double) count, std::ceil (lo));
        end = (int) juce::jlimit ((double) first, (double) count, std::ceil (hi));

        while (first > 0 && inside (first - 1)) --first;
        while (first < end && ! inside (first)) ++first;
        while (end < count && inside (end)) ++end;
        while (end > first && ! inside (end - 1)) --end;
    };

    const auto columns = covered.getWidth();
    const auto limitU = ((std::int64_t) w - 1) << 16, limitV = ((std::int64_t) h - 1) << 16;

    for (int row = 0; row < covered.getHeight(); ++row)
    {
        auto* out = reinterpret_cast<juce::uint32*> (target.getLinePointer (row));

        // The centre of the row's first pixel, in picture coordinates with pixel centres at
        // whole numbers.
        const auto start = juce::Point<float> ((float) covered.getX() + 0.5f, (float) (covered.getY() + row) + 0.5f).transformedBy (toPicture)
                               - juce::Point<float> (0.5f, 0.5f);
        const auto u0 = (std::int32_t) std::lround (start.x * fixedOne);
        const auto v0 = (std::int32_t) std::lround (start.y * fixedOne);

        // The run of columns whose four source pixels all lie inside the picture.
        int firstU, endU, firstV, endV;
        insideRun (u0, stepX, limitU, columns, firstU, endU);
        insideRun (v0, stepY, limitV, columns, firstV, endV);
        const auto runFirst = juce::jmax (firstU, firstV);
        const auto runEnd = juce::jmax (runFirst, juce::jmin (endU, endV));

        auto u = u0, v = v0;
        int column = 0;

        for (; column < runFirst; ++column, u += stepX, v += stepY)
            out[column] = anywhere (u, v);

        for (; column < runEnd; ++column, u += stepX, v += stepY)
            out[column] = interior (u, v);

        for (; column < columns; ++column, u += stepX, v += stepY)
            out[column] = anywhere (u, v);

        // The part of the row that received any colour.
        int rowFirst = 0, rowLast = columns - 1;
        while (rowFirst < columns && out[rowFirst] == 0) ++rowFirst;
        while (rowLast >= rowFirst && out[rowLast] == 0) --rowLast;

        if (rowFirst <= rowLast)
        {
            firstRow = juce::jmin (firstRow, row);
            lastRow = row;
            firstColumn = juce::jmin (firstColumn, rowFirst);
            lastColumn = juce::jmax (lastColumn, rowLast);
        }
    }

    if (lastRow < 0)
        return;

    const juce::Rectangle<int> painted (firstColumn, firstRow, lastColumn + 1 - firstColumn, lastRow + 1 - firstRow);
    g.drawImageAt (buffer.getClippedImage (painted), covered.getX() + painted.getX(), covered.getY() + painted.getY());
}
}
