#pragma once
// Modules: the program's own module, the emulated system libraries with
// their export tables, and add-on libraries loaded by path.

#include "Tovrash/WinTypes.h"

namespace Tovrash {

using FARPROC = INT_PTR (*)();

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;

// A module's entry point, looked up under "DllMain" among the module values.
using DllMainFunction = BOOL (*)(HINSTANCE module, DWORD reason, LPVOID reserved);

// The loaded module of that exact name (null for the program's own module),
// or null. Takes no reference.
HMODULE GetModuleHandleW(LPCWSTR name);
// As the wide form; ".dll" is appended unless the name ends in ".dll" or
// ".exe" (exact case).
HMODULE GetModuleHandleA(LPCSTR name);
// The module's Windows path in the multi-byte encoding (null: the program's
// own module). A cut path gives `size`, a terminated buffer and the last
// error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// One more reference to an emulated system library (found by its name in
// any case) or to the module loaded from that path; a missing file still
// gives a module, without functions. Only the name is used.
HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
HMODULE LoadLibraryA(LPCSTR name);
// Drops one reference; TRUE.
BOOL FreeLibrary(HMODULE module);

// The library's symbol, else the emulated export of that name; null for an
// ordinal or an unknown name. Does not set the last error.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

}  // namespace Tovrash
