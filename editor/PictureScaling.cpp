#include "PictureScaling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corlaPictures
{
namespace
{
    /** The source pixels that make up each target pixel along an axis, and their weights: target
        pixel i reads `count[i]` source pixels from `first[i]`, weighted by `weights` from
        `offset[i]`. */
    struct Taps
    {
        std::vector<int> first, count, offset;
        std::vector<float> weights;
    };

    /** Taps of every target pixel along an axis of sourceSize pixels scaled to targetSize. */
    Taps tapsFor (int sourceSize, int targetSize)
    {
        Taps taps;
        taps.first.resize ((size_t) targetSize);
        taps.count.resize ((size_t) targetSize);
        taps.offset.resize ((size_t) targetSize);
        const auto step = (double) sourceSize / (double) targetSize;   // source pixels per target pixel

        for (int i = 0; i < targetSize; ++i)
        {
            taps.offset[(size_t) i] = (int) taps.weights.size();

            if (targetSize <= sourceSize)
            {
                // Shrinking: the target pixel covers [i, i + 1) * step of the source; each source
                // pixel weighs by the part of it that lies inside.
                const auto from = (double) i * step;
                const auto to = juce::jmin ((double) sourceSize, (double) (i + 1) * step);
                const auto first = (int) std::floor (from);
                const auto last = juce::jmin (sourceSize - 1, (int) std::ceil (to) - 1);
                taps.first[(size_t) i] = first;

                for (int j = first; j <= last; ++j)
                {
                    const auto covered = juce::jmin (to, (double) (j + 1)) - juce::jmax (from, (double) j);
                    taps.weights.push_back ((float) (covered / step));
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
                taps.first[(size_t) i] = a;

                if (a == b)
                {
                    taps.weights.push_back (1.0f);
                }
                else
                {
                    taps.weights.push_back (1.0f - fraction);
                    taps.weights.push_back (fraction);
                }
            }

            taps.count[(size_t) i] = (int) taps.weights.size() - taps.offset[(size_t) i];
        }

        return taps;
    }

    /** One source row resampled across, for pixels of `Channels` bytes. */
    template <size_t Channels>
    void resampleRow (const juce::uint8* line, const Taps& across, float* out)
    {
        const auto width = (int) across.first.size();

        for (int x = 0; x < width; ++x)
        {
            float sum[Channels] {};
            const auto* pixel = line + (size_t) across.first[(size_t) x] * Channels;
            const auto* weight = across.weights.data() + across.offset[(size_t) x];

            for (int k = 0; k < across.count[(size_t) x]; ++k, pixel += Channels)
                for (size_t c = 0; c < Channels; ++c)
                    sum[c] += weight[k] * (float) pixel[c];

            for (size_t c = 0; c < Channels; ++c)
                out[(size_t) x * Channels + c] = sum[c];
        }
    }

    void resampleRow (int channels, const juce::uint8* line, const Taps& across, float* out)
    {
        switch (channels)
        {
            case 4:  resampleRow<4> (line, across, out); break;
            case 3:  resampleRow<3> (line, across, out); break;
            default: resampleRow<1> (line, across, out); break;
        }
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
    const auto rowLength = (size_t) (width * channels);

    // Source rows resampled across, kept in a ring while the target rows still need them (the
    // rows a target row reads follow those of the row before).
    const auto ringSize = (size_t) (*std::max_element (down.count.begin(), down.count.end()) + 1);
    std::vector<float> ring (ringSize * rowLength);
    std::vector<int> ringRow (ringSize, -1);
    std::vector<float> sum (rowLength);

    for (int y = 0; y < height; ++y)
    {
        std::fill (sum.begin(), sum.end(), 0.0f);
        const auto* weight = down.weights.data() + down.offset[(size_t) y];

        for (int k = 0; k < down.count[(size_t) y]; ++k)
        {
            const auto sourceRow = down.first[(size_t) y] + k;
            const auto slot = (size_t) sourceRow % ringSize;
            auto* row = ring.data() + slot * rowLength;

            if (ringRow[slot] != sourceRow)
            {
                resampleRow (channels, source.getLinePointer (sourceRow), across, row);
                ringRow[slot] = sourceRow;
            }

            for (size_t i = 0; i < rowLength; ++i)
                sum[i] += weight[k] * row[i];
        }

        auto* line = target.getLinePointer (y);
        if (target.pixelStride == channels)
            for (size_t i = 0; i < rowLength; ++i)
                line[i] = (juce::uint8) juce::jlimit (0, 255, (int) (sum[i] + 0.5f));
        else
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                    line[x * target.pixelStride + c] = (juce::uint8) juce::jlimit (0, 255, (int) (sum[(size_t) (x * channels + c)] + 0.5f));
    }

    return result;
}
}
