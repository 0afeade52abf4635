#include "PictureScaling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corlaPictures
{
namespace
{
    /** The source pixels that make up one target pixel along an axis, and their weights. */
    struct Taps
    {
        int first = 0;
        std::vector<float> weights;
    };

    /** Taps of every target pixel along an axis of sourceSize pixels scaled to targetSize. */
    std::vector<Taps> tapsFor (int sourceSize, int targetSize)
    {
        std::vector<Taps> taps ((size_t) targetSize);
        const auto step = (double) sourceSize / (double) targetSize;   // source pixels per target pixel

        for (int i = 0; i < targetSize; ++i)
        {
            auto& t = taps[(size_t) i];

            if (targetSize <= sourceSize)
            {
                // Shrinking: the target pixel covers [i, i + 1) * step of the source; each source
                // pixel weighs by the part of it that lies inside.
                const auto from = (double) i * step;
                const auto to = juce::jmin ((double) sourceSize, (double) (i + 1) * step);
                t.first = (int) std::floor (from);
                const auto last = juce::jmin (sourceSize - 1, (int) std::ceil (to) - 1);

                for (int j = t.first; j <= last; ++j)
                {
                    const auto covered = juce::jmin (to, (double) (j + 1)) - juce::jmax (from, (double) j);
                    t.weights.push_back ((float) (covered / step));
                }
            }
            else
            {
                // Growing: linear interpolation between the two source pixels whose centres lie
                // around the target pixel's centre, held at the picture's edges.
                const auto centre = ((double) i + 0.5) * step - 0.5;
                const auto left = (int) std::floor (centre);
                const auto fraction = (float) (centre - (double) left);
                const auto a = juce::jlimit (0, sourceSize - 1, left);
                const auto b = juce::jlimit (0, sourceSize - 1, left + 1);
                t.first = a;

                if (a == b)
                    t.weights = { 1.0f };
                else
                    t.weights = { 1.0f - fraction, fraction };
            }
        }

        return taps;
    }
}

juce::Image scaled (const juce::Image& picture, int width, int height)
{
    if (! picture.isValid() || width < 1 || height < 1)
        return {};

    const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
    juce::Image result (picture.getFormat(), width, height, false);
    const juce::Image::BitmapData target (result, juce::Image::BitmapData::writeOnly);

    // Every format keeps its channels as bytes of the same meaning in source and target (colour
    // premultiplied by alpha where there is alpha), so averaging each byte on its own is exact.
    const auto channels = source.pixelStride;
    const auto across = tapsFor (source.width, width);
    const auto down = tapsFor (source.height, height);

    // Source rows resampled across, kept while the target rows still need them.
    std::vector<float> row ((size_t) (width * channels));
    std::vector<float> sum ((size_t) (width * channels));
    std::vector<std::vector<float>> acrossRows;
    std::vector<int> acrossRowIndex;

    const auto resampledRow = [&] (int y) -> const std::vector<float>&
    {
        for (size_t k = 0; k < acrossRowIndex.size(); ++k)
            if (acrossRowIndex[k] == y)
                return acrossRows[k];

        const auto* line = source.getLinePointer (y);
        std::fill (row.begin(), row.end(), 0.0f);

        for (int x = 0; x < width; ++x)
        {
            const auto& t = across[(size_t) x];
            auto* out = row.data() + x * channels;

            for (size_t k = 0; k < t.weights.size(); ++k)
            {
                const auto* pixel = line + ((size_t) t.first + k) * (size_t) channels;
                for (int c = 0; c < channels; ++c)
                    out[c] += t.weights[k] * (float) pixel[c];
            }
        }

        // Rows are asked for in rising order, so the oldest kept row is the first to go.
        if (acrossRows.size() < 4)
        {
            acrossRows.push_back (row);
            acrossRowIndex.push_back (y);
            return acrossRows.back();
        }

        const auto oldest = (size_t) std::distance (acrossRowIndex.begin(), std::min_element (acrossRowIndex.begin(), acrossRowIndex.end()));
        acrossRows[oldest] = row;
        acrossRowIndex[oldest] = y;
        return acrossRows[oldest];
    };

    for (int y = 0; y < height; ++y)
    {
        const auto& t = down[(size_t) y];
        std::fill (sum.begin(), sum.end(), 0.0f);

        for (size_t k = 0; k < t.weights.size(); ++k)
        {
            const auto& r = resampledRow (t.first + (int) k);
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += t.weights[k] * r[i];
        }

        auto* line = target.getLinePointer (y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                line[x * target.pixelStride + c] = (juce::uint8) juce::jlimit (0, 255, (int) (sum[(size_t) (x * channels + c)] + 0.5f));
    }

    return result;
}
}
