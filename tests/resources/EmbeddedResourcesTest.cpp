/*
 * Checks the pictures compiled into BinaryData against one table of expected names, sizes and
 * formats. The table's order matters, because the first test compares it index by index with the
 * generated lists. The second test follows each picture from name lookup to its bytes, compares
 * those with the source file on disk, reads the container header by hand and finally decodes the
 * image. The remaining tests cover lookups that must fail and the identity of the returned data.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <optional>

namespace
{
    enum class Format { pngRgb, pngRgba, jpegBaseline, jpegProgressive };

    struct Picture
    {
        const char* resourceName;
        const char* fileName;
        int width, height;
        Format format;
        // Neither JPEG format can carry alpha, so only RGBA PNGs are expected to decode with an
        // alpha channel.
        bool hasAlpha() const { return format == Format::pngRgba; }
    };

    // The nine embedded pictures, in the accessor's order.
    const std::vector<Picture> pictures {
        { "PellamorenBackdrop_png", "PellamorenBackdrop.png", 2172,  724, Format::pngRgb },
        { "PellamorenSprites_png",  "PellamorenSprites.png",  2172,  724, Format::pngRgba },
        { "CorlaOrvanta_jpg",       "CorlaOrvanta.jpg",        627,  494, Format::jpegBaseline },
        { "CorlaLed_png",           "CorlaLed.png",            384,  384, Format::pngRgba },
        { "CorlaKnob_png",          "CorlaKnob.png",           384,  384, Format::pngRgba },
        { "CorlaSolarFootage_png",  "CorlaSolarFootage.png",  1152, 1152, Format::pngRgba },
        { "CorlaSolarPale_png",     "CorlaSolarPale.png",     1152, 1152, Format::pngRgba },
        { "CorlaSunspots_jpg",      "CorlaSunspots.jpg",       768,  768, Format::jpegProgressive },
        { "CorlaPokerCard_png",     "CorlaPokerCard.png",     1060, 1484, Format::pngRgba },
    };

    // Plain char may be signed, in which case a byte such as 0xff would read as -1 and never equal
    // the marker values.
    const auto* bytes (const char* data) { return reinterpret_cast<const unsigned char*> (data); }

    // Reads the container of a picture: a PNG's IHDR (8-bit, colour type 2 RGB or 6 RGBA) or a
    // JPEG's start-of-frame marker (C0 baseline, C2 progressive) with three components.
    std::optional<Format> containerFormat (const char* data, int size)
    {
        const auto* b = bytes (data);
        static const unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

        // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum
        // 4), 33 in all, so the size test keeps every read below in range. The chunk type sits at
        // 12, after the signature and the length.
        if (size > 33 && std::memcmp (b, pngSignature, 8) == 0 && std::memcmp (b + 12, "IHDR", 4) == 0)
        {
            // IHDR data starts at 16 with width and height, 4 bytes each, which puts the bit depth
            // at 24.
            const int bitDepth = b[24], colourType = b[25];
            if (bitDepth != 8)
                return std::nullopt;
            if (colourType == 2) return Format::pngRgb;
            if (colourType == 6) return Format::pngRgba;
            return std::nullopt;
        }

        if (size > 4 && b[0] == 0xff && b[1] == 0xd8)
        {
            // Walks the segments after the two-byte start marker. The bound keeps b[i + 9], the
            // furthest byte read, inside the data.
            for (int i = 2; i + 9 < size;)
            {
                if (b[i] != 0xff)
                    return std::nullopt;
                const int marker = b[i + 1];
                const int length = (b[i + 2] << 8) | b[i + 3];
                if (marker == 0xc0 || marker == 0xc2)
                {
                    // In a frame header the component count follows marker (2), length (2),
                    // precision (1), height (2) and width (2), hence offset 9.
                    if (b[i + 9] != 3)
                        return std::nullopt;
                    return marker == 0xc0 ? Format::jpegBaseline : Format::jpegProgressive;
                }
                // The stored length includes its own two bytes but not the marker: a segment at 2
                // with length 16 puts the next one at 20.
                i += 2 + length;
            }
        }

        return std::nullopt;
    }

    // An alpha channel may exist yet be fully opaque, so this looks for one pixel below 255 and
    // stops there.
    bool anyPixelTransparent (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (data.getPixelColour (x, y).getAlpha() < 255)
                    return true;
        return false;
    }
}

TEST (EmbeddedResources, ListsNineNamesAndFileNamesInOrder)
{
    // Fatal on mismatch, because the loop indexes the generated arrays by the table's size.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) pictures.size());

    for (size_t i = 0; i < pictures.size(); ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], pictures[i].resourceName);
        EXPECT_STREQ (BinaryData::originalFilenames[i], pictures[i].fileName);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (pictures[i].resourceName), pictures[i].fileName);
    }
}

TEST (EmbeddedResources, EveryNameDecodesToItsSizeAndAlphaUse)
{
    for (const auto& p : pictures)
    {
        SCOPED_TRACE (p.resourceName);
        // Starts at an impossible size, so a lookup that leaves it unset cannot pass.
        int size = -1;
        const auto* data = BinaryData::getNamedResource (p.resourceName, size);
        ASSERT_NE (data, nullptr);

        // The accessor carries exactly the committed file.
        const juce::File source (juce::String (KALUSTRA_RESOURCES_SOURCE_DIR) + "/" + p.fileName);
        juce::MemoryBlock fileBytes;
        ASSERT_TRUE (source.loadFileAsData (fileBytes));
        // Must hold before memcmp, which reads size bytes from both blocks.
        ASSERT_EQ ((size_t) size, fileBytes.getSize());
        EXPECT_EQ (std::memcmp (data, fileBytes.getData(), (size_t) size), 0);

        const auto format = containerFormat (data, size);
        // Stops here when the header was not recognised, as the next line dereferences the
        // optional.
        ASSERT_TRUE (format.has_value());
        EXPECT_EQ ((int) *format, (int) p.format);

        const auto image = juce::ImageCache::getFromMemory (data, size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), p.width);
        EXPECT_EQ (image.getHeight(), p.height);
        EXPECT_EQ (image.hasAlphaChannel(), p.hasAlpha());

        if (p.hasAlpha())
            EXPECT_TRUE (anyPixelTransparent (image)) << "an RGBA picture should use its alpha";
    }
}

TEST (EmbeddedResources, UnknownEmptyAndNullNamesGiveNothing)
{
    // Near misses of a real name: the file name instead of the resource name, wrong case and a
    // trailing space, then empty and very short names.
    for (const char* name : { "CorlaKnob.png", "corlaknob_png", "CorlaKnob_png ", "", "A", "AB" })
    {
        // Non-zero, so the later check for 0 proves that the failed lookup reset it.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << '"' << name << '"';
        EXPECT_EQ (size, 0);
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);
    }

    int size = 123;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, KnobLookupReturnsTheKnobBytes)
{
    int size = 0;
    // Compares addresses, not contents: the lookup must hand out the embedded array itself.
    EXPECT_EQ (BinaryData::getNamedResource ("CorlaKnob_png", size), BinaryData::CorlaKnob_png);
    EXPECT_EQ (size, BinaryData::CorlaKnob_pngSize);
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("CorlaLed_png"), "CorlaLed.png");
}
