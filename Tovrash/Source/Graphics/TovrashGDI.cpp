// Bitmaps of the emulated gdi32, and bitmaps loaded from bitmap files.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "Files/CTovrashDrive.h"
#include "Graphics/CHBitmap.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinGDI.h"
#include "VFS/VFile.h"

namespace Tovrash {

namespace {

// The whole file a Windows path names, or false.
bool ReadWholeFile(const CString& path, std::vector<BYTE>& data) {
    const VFile file = CTovrashDrive::TranslateToFile(path);
    const NString native = file.GetSystemPath();
    if (!*native.GetUTF8()) return false;
    std::ifstream in(native.GetUTF8(), std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE section, DWORD offset) {
    if (bits) *bits = nullptr;
    if (!info) return nullptr;
    CHBitmap* bitmap =
        CHBitmap::NewDIBSection(*info, std::numeric_limits<std::size_t>::max(), section, offset);
    if (!bitmap) return nullptr;
    if (bits) *bits = bitmap->GetImageBuffer();
    return static_cast<HBITMAP>(static_cast<void*>(bitmap->GetHandle()));
}

int GetObjectA(HANDLE object, int size, LPVOID buffer) {
    CHRef<CHObject> held(CHObject::RetainHandle(object));
    if (!held || held->GetType() != kHandleBitmap) return 0;
    const DIBSECTION& info = static_cast<CHBitmap*>(held.get())->GetInfo();
    if (size == static_cast<int>(sizeof(DIBSECTION))) {
        if (buffer) std::memcpy(buffer, &info, sizeof info);
        return size;
    }
    if (size == static_cast<int>(sizeof(BITMAP))) {
        if (buffer) std::memcpy(buffer, &info.dsBm, sizeof info.dsBm);
        return size;
    }
    return 0;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!object || object == reinterpret_cast<HANDLE>(-1)) return TRUE;
    CHObject* held = CHObject::RetainHandle(object);
    if (!held) return FALSE;
    // Ours and the owner's: anything more keeps the object.
    if (held->GetRetainCount() > 2 || !held->IsReleasable()) {
        held->Release();
        return FALSE;
    }
    held->Release();
    held->Release();
    return TRUE;
}

HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int, int, UINT flags) {
    // Bitmaps from files only: resources, icons and cursors are not loaded.
    if (type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || !name) return nullptr;
    std::vector<BYTE> file;
    if (!ReadWholeFile(CString(reinterpret_cast<const char16_t*>(name)), file)) return nullptr;
    CHBitmap* bitmap = CHBitmap::NewFromFileData(file.data(), file.size());
    return bitmap ? bitmap->GetHandle() : nullptr;
}

HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    if (!name) return nullptr;
    // An integer identifier names a resource, which no file flag can reach.
    if (reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF) return nullptr;
    const CString wide(name, -2, GetVrashMultiByteEncodingCF());
    return LoadImageW(module, reinterpret_cast<LPCWSTR>(wide.GetUTF16()), type, cx, cy, flags);
}

}  // namespace Tovrash
