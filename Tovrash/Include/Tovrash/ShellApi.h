#pragma once
// The shell's "open" for documents and addresses.

#include "Tovrash/WinTypes.h"

namespace Tovrash {

inline constexpr INT_PTR SE_ERR_DDEFAIL = 29;

// Only the verb "open": the file or address (in the multi-byte encoding) is
// handed to the system's opener. Gives the main module's handle after "open",
// SE_ERR_DDEFAIL (29) for any other or a null verb.
HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT show);

}  // namespace Tovrash
