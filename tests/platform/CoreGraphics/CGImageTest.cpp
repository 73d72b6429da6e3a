#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "CoreGraphics/CGImage.h"

namespace {

// PNG bytes written by Python's zlib from the given RGBA rows.
std::vector<unsigned char> PythonPNG(const char* rowsLiteral, int width, int height) {
    std::string command = std::string("python3 -c \"import zlib,struct,sys\n"
        "w,h=") + std::to_string(width) + "," + std::to_string(height) + "\n"
        "rows=" + rowsLiteral + "\n"
        "raw=b''.join(b'\\x00'+bytes(r) for r in rows)\n"
        "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
        "sys.stdout.buffer.write(b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',w,h,8,6,0,0,0))"
        "+chunk(b'IDAT',zlib.compress(raw))+chunk(b'IEND',b''))\"";
    std::vector<unsigned char> bytes;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return bytes;
    unsigned char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    pclose(pipe);
    return bytes;
}

// A solid-colour JPEG written by libjpeg's encoder.
std::vector<unsigned char> LibjpegJPEG(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    jpeg_compress_struct jpeg;
    jpeg_error_mgr error;
    jpeg.err = jpeg_std_error(&error);
    jpeg_create_compress(&jpeg);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &out, &size);
    jpeg.image_width = width;
    jpeg.image_height = height;
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 95, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<unsigned char> row(width * 3);
    for (int x = 0; x < width; ++x) row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&jpeg, &p, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    std::vector<unsigned char> bytes(out, out + size);
    std::free(out);
    return bytes;
}

CGImageRef Decode(const std::vector<unsigned char>& bytes, bool png) {
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
    CGImageRef image = png ? CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault)
                           : CGImageCreateWithJPEGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    return image;
}

}  // namespace

TEST(CGImage, DecodesPNGAsStraightRGBA) {
    auto png = PythonPNG("[[255,0,0,255, 0,255,0,128, 0,0,255,0], [1,2,3,4, 5,6,7,8, 9,10,11,12]]", 3, 2);
    ASSERT_FALSE(png.empty());
    CGImageRef image = Decode(png, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), 3u);
    EXPECT_EQ(CGImageGetHeight(image), 2u);
    EXPECT_EQ(CGImageGetBitsPerPixel(image), 32u);
    EXPECT_EQ(CGImageGetBytesPerRow(image), 12u);
    EXPECT_EQ(CGImageGetAlphaInfo(image), kCGImageAlphaLast);
    const auto* px = static_cast<const unsigned char*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(image)));
    const std::vector<unsigned char> expected = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                                 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(std::vector<unsigned char>(px, px + 24), expected);
    CGImageRelease(image);
    // The PNG decoder does not take JPEG data and the other way round.
    EXPECT_EQ(Decode(png, false), nullptr);
}

TEST(CGImage, DecodesJPEGAsOpaqueRGBX) {
    auto jpeg = LibjpegJPEG(16, 8, 200, 100, 50);
    CGImageRef image = Decode(jpeg, false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), 16u);
    EXPECT_EQ(CGImageGetHeight(image), 8u);
    EXPECT_EQ(CGImageGetAlphaInfo(image), kCGImageAlphaNoneSkipLast);
    const auto* px = static_cast<const unsigned char*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(image)));
    for (int i = 0; i < 16 * 8; ++i) {
        EXPECT_NEAR(px[i * 4], 200, 3);
        EXPECT_NEAR(px[i * 4 + 1], 100, 3);
        EXPECT_NEAR(px[i * 4 + 2], 50, 3);
    }
    CGImageRelease(image);
    EXPECT_EQ(Decode(jpeg, true), nullptr);
}

TEST(CGImage, BadDataGivesNoImage) {
    const std::vector<std::vector<unsigned char>> inputs = {
        {}, {0x89, 'P', 'N', 'G'}, {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, std::vector<unsigned char>(64, 0xAB),
    };
    for (const auto& bytes : inputs) {
        EXPECT_EQ(Decode(bytes, true), nullptr);
        EXPECT_EQ(Decode(bytes, false), nullptr);
    }
    auto png = PythonPNG("[[1,2,3,4]]", 1, 1);
    png.resize(png.size() - 20);  // cut inside IDAT
    EXPECT_EQ(Decode(png, true), nullptr);
    auto jpeg = LibjpegJPEG(8, 8, 1, 2, 3);
    jpeg.resize(jpeg.size() / 2);  // libjpeg pads a cut stream: an image or nothing, never a crash
    if (CGImageRef image = Decode(jpeg, false)) CGImageRelease(image);
}

TEST(CGImage, CreateRefusesBytesThatDoNotFit) {
    std::vector<unsigned char> bytes(4 * 4 * 4);
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
    CGImageRef fits = CGImageCreate(4, 4, 8, 32, 16, nullptr, kCGImageAlphaLast, provider, nullptr, false, 0);
    EXPECT_NE(fits, nullptr);
    EXPECT_EQ(CGImageCreate(4, 5, 8, 32, 16, nullptr, kCGImageAlphaLast, provider, nullptr, false, 0), nullptr);
    EXPECT_EQ(CGImageCreate(4, 4, 8, 32, 12, nullptr, kCGImageAlphaLast, provider, nullptr, false, 0), nullptr);
    EXPECT_EQ(CGImageCreate(4, 4, 16, 64, 32, nullptr, kCGImageAlphaLast, provider, nullptr, false, 0), nullptr);
    CGDataProviderRelease(provider);  // the image keeps the provider
    EXPECT_EQ(CGDataProviderGetSize(CGImageGetDataProvider(fits)), bytes.size());
    CGImageRelease(fits);
}
