#pragma once
// The porting layer's image: one or more layers of pixel memory of one size,
// depth and pixel format. Only what the account picture needs so far: empty
// images with layers, pixels allocated by depth, and images made from a Core
// Graphics image or from PNG or JPEG file bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct CGImage* CGImageRef;
typedef std::int32_t OSStatus;
typedef std::uint32_t IBPixelFormat;

enum : IBPixelFormat {
    kIBPixelFormatAlpha8 = 3,
    kIBPixelFormatARGB1555 = 12,
    kIBPixelFormatRGB888 = 15,
    kIBPixelFormatARGB8888 = 21,  // bytes B, G, R, A
    kIBPixelFormatABGR16 = 27,
    kIBPixelFormatABGR32 = 30,
};

class CImage {
public:
    // With both sizes non-zero, an empty (cleared) image of that size;
    // otherwise only `layers` layers without pixels.
    CImage(unsigned width, unsigned height, unsigned bitsPerPixel, unsigned layers);
    virtual ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    void SetLayerCount(unsigned count);
    void SetCurrentLayerIndex(unsigned index);
    void DisposeLayers();

    // 0; -157 for an unsupported depth, -108 without memory (no layers left).
    OSStatus CreateEmpty(unsigned width, unsigned height, unsigned bitsPerPixel, unsigned layers);
    // Replaces the contents with one layer of the image's pixels as format 21
    // (bytes B, G, R, A). Straight alpha stays straight; other kinds come out
    // premultiplied, as drawing them would. -1 for images it cannot read.
    OSStatus CreateFromCGImageRef(CGImageRef image);
    // PNG or JPEG bytes through the platform decoder; -1 when they do not decode.
    OSStatus CreateFromData(const void* bytes, std::size_t length);

    unsigned GetWidth() const { return mWidth; }
    unsigned GetHeight() const { return mHeight; }
    unsigned GetNaturalWidth() const { return mNaturalWidth; }
    unsigned GetNaturalHeight() const { return mNaturalHeight; }
    unsigned GetBitsPerPixel() const { return mBitsPerPixel; }
    unsigned GetRowBytes() const { return mRowBytes; }
    unsigned GetDataLength() const { return mDataLength; }
    IBPixelFormat GetImageFormat() const { return mFormat; }
    unsigned GetLayerCount() const { return mLayerCount; }
    unsigned GetCurrentLayerIndex() const { return mCurrentLayer; }
    bool IsValid() const { return mWidth != 0 && mHeight != 0; }
    // The current layer's pixels (null when it has none).
    std::uint8_t* GetPixels();
    const std::uint8_t* GetPixels() const;

protected:
    virtual void InitMembers();
    virtual void UpdateFromImageBuffer();
    virtual void Dispose();
    virtual OSStatus AllocatePixels(unsigned width, unsigned height, unsigned bitsPerPixel,
                                    unsigned rowBytes, const void* source);
    virtual void DisposePixels();

private:
    unsigned mLayerCount = 0;
    unsigned mCurrentLayer = 0;
    std::vector<std::vector<std::uint8_t>> mLayers;
    unsigned mNaturalWidth = 0, mNaturalHeight = 0;
    unsigned mWidth = 0, mHeight = 0;
    unsigned mBitsPerPixel = 0;
    unsigned mDataLength = 0;
    IBPixelFormat mFormat = 0;
    unsigned mRowBytes = 0;
};
