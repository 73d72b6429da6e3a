#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CoreGraphics/CGImage.h"
#include "Graphics/CImage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 2 x 1 Core Graphics image over the given eight bytes.
Bytes Convert(Bytes source, CGBitmapInfo info) {
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, source.data(), source.size(), nullptr);
    CGImageRef image = CGImageCreate(2, 1, 8, 32, 8, nullptr, info, provider, nullptr, false, 0);
    CGDataProviderRelease(provider);
    CImage converted(0, 0, 32, 1);
    EXPECT_EQ(converted.CreateFromCGImageRef(image), 0);
    CGImageRelease(image);
    EXPECT_EQ(converted.GetImageFormat(), kIBPixelFormatARGB8888);
    EXPECT_EQ(converted.GetNaturalWidth(), 2u);
    const std::uint8_t* px = converted.GetPixels();
    return px ? Bytes(px, px + 8) : Bytes();
}

}  // namespace

TEST(CImage, EmptyImagesAndLayers) {
    CImage image(4, 4, 32, 1);
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetRowBytes(), 16u);
    EXPECT_EQ(image.GetDataLength(), 64u);
    ASSERT_NE(image.GetPixels(), nullptr);
    EXPECT_EQ(Bytes(image.GetPixels(), image.GetPixels() + 64), Bytes(64, 0));

    CImage layered(0, 10, 32, 2);
    EXPECT_EQ(layered.GetLayerCount(), 2u);
    EXPECT_FALSE(layered.IsValid());
    EXPECT_EQ(layered.GetPixels(), nullptr);

    CImage picture(0, 0, 32, 1);  // as the account picture starts
    EXPECT_EQ(picture.GetLayerCount(), 1u);

    EXPECT_EQ(image.CreateEmpty(3, 3, 12, 1), -157);
    EXPECT_EQ(image.GetLayerCount(), 0u);
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.CreateEmpty(3, 2, 24, 3), 0);
    EXPECT_EQ(image.GetLayerCount(), 3u);
    EXPECT_EQ(image.GetCurrentLayerIndex(), 2u);
    EXPECT_EQ(image.GetImageFormat(), kIBPixelFormatRGB888);
    EXPECT_EQ(image.GetRowBytes(), 9u);
}

TEST(CImage, CoreGraphicsPixelsBecomeBGRA) {
    // Straight alpha stays straight, whatever the order of the source.
    EXPECT_EQ(Convert({10, 20, 30, 40, 1, 2, 3, 4}, kCGImageAlphaLast), (Bytes{30, 20, 10, 40, 3, 2, 1, 4}));
    EXPECT_EQ(Convert({40, 10, 20, 30, 4, 1, 2, 3}, kCGImageAlphaFirst), (Bytes{30, 20, 10, 40, 3, 2, 1, 4}));
    EXPECT_EQ(Convert({40, 30, 20, 10, 4, 3, 2, 1}, kCGImageAlphaLast | kCGBitmapByteOrder32Little),
              (Bytes{30, 20, 10, 40, 3, 2, 1, 4}));
    EXPECT_EQ(Convert({30, 20, 10, 40, 3, 2, 1, 4}, kCGImageAlphaFirst | kCGBitmapByteOrder32Little),
              (Bytes{30, 20, 10, 40, 3, 2, 1, 4}));
    // No alpha: opaque.
    EXPECT_EQ(Convert({10, 20, 30, 0, 1, 2, 3, 9}, kCGImageAlphaNoneSkipLast), (Bytes{30, 20, 10, 255, 3, 2, 1, 255}));
    EXPECT_EQ(Convert({30, 20, 10, 0, 3, 2, 1, 9}, kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little),
              (Bytes{30, 20, 10, 255, 3, 2, 1, 255}));
    // Premultiplied stays premultiplied.
    EXPECT_EQ(Convert({5, 10, 15, 20, 0, 0, 0, 0}, kCGImageAlphaPremultipliedLast), (Bytes{15, 10, 5, 20, 0, 0, 0, 0}));
}

TEST(CImage, BadSourcesLeaveAnError) {
    CImage image(2, 2, 32, 1);
    EXPECT_EQ(image.CreateFromCGImageRef(nullptr), -1);
    const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 0};
    EXPECT_EQ(image.CreateFromData(junk, sizeof junk), -1);
    EXPECT_EQ(image.CreateFromData(nullptr, 10), -1);
    // The failures left the image as it was.
    EXPECT_EQ(image.GetWidth(), 2u);
    EXPECT_EQ(image.GetRowBytes(), 8u);
    EXPECT_NE(image.GetPixels(), nullptr);
}
