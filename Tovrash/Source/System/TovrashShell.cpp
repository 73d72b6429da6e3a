#include <cstring>

#include "Internet/CInternetUtilities.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/LibLoaderAPI.h"
#include "Tovrash/ShellApi.h"

namespace Tovrash {

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
    if (!verb || std::strcmp(verb, "open") != 0) return reinterpret_cast<HINSTANCE>(SE_ERR_DDEFAIL);
    // What became of the opening is not reported: the call answers as Windows
    // does once the shell has taken the request.
    (void)CInternetUtilities::LaunchURL(DecodeVrashMultiByte(file ? file : ""), false);
    return GetModuleHandleA(nullptr);
}

}  // namespace Tovrash
