// Scaling the pictures to their drawn sizes: whole areas averaged when shrinking, linear
// interpolation when growing, in the picture's own format.
#include "editor/PictureScaling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    juce::Image checkerboard (juce::Image::PixelFormat format, int width, int height)
    {
        juce::Image image (format, width, height, true);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, ((x + y) & 1) != 0 ? juce::Colours::white : juce::Colours::black);
        return image;
    }
}

TEST (PictureScaling, FineDetailShrinksToItsAverageInsteadOfAliasing)
{
    // A one-pixel checkerboard the size of the card face, shrunk to the card's size at 1200 x 400:
    // every pixel covers about 6.8 x 6.9 squares and comes out mid grey. The framework's own
    // rescaling samples a few source pixels per target pixel and leaves black and white ones.
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        const auto board = checkerboard (format, 500, 700);
        const auto small = corlaPictures::scaled (board, 73, 102);
        ASSERT_EQ (small.getFormat(), format);
        ASSERT_EQ (small.getBounds(), juce::Rectangle<int> (0, 0, 73, 102));

        auto worst = 0;
        for (int y = 0; y < 102; ++y)
            for (int x = 0; x < 73; ++x)
            {
                const auto p = small.getPixelAt (x, y);
                worst = juce::jmax (worst, std::abs (p.getRed() - 128), std::abs (p.getGreen() - 128), std::abs (p.getBlue() - 128));
                EXPECT_EQ (p.getAlpha(), 255);
            }
        EXPECT_LE (worst, 4);

        auto frameworkWorst = 0;
        const auto framework = board.rescaled (73, 102, juce::Graphics::highResamplingQuality);
        for (int y = 0; y < 102; ++y)
            for (int x = 0; x < 73; ++x)
                frameworkWorst = juce::jmax (frameworkWorst, std::abs (framework.getPixelAt (x, y).getRed() - 128));
        EXPECT_GT (frameworkWorst, 60);
    }
}

TEST (PictureScaling, KeepsPlainAreasTheMeanAndPremultipliedColour)
{
    // Left half opaque orange, right half transparent: the plain parts stay exactly as they were,
    // the seam blends, no colour exceeds its alpha, and the mean of each channel is kept.
    juce::Image picture (juce::Image::ARGB, 192, 192, true);
    picture.clear ({ 0, 0, 96, 192 }, juce::Colour (0xffff8a28));

    const auto small = corlaPictures::scaled (picture, 21, 21);
    const juce::Image::BitmapData data (small, juce::Image::BitmapData::readOnly);

    EXPECT_EQ (small.getPixelAt (3, 10).getARGB(), 0xffff8a28u);
    EXPECT_EQ (small.getPixelAt (17, 10).getAlpha(), 0);

    double alphaSum = 0.0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
            EXPECT_LE (p->getRed(), p->getAlpha());
            EXPECT_LE (p->getGreen(), p->getAlpha());
            EXPECT_LE (p->getBlue(), p->getAlpha());
            alphaSum += p->getAlpha();
        }
    EXPECT_NEAR (alphaSum / (21.0 * 21.0), 127.5, 0.6);

    // The seam pixel (x 10 covers source columns 91.4 to 100.6) is half covered.
    EXPECT_NEAR (small.getPixelAt (10, 10).getAlpha(), 128, 2);
}

TEST (PictureScaling, GrowsByLinearInterpolationAndKeepsItsSizeExactly)
{
    // Two pixels, black and white, grown to eight: a ramp held flat at both ends.
    juce::Image pair (juce::Image::RGB, 2, 1, true);
    pair.setPixelAt (1, 0, juce::Colours::white);
    const auto grown = corlaPictures::scaled (pair, 8, 1);
    const int expected[] { 0, 0, 32, 96, 159, 223, 255, 255 };
    for (int x = 0; x < 8; ++x)
        EXPECT_NEAR (grown.getPixelAt (x, 0).getRed(), expected[x], 1) << x;

    // At its own size a picture comes back unchanged.
    const auto board = checkerboard (juce::Image::ARGB, 37, 23);
    const auto same = corlaPictures::scaled (board, 37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ (same.getPixelAt (x, y), board.getPixelAt (x, y));

    EXPECT_FALSE (corlaPictures::scaled (board, 0, 10).isValid());
    EXPECT_FALSE (corlaPictures::scaled ({}, 10, 10).isValid());
}
