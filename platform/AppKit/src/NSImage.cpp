#include "AppKit/NSImage.h"

#include <cstring>

NSImage* NSImage::CreateWithCGImage(CGImageRef image) {
    if (!image) return nullptr;
    NSImage* result = new NSImage();
    result->AddRepresentation(image);
    return result;
}

NSImage* NSImage::CreateWithContentsOfFile(const char* path) {
    if (!path) return nullptr;
    CGDataProviderRef provider = CGDataProviderCreateWithFilename(path);
    if (!provider) return nullptr;
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::size_t size = CGDataProviderGetSize(provider);
    const void* bytes = CGDataProviderGetBytePtr(provider);
    CGImageRef image = nullptr;
    if (size >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0)
        image = CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
    else
        image = CGImageCreateWithJPEGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    if (!image) return nullptr;
    NSImage* result = CreateWithCGImage(image);
    CGImageRelease(image);
    return result;
}

NSImage::~NSImage() {
    for (CGImageRef image : mRepresentations) CGImageRelease(image);
}

NSImage* NSImage::Retain() {
    mRefCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void NSImage::Release() {
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void NSImage::AddRepresentation(CGImageRef image) {
    if (image) mRepresentations.push_back(CGImageRetain(image));
}

CGImageRef NSImage::CGImageForProposedRect(const CGRect*, void*, const void*) const {
    // Without a rectangle or context to fit, the largest bitmap is the best.
    CGImageRef best = nullptr;
    std::size_t bestPixels = 0;
    for (CGImageRef image : mRepresentations) {
        const std::size_t pixels = CGImageGetWidth(image) * CGImageGetHeight(image);
        if (!best || pixels > bestPixels) {
            best = image;
            bestPixels = pixels;
        }
    }
    return best;
}
