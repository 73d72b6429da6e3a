#pragma once
// AppKit images as far as the porting layer uses them: an image holds one or
// more bitmap representations (Core Graphics images) and hands out the best.
// Reference counted; a new image belongs to its creator.

#include <atomic>
#include <vector>

#include "CoreGraphics/CGImage.h"

struct CGRect;

class NSImage {
public:
    // An image of one representation (retained); null for a null image.
    static NSImage* CreateWithCGImage(CGImageRef image);
    // An image read from a PNG or JPEG file; null when it does not decode.
    static NSImage* CreateWithContentsOfFile(const char* path);

    NSImage* Retain();
    void Release();

    // Adds a representation (retained).
    void AddRepresentation(CGImageRef image);
    std::size_t GetRepresentationCount() const { return mRepresentations.size(); }

    // The best representation for the rectangle, context and hints; with none
    // given, the one with the most pixels. The image keeps it: not retained
    // for the caller.
    CGImageRef CGImageForProposedRect(const CGRect* proposedRect, void* context, const void* hints) const;

private:
    NSImage() = default;
    ~NSImage();
    NSImage(const NSImage&) = delete;
    NSImage& operator=(const NSImage&) = delete;

    std::atomic<int> mRefCount{1};
    std::vector<CGImageRef> mRepresentations;
};
