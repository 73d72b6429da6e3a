#pragma once
// The emulated registry's process-wide store and the porting layer's own
// accessors (CString and platform-kit strings). Every registry function takes
// one process-wide lock, so any thread may call them.

#include <functional>

#include "Carbon/Files/CFile.h"
#include "Carbon/Registry/CRegistry.h"
#include "Carbon/Text/CString.h"
#include "Dizi/NData.h"
#include "Dizi/NString.h"
#include "Tovrash/WinReg.h"

namespace Tovrash {

CRegistry& GetGlobalRegistry();
// The folder that holds the registry file (opens the store first if needed);
// unspecified when there is no registry.
CFile GetVrashRegistryLocation();
// Opens the store where the information dictionary's "OskelRegistryPath"
// says: 0, -43 without that key, -108 without a root, or the store's error.
int DoAutoInitialise();
// Deletes every cached ini file.
void FlushIniFiles();

// Key look-up behind every function: null when absent.
CRegistryKey* LocateKey(HKEY key, const CString& path);

// Clears the text; false when absent, else the value's bytes (less the
// terminating one) as UTF-8.
bool GetRegistryString(HKEY key, LPCSTR path, LPCSTR name, CString& text);
CString GetRegistryString(HKEY key, LPCSTR path, LPCSTR name);
LSTATUS SetRegistryString(HKEY key, LPCSTR path, LPCSTR name, const CString& text);

// A value name may carry a sub-path ("Video\\Width"), appended to the path.
bool HasVrashRegistryValue(HKEY key, const NString& path, const NString& name);
bool GetVrashRegistryBoolean(HKEY key, const NString& path, const NString& name);
int GetVrashRegistryInt32(HKEY key, const NString& path, const NString& name);
NData GetVrashRegistryData(HKEY key, const NString& path, const NString& name);
NString GetVrashRegistryString(HKEY key, const NString& path, const NString& name);
void SetVrashRegistryBoolean(HKEY key, const NString& path, const NString& name, bool value);
void SetVrashRegistryInt32(HKEY key, const NString& path, const NString& name, int value);
void SetVrashRegistryFloat64(HKEY key, const NString& path, const NString& name, double value);
void SetVrashRegistryString(HKEY key, const NString& path, const NString& name, const NString& value);
void SetVrashRegistryData(HKEY key, const NString& path, const NString& name, const NData& value);
// The name is not split here.
void DeleteVrashRegistryValue(HKEY key, const NString& path, const NString& name);

// Hands the command line the registry's "ExtraCommandLineEnabled" and
// "ExtraCommandLine" under HKEY_CURRENT_USER "Software\\Tovrash\\Config".
void ConnectRegistryToCommandLine();

// For tests: writes and closes the store, then makes the next call open the
// registry file at `registryPath` (null: from the information dictionary)
// and migrate from `legacyBase` (null: the system preferences folder).
void _ResetVrashRegistryForTesting(const char* registryPath, const char* legacyBase);

}  // namespace Tovrash
