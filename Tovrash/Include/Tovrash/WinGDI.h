#pragma once
// The gdi32 bitmaps of the Windows emulation: DIB sections, their
// description, their deletion, and images loaded from bitmap files.

#include <cstddef>

#include "Tovrash/WinTypes.h"

namespace Tovrash {

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == 32);

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};
static_assert(sizeof(DIBSECTION) == 104);

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_LOADFROMFILE = 0x10;

// A bitmap of the described size and depth whose pixels (zeroed, rows padded
// to 4 bytes) it owns; *bits receives them. Null for a header it cannot
// describe (no width, a depth other than 1, 4, 8, 16, 24 or 32, or pixels
// beyond 2 GiB). The device context is not used (no palette is taken).
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

// For a bitmap: size 104 fills a DIBSECTION, 32 a BITMAP; a null buffer
// answers the size; any other size or object answers 0.
int GetObjectA(HANDLE object, int size, LPVOID buffer);

// TRUE for null; FALSE while the object is still referenced elsewhere;
// otherwise frees it and answers TRUE.
BOOL DeleteObject(HGDIOBJ object);

// Bitmaps from bitmap files (LR_LOADFROMFILE; the name is a Windows path):
// a DIB section holding the file's rows in stored order. Null for another
// image type, without the flag, for a file that cannot be read and for a
// file whose header, colour table or rows reach past its end. The wanted
// size is not used.
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

}  // namespace Tovrash
