#pragma once
// The emulated Windows command line and its splitting into arguments.

#include "Tovrash/WinTypes.h"

namespace Tovrash {

LPWSTR GetCommandLineW();
LPSTR GetCommandLineA();

// One block from LocalAlloc (free it with LocalFree): the argument pointers,
// then the texts. Null with last error 487 (invalid address) for null arguments.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* countOut);
LPSTR* CommandLineToArgvA(LPCSTR commandLine, int* countOut);

}  // namespace Tovrash
