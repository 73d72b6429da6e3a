#include "CoreGraphics/CGImage.h"

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

struct CGDataProvider {
    std::atomic<long> references{1};
    std::vector<unsigned char> owned;  // bytes we read or decoded ourselves
    const void* data = nullptr;
    size_t size = 0;
    void* info = nullptr;
    CGDataProviderReleaseDataCallback release = nullptr;
};

struct CGImage {
    std::atomic<long> references{1};
    size_t width = 0, height = 0, bitsPerComponent = 0, bitsPerPixel = 0, bytesPerRow = 0;
    CGBitmapInfo bitmapInfo = 0;
    CGDataProviderRef provider = nullptr;
};

namespace {

// Larger pictures are refused rather than risking a giant allocation from a
// header that lies.
const size_t kMaxDecodedPixels = size_t(1) << 26;

CGDataProviderRef ProviderOwning(std::vector<unsigned char>&& bytes) {
    auto* provider = new CGDataProvider;
    provider->owned = std::move(bytes);
    provider->data = provider->owned.data();
    provider->size = provider->owned.size();
    return provider;
}

CGImageRef ImageOverOwnedPixels(size_t width, size_t height, std::vector<unsigned char>&& pixels,
                                CGBitmapInfo info) {
    CGDataProviderRef provider = ProviderOwning(std::move(pixels));
    CGImageRef image = CGImageCreate(width, height, 8, 32, width * 4, nullptr, info, provider, nullptr,
                                     false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    return image;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

}  // namespace

extern "C" {

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback release) {
    auto* provider = new CGDataProvider;
    provider->info = info;
    provider->data = data;
    provider->size = data ? size : 0;
    provider->release = release;
    return provider;
}

CGDataProviderRef CGDataProviderCreateWithFilename(const char* path) {
    if (!path) return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return nullptr;
    return ProviderOwning(std::move(bytes));
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider) {
    if (provider) provider->references.fetch_add(1, std::memory_order_relaxed);
    return provider;
}

void CGDataProviderRelease(CGDataProviderRef provider) {
    if (!provider || provider->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (provider->release) provider->release(provider->info, provider->data, provider->size);
    delete provider;
}

const void* CGDataProviderGetBytePtr(CGDataProviderRef provider) { return provider ? provider->data : nullptr; }
size_t CGDataProviderGetSize(CGDataProviderRef provider) { return provider ? provider->size : 0; }

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                         size_t bytesPerRow, void*, CGBitmapInfo bitmapInfo, CGDataProviderRef provider,
                         const CGFloat*, bool, CGColorRenderingIntent) {
    if (!provider || width == 0 || height == 0 || bitsPerComponent != 8) return nullptr;
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
    if (bytesPerRow < width * (bitsPerPixel / 8)) return nullptr;
    if (height > provider->size / bytesPerRow) return nullptr;  // bytes too few
    auto* image = new CGImage;
    image->width = width;
    image->height = height;
    image->bitsPerComponent = bitsPerComponent;
    image->bitsPerPixel = bitsPerPixel;
    image->bytesPerRow = bytesPerRow;
    image->bitmapInfo = bitmapInfo;
    image->provider = CGDataProviderRetain(provider);
    return image;
}

CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat*, bool,
                                            CGColorRenderingIntent) {
    if (!source || !source->data) return nullptr;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, source->data, source->size)) return nullptr;
    if (png.width == 0 || png.height == 0 || size_t(png.width) * png.height > kMaxDecodedPixels) {
        png_image_free(&png);
        return nullptr;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return nullptr;
    }
    return ImageOverOwnedPixels(png.width, png.height, std::move(pixels), kCGImageAlphaLast);
}

CGImageRef CGImageCreateWithJPEGDataProvider(CGDataProviderRef source, const CGFloat*, bool,
                                             CGColorRenderingIntent) {
    if (!source || !source->data || source->size == 0) return nullptr;
    jpeg_decompress_struct jpeg;
    JpegError error;
    jpeg.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegQuiet;
    // Plain storage only between setjmp and longjmp: no destructor is skipped.
    unsigned char* volatile pixels = nullptr;
    volatile size_t width = 0, height = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&jpeg);
        std::free(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, static_cast<const unsigned char*>(source->data), source->size);
    jpeg_read_header(&jpeg, TRUE);
    jpeg.out_color_space = JCS_EXT_RGBX;
    jpeg_start_decompress(&jpeg);
    width = jpeg.output_width;
    height = jpeg.output_height;
    if (width == 0 || height == 0 || width * height > kMaxDecodedPixels) {
        jpeg_destroy_decompress(&jpeg);
        return nullptr;
    }
    pixels = static_cast<unsigned char*>(std::malloc(width * height * 4));
    if (!pixels) {
        jpeg_destroy_decompress(&jpeg);
        return nullptr;
    }
    while (jpeg.output_scanline < jpeg.output_height) {
        JSAMPROW row = pixels + size_t(jpeg.output_scanline) * width * 4;
        jpeg_read_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_decompress(&jpeg);
    jpeg_destroy_decompress(&jpeg);
    std::vector<unsigned char> bytes(pixels, pixels + width * height * 4);
    std::free(pixels);
    return ImageOverOwnedPixels(width, height, std::move(bytes), kCGImageAlphaNoneSkipLast);
}

CGImageRef CGImageRetain(CGImageRef image) {
    if (image) image->references.fetch_add(1, std::memory_order_relaxed);
    return image;
}

void CGImageRelease(CGImageRef image) {
    if (!image || image->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    CGDataProviderRelease(image->provider);
    delete image;
}

size_t CGImageGetWidth(CGImageRef image) { return image ? image->width : 0; }
size_t CGImageGetHeight(CGImageRef image) { return image ? image->height : 0; }
size_t CGImageGetBitsPerComponent(CGImageRef image) { return image ? image->bitsPerComponent : 0; }
size_t CGImageGetBitsPerPixel(CGImageRef image) { return image ? image->bitsPerPixel : 0; }
size_t CGImageGetBytesPerRow(CGImageRef image) { return image ? image->bytesPerRow : 0; }
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image) { return image ? image->bitmapInfo : 0; }
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image) {
    return image ? CGImageAlphaInfo(image->bitmapInfo & kCGBitmapAlphaInfoMask) : CGImageAlphaInfo(kCGImageAlphaNone);
}
CGDataProviderRef CGImageGetDataProvider(CGImageRef image) { return image ? image->provider : nullptr; }

}  // extern "C"
