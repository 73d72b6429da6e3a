#include <algorithm>
#include <cstring>
#include <string>

#include "Files/CTovrashLocations.h"
#include "Runtime/TovrashFile.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinError.h"

namespace Tovrash {

namespace {

constexpr int kLastKnownFolder = CSIDL_COMMON_DOCUMENTS;

bool IsSeparator(unsigned short unit) { return unit == '\\' || unit == '/'; }

}  // namespace

bool _SHGetFolderPath_Core(int folder, CString& text) {
    const int which = folder & ~CSIDL_FLAG_CREATE;
    if (which < 0 || which > kLastKnownFolder) return false;
    TovrashLocation location;
    switch (which) {
    case CSIDL_PERSONAL:
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA:
    case CSIDL_COMMON_DOCUMENTS: location = kTovrash_LocationUserDataRoaming; break;
    case CSIDL_MYPICTURES: location = kTovrash_LocationUserPictures; break;
    default: return false;
    }
    text = CString(CTovrashLocations::GetLocation(location).GetVirtualPath());
    const long length = text.GetUTF16CodeUnitCount();
    if (length > 0 && IsSeparator(text.GetAt(length - 1))) text.TrimRightCount(1);
    return true;
}

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
    if (!path) return E_INVALIDARG;
    path[0] = 0;
    CString text;
    if (!_SHGetFolderPath_Core(folder, text)) return E_INVALIDARG;
    // A location the start-up left without a path is not a folder to use.
    if (text.IsEmpty()) return E_FAIL;
    std::string bytes;
    AppendInEncoding(bytes, text.GetUTF16(), static_cast<std::size_t>(text.GetUTF16CodeUnitCount()),
                     GetVrashMultiByteEncodingCF());
    // A long path is cut between characters, never inside one.
    const std::size_t n = MultiByteCutLength(bytes.data(), bytes.size(), MAX_PATH - 1, GetVrashMultiByteEncodingCF());
    std::memcpy(path, bytes.data(), n);
    path[n] = 0;
    return S_OK;
}

BOOL PathRemoveFileSpecA(LPSTR path) {
    if (!path) return FALSE;
    // Only a separator that starts a character counts: in a double-byte
    // code page the trail byte of a character may be '\\'.
    const CFStringEncoding encoding = GetVrashMultiByteEncodingCF();
    const std::size_t length = std::strlen(path);
    char* separator = nullptr;
    for (std::size_t at = 0; at < length; at += MultiByteCharacterLength(path + at, length - at, encoding))
        if (path[at] == '\\' || path[at] == '/') separator = path + at;
    if (!separator) return FALSE;
    *separator = 0;
    return TRUE;
}

}  // namespace Tovrash
