#include "Graphics/CHBitmap.h"

#include <cstring>

namespace Tovrash {

namespace {

// Pixels beyond what a 32-bit image size can state are not made.
constexpr std::uint64_t kLargestImage = 0x7FFFFFFF;
constexpr std::size_t kFileHeaderSize = 14;

bool IsSupportedDepth(WORD bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

std::uint32_t CHBitmap::CountColourTableEntries(const BITMAPINFOHEADER& header) {
    switch (header.biBitCount) {
        case 1: return 2;
        case 4: return header.biClrUsed ? header.biClrUsed : 16;
        case 8: return header.biClrUsed ? header.biClrUsed : 256;
        default: return 0;
    }
}

std::uint64_t CHBitmap::RowBytes(const BITMAPINFOHEADER& header) {
    const std::uint64_t bits = static_cast<std::uint64_t>(header.biBitCount) * static_cast<std::uint32_t>(header.biWidth);
    return ((bits + 7) / 8 + 3) & ~std::uint64_t{3};
}

CHBitmap* CHBitmap::NewDIBSection(const BITMAPINFO& info, std::size_t available, HANDLE section, DWORD offset) {
    const BITMAPINFOHEADER& header = info.bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > available) return nullptr;
    if (header.biWidth <= 0 || !IsSupportedDepth(header.biBitCount)) return nullptr;
    const std::uint64_t height = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
    // Also a row alone must be describable (the record's row bytes are 32-bit).
    if (RowBytes(header) > kLargestImage || (height && RowBytes(header) > kLargestImage / height)) return nullptr;
    const bool masks = header.biCompression == BI_BITFIELDS && (header.biBitCount == 16 || header.biBitCount == 32);
    const std::uint64_t table = (masks ? 3u : CountColourTableEntries(header)) * std::uint64_t{4};
    if (header.biSize + table > available) return nullptr;
    return CHObject::New<CHBitmap>(info, section, offset);
}

CHBitmap* CHBitmap::NewFromFileData(const BYTE* data, std::size_t size) {
    std::size_t pixelOffset = 0;
    if (size > kFileHeaderSize && data[0] == 'B' && data[1] == 'M') {
        std::uint32_t offBits;
        std::memcpy(&offBits, data + 10, 4);
        pixelOffset = offBits < 15 ? 0 : offBits - kFileHeaderSize;
        data += kFileHeaderSize;
        size -= kFileHeaderSize;
    }
    if (size < sizeof(BITMAPINFOHEADER)) return nullptr;
    // The header and colour table are read from a copy: file data need not
    // be aligned for them.
    std::vector<BYTE> info(data, data + size);
    const auto& header = *reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
    const WORD depth = header.biBitCount;
    std::uint64_t start = pixelOffset;
    if (start == 0) {
        const bool masks = header.biCompression == BI_BITFIELDS && (depth == 16 || depth == 32);
        start = static_cast<std::uint64_t>(header.biSize) + 4ull * (masks ? 3u : CountColourTableEntries(header));
        start = (start + 3) & ~std::uint64_t{3};
    }
    // A file holds its rows: one that claims more than it holds is refused
    // before any memory is taken for them.
    if (header.biWidth <= 0 || !IsSupportedDepth(depth) || start > size) return nullptr;
    const std::uint64_t height = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
    if (height && RowBytes(header) > (size - start) / height) return nullptr;
    const std::uint64_t bytes = RowBytes(header) * height;
    CHBitmap* bitmap = NewDIBSection(*reinterpret_cast<const BITMAPINFO*>(info.data()), size, nullptr, 0);
    if (!bitmap) return nullptr;
    // Other depths (4 bits among them) keep the section's pixels as made.
    if (bytes && (depth == 1 || depth == 8 || depth == 16 || depth == 24 || depth == 32))
        std::memcpy(bitmap->GetImageBuffer(), data + start, static_cast<std::size_t>(bytes));
    return bitmap;
}

CHBitmap::CHBitmap(const BITMAPINFO& info, HANDLE section, DWORD offset) : CHObject(kHandleBitmap, NString()) {
    const BITMAPINFOHEADER& header = info.bmiHeader;
    const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const std::uint64_t rowBytes = RowBytes(header);
    mPixels.assign(static_cast<std::size_t>(rowBytes * static_cast<std::uint64_t>(height)), 0);

    mSection.dsBm.bmType = 0;
    mSection.dsBm.bmWidth = header.biWidth;
    mSection.dsBm.bmHeight = height;
    mSection.dsBm.bmWidthBytes = static_cast<LONG>(rowBytes);
    mSection.dsBm.bmPlanes = header.biPlanes;
    mSection.dsBm.bmBitsPixel = header.biBitCount;
    mSection.dsBm.bmBits = mPixels.empty() ? nullptr : mPixels.data();
    mSection.dsBmih = header;
    mSection.dshSection = section;
    mSection.dsOffset = offset;

    const auto* after = reinterpret_cast<const BYTE*>(&info) + header.biSize;
    switch (header.biBitCount) {
        case 8:
        case 24: mSection.dsBitfields[0] = mSection.dsBitfields[1] = mSection.dsBitfields[2] = 0xFF; break;
        case 16:
            mSection.dsBitfields[0] = 0x7C00;
            mSection.dsBitfields[1] = 0x3E0;
            mSection.dsBitfields[2] = 0x1F;
            break;
        case 32:
            // The version-4 and version-5 headers carry their own masks.
            if (header.biSize == 152 || header.biSize == 168) {
                std::memcpy(mSection.dsBitfields, reinterpret_cast<const BYTE*>(&info) + 40, 12);
            } else {
                mSection.dsBitfields[0] = 0xFF0000;
                mSection.dsBitfields[1] = 0xFF00;
                mSection.dsBitfields[2] = 0xFF;
            }
            break;
        default: break;
    }
    const std::uint32_t entries = CountColourTableEntries(header);
    mColourTable.resize(entries);
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint32_t entry;
        std::memcpy(&entry, after + 4 * i, 4);
        mColourTable[i] = entry | 0xFF000000u;
    }
}

}  // namespace Tovrash
