#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AppKit/NSImage.h"

namespace {

CGImageRef MakeImage(size_t width, size_t height) {
    const size_t size = width * height * 4;
    auto* pixels = static_cast<unsigned char*>(std::calloc(size, 1));
    CGDataProviderRef provider = CGDataProviderCreateWithData(
        nullptr, pixels, size, [](void*, const void* data, size_t) { std::free(const_cast<void*>(data)); });
    CGImageRef image = CGImageCreate(width, height, 8, 32, width * 4, nullptr, kCGImageAlphaPremultipliedLast,
                                     provider, nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    return image;
}

}  // namespace

TEST(NSImage, BestRepresentationIsTheLargestAndStaysWithTheImage) {
    CGImageRef small = MakeImage(16, 16);
    CGImageRef large = MakeImage(64, 32);
    NSImage* image = NSImage::CreateWithCGImage(small);
    ASSERT_NE(image, nullptr);
    image->AddRepresentation(large);
    CGImageRelease(small);
    CGImageRelease(large);  // the image holds both now
    EXPECT_EQ(image->GetRepresentationCount(), 2u);
    CGImageRef best = image->CGImageForProposedRect(nullptr, nullptr, nullptr);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(CGImageGetWidth(best), 64u);
    EXPECT_EQ(CGImageGetHeight(best), 32u);
    image->Release();

    EXPECT_EQ(NSImage::CreateWithCGImage(nullptr), nullptr);
}

TEST(NSImage, ReadsPngWrittenByPython) {
    const std::string path = ::testing::TempDir() + "/nsimage_test.png";
    // A 3x2 RGBA PNG made with nothing but zlib, so the decoder meets a file
    // it did not write itself.
    const std::string script =
        "import struct, zlib, sys\n"
        "w, h = 3, 2\n"
        "raw = b''.join(b'\\x00' + bytes([255, 0, 0, 255]) * w for _ in range(h))\n"
        "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
        "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))"
        " + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')\n"
        "open(sys.argv[1], 'wb').write(png)\n";
    const std::string scriptPath = ::testing::TempDir() + "/nsimage_png.py";
    FILE* f = std::fopen(scriptPath.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    ASSERT_EQ(std::system(("python3 " + scriptPath + " " + path).c_str()), 0);

    NSImage* image = NSImage::CreateWithContentsOfFile(path.c_str());
    ASSERT_NE(image, nullptr);
    CGImageRef best = image->CGImageForProposedRect(nullptr, nullptr, nullptr);
    EXPECT_EQ(CGImageGetWidth(best), 3u);
    EXPECT_EQ(CGImageGetHeight(best), 2u);
    image->Release();

    EXPECT_EQ(NSImage::CreateWithContentsOfFile(scriptPath.c_str()), nullptr) << "not an image";
    EXPECT_EQ(NSImage::CreateWithContentsOfFile("/nonexistent/file.png"), nullptr);
}
