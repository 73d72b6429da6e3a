#include "Graphics/CImage.h"

#include <cstring>
#include <new>

#include "CoreGraphics/CGImage.h"

namespace {

const OSStatus kInvalidPixelDepth = -157;
const OSStatus kMemFull = -108;
const OSStatus kUndecodable = -1;

bool FormatForDepth(unsigned bitsPerPixel, unsigned& bytes, IBPixelFormat& format) {
    switch (bitsPerPixel) {
        case 8: bytes = 1; format = kIBPixelFormatAlpha8; return true;
        case 16: bytes = 2; format = kIBPixelFormatARGB1555; return true;
        case 24: bytes = 3; format = kIBPixelFormatRGB888; return true;
        case 32: bytes = 4; format = kIBPixelFormatARGB8888; return true;
        case 64: bytes = 8; format = kIBPixelFormatABGR16; return true;
        case 128: bytes = 16; format = kIBPixelFormatABGR32; return true;
        default: return false;
    }
}

}  // namespace

CImage::CImage(unsigned width, unsigned height, unsigned bitsPerPixel, unsigned layers) {
    InitMembers();
    if (width != 0 && height != 0)
        CreateEmpty(width, height, bitsPerPixel, layers);
    else
        SetLayerCount(layers);
}

CImage::~CImage() { DisposeLayers(); }

void CImage::InitMembers() {
    mLayerCount = 0;
    mCurrentLayer = 0;
    mNaturalWidth = mNaturalHeight = 0;
    mWidth = mHeight = 0;
    mBitsPerPixel = 0;
    mDataLength = 0;
    mFormat = 0;
    mRowBytes = 0;
}

void CImage::SetLayerCount(unsigned count) {
    DisposeLayers();
    mLayers.assign(count, {});
    mLayerCount = count;
    mCurrentLayer = count ? count - 1 : 0;
}

void CImage::SetCurrentLayerIndex(unsigned index) {
    if (index < mLayerCount) mCurrentLayer = index;
}

void CImage::DisposeLayers() {
    for (unsigned i = 0; i < mLayerCount; ++i) {
        mCurrentLayer = i;
        DisposePixels();
    }
    mLayers.clear();
    mLayerCount = 0;
    mCurrentLayer = 0;
}

void CImage::Dispose() {
    DisposeLayers();
    InitMembers();
}

void CImage::DisposePixels() {
    if (mCurrentLayer < mLayers.size()) std::vector<std::uint8_t>().swap(mLayers[mCurrentLayer]);
}

void CImage::UpdateFromImageBuffer() { mDataLength = mHeight * mRowBytes; }

OSStatus CImage::AllocatePixels(unsigned width, unsigned height, unsigned bitsPerPixel, unsigned rowBytes,
                                const void* source) {
    DisposePixels();
    unsigned bytes = 0;
    IBPixelFormat format = 0;
    if (!FormatForDepth(bitsPerPixel, bytes, format)) return kInvalidPixelDepth;
    if (rowBytes == 0) rowBytes = width * bytes;
    std::size_t length = std::size_t(height) * rowBytes;
    try {
        // 16- and 32-bit images start fully transparent.
        mLayers[mCurrentLayer].assign(length, 0);
    } catch (const std::bad_alloc&) {
        return kMemFull;
    }
    if (source) std::memcpy(mLayers[mCurrentLayer].data(), source, length);
    mWidth = width;
    mHeight = height;
    mBitsPerPixel = bitsPerPixel;
    mRowBytes = rowBytes;
    mFormat = format;
    mDataLength = static_cast<unsigned>(length);
    return 0;
}

OSStatus CImage::CreateEmpty(unsigned width, unsigned height, unsigned bitsPerPixel, unsigned layers) {
    Dispose();
    SetLayerCount(layers);
    for (unsigned i = 0; i < layers; ++i) {
        mCurrentLayer = i;
        OSStatus status = AllocatePixels(width, height, bitsPerPixel, 0, nullptr);
        if (status != 0) {
            Dispose();
            return status;
        }
        UpdateFromImageBuffer();
    }
    return 0;
}

OSStatus CImage::CreateFromCGImageRef(CGImageRef image) {
    if (!image) return kUndecodable;
    const unsigned width = static_cast<unsigned>(CGImageGetWidth(image));
    const unsigned height = static_cast<unsigned>(CGImageGetHeight(image));
    const std::size_t sourceRowBytes = CGImageGetBytesPerRow(image);
    const CGBitmapInfo info = CGImageGetBitmapInfo(image);
    const CGImageAlphaInfo alpha = info & kCGBitmapAlphaInfoMask;
    const bool little = (info & kCGBitmapByteOrderMask) == kCGBitmapByteOrder32Little;
    CGDataProviderRef provider = CGImageGetDataProvider(image);
    const auto* source = static_cast<const std::uint8_t*>(CGDataProviderGetBytePtr(provider));
    // 8 bits per component, 32 bits per pixel is what the conversions know.
    if (!source || CGImageGetBitsPerPixel(image) != 32 || CGImageGetBitsPerComponent(image) != 8 ||
        CGDataProviderGetSize(provider) < std::size_t(height) * sourceRowBytes)
        return kUndecodable;

    const bool straight = alpha == kCGImageAlphaLast || alpha == kCGImageAlphaFirst;
    Dispose();
    SetLayerCount(1);
    // Straight alpha keeps the source's row bytes; the drawn path gets packed rows.
    OSStatus status = AllocatePixels(width, height, 32, straight ? unsigned(sourceRowBytes) : 0, nullptr);
    if (status != 0) {
        Dispose();
        return status;
    }
    mNaturalWidth = width;
    mNaturalHeight = height;

    std::uint8_t* target = GetPixels();
    for (unsigned y = 0; y < height; ++y) {
        const std::uint8_t* in = source + y * sourceRowBytes;
        std::uint8_t* out = target + std::size_t(y) * mRowBytes;
        for (unsigned x = 0; x < width; ++x, in += 4, out += 4) {
            // The pixel's bytes in memory order, read as R, G, B, A.
            std::uint8_t p[4] = {in[0], in[1], in[2], in[3]};
            if (little) std::swap(p[0], p[3]), std::swap(p[1], p[2]);  // 32-bit words were little-endian
            std::uint8_t r, g, b, a;
            bool alphaFirst = alpha == kCGImageAlphaFirst || alpha == kCGImageAlphaPremultipliedFirst ||
                              alpha == kCGImageAlphaNoneSkipFirst;
            if (alphaFirst) {
                a = p[0], r = p[1], g = p[2], b = p[3];
            } else {
                r = p[0], g = p[1], b = p[2], a = p[3];
            }
            if (alpha == kCGImageAlphaNone || alpha == kCGImageAlphaNoneSkipLast ||
                alpha == kCGImageAlphaNoneSkipFirst)
                a = 255;
            out[0] = b, out[1] = g, out[2] = r, out[3] = a;
        }
    }
    UpdateFromImageBuffer();
    return 0;
}

OSStatus CImage::CreateFromData(const void* bytes, std::size_t length) {
    if (!bytes || length == 0) return kUndecodable;
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes, length, nullptr);
    CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
    if (!image) image = CGImageCreateWithJPEGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    if (!image) return kUndecodable;
    OSStatus status = CreateFromCGImageRef(image);
    CGImageRelease(image);
    return status;
}

std::uint8_t* CImage::GetPixels() {
    if (mCurrentLayer >= mLayers.size() || mLayers[mCurrentLayer].empty()) return nullptr;
    return mLayers[mCurrentLayer].data();
}

const std::uint8_t* CImage::GetPixels() const {
    if (mCurrentLayer >= mLayers.size() || mLayers[mCurrentLayer].empty()) return nullptr;
    return mLayers[mCurrentLayer].data();
}
