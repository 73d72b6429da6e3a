#pragma once
// A GDI bitmap: a device-independent bitmap described by its DIBSECTION
// record, with its pixels and its colour table.

#include <cstdint>
#include <vector>

#include "System/CHObject.h"
#include "Tovrash/WinGDI.h"

namespace Tovrash {

class CHBitmap : public CHObject {
public:
    // Answers null when the header describes no bitmap this emulation makes
    // (see CreateDIBSection). `available` bounds what may be read after the
    // header for the colour table.
    static CHBitmap* NewDIBSection(const BITMAPINFO& info, std::size_t available, HANDLE section, DWORD offset);
    // A DIB section from the bytes of a bitmap file (with or without its
    // 14-byte file header), its rows copied in stored order; null when the
    // header, colour table or rows reach past the data.
    static CHBitmap* NewFromFileData(const BYTE* data, std::size_t size);

    ~CHBitmap() override = default;

    // Colour-table entries a header of this depth carries.
    static std::uint32_t CountColourTableEntries(const BITMAPINFOHEADER& header);
    // Bytes of one row, padded to 4.
    static std::uint64_t RowBytes(const BITMAPINFOHEADER& header);

    const DIBSECTION& GetInfo() const { return mSection; }
    LONG GetWidth() const { return mSection.dsBm.bmWidth; }
    LONG GetHeight() const { return mSection.dsBm.bmHeight; }
    BYTE* GetImageBuffer() { return mPixels.data(); }
    std::size_t GetImageSize() const { return mPixels.size(); }
    const std::vector<std::uint32_t>& GetColourTable() const { return mColourTable; }
    bool IsBottomUp() const { return mSection.dsBmih.biHeight >= 0; }

    // Use NewDIBSection, which checks the header first.
    CHBitmap(const BITMAPINFO& info, HANDLE section, DWORD offset);

private:

    DIBSECTION mSection{};
    std::vector<BYTE> mPixels;
    std::vector<std::uint32_t> mColourTable;
};

}  // namespace Tovrash
