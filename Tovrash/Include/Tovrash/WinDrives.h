#pragma once
// The run-time library's directory change over the emulated drives.

#include "Tovrash/WinTypes.h"

namespace Tovrash {

// Changes the emulated current directory to a Windows path naming a folder
// the caller may search and read. 0 on success; otherwise errno is set and
// its value returned (not -1): 2 (ENOENT) no such folder, 13 (EACCES) no
// access or the change failed, 5 (EIO) the folder could not be examined.
int tovrash_wchdir(const WCHAR* path);
inline int _wchdir(const WCHAR* path) { return tovrash_wchdir(path); }

// The narrow form: the path is read in the emulation's multi-byte encoding.
int tovrash_chdir(const char* path);
inline int _chdir(const char* path) { return tovrash_chdir(path); }

}  // namespace Tovrash
