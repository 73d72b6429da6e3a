// Feeds arbitrary bytes as a bitmap file to the emulation's image loader
// (the bytes of LoadImageA's LR_LOADFROMFILE path). A bitmap that loads must
// describe itself consistently: its rows, padded to 4 bytes, times its
// height are its pixels, and it is freed by DeleteObject.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Graphics/CHBitmap.h"
#include "Tovrash/WinGDI.h"

using namespace Tovrash;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CHBitmap* bitmap = CHBitmap::NewFromFileData(data, size);
    if (!bitmap) return 0;
    HANDLE handle = bitmap->GetHandle();
    DIBSECTION section{};
    check(GetObjectA(handle, sizeof section, &section) == static_cast<int>(sizeof section));
    check(section.dsBm.bmWidth > 0 && section.dsBm.bmHeight >= 0);
    check(section.dsBm.bmWidthBytes % 4 == 0);
    check(static_cast<std::uint64_t>(section.dsBm.bmWidthBytes) * 8 >=
          static_cast<std::uint64_t>(section.dsBm.bmWidth) * section.dsBm.bmBitsPixel);
    check(static_cast<std::uint64_t>(section.dsBm.bmWidthBytes) * section.dsBm.bmHeight == bitmap->GetImageSize());
    // Every pixel byte is there to read.
    volatile std::uint8_t sum = 0;
    for (std::size_t i = 0; i < bitmap->GetImageSize(); ++i) sum = sum + bitmap->GetImageBuffer()[i];
    check(DeleteObject(handle) == TRUE);
    return 0;
}
