#pragma once
// advapi32-shaped registry functions of the emulation over its registry
// store, and the typed accessors the porting layer and game share. Keys need
// no closing: a key's handle stays valid until that key is deleted.

#include "Tovrash/Unknwn.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinTime.h"
#include "Tovrash/WinTypes.h"

namespace Tovrash {

using REGSAM = DWORD;
using LSTATUS = LONG;

// The predefined roots, sign-extended like the Win32 32-bit constants.
#define TOVRASH_PREDEFINED_HKEY(value) \
    (reinterpret_cast<::Tovrash::HKEY>(static_cast<::Tovrash::LONG_PTR>(static_cast<::Tovrash::LONG>(value))))
#define HKEY_CLASSES_ROOT TOVRASH_PREDEFINED_HKEY(0x80000000)
#define HKEY_CURRENT_USER TOVRASH_PREDEFINED_HKEY(0x80000001)
#define HKEY_LOCAL_MACHINE TOVRASH_PREDEFINED_HKEY(0x80000002)
#define HKEY_USERS TOVRASH_PREDEFINED_HKEY(0x80000003)
#define HKEY_PERFORMANCE_DATA TOVRASH_PREDEFINED_HKEY(0x80000004)
#define HKEY_CURRENT_CONFIG TOVRASH_PREDEFINED_HKEY(0x80000005)

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;
inline constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = 0x20019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Registry codes not in WinError.h.
inline constexpr DWORD ERROR_CANNOT_MAKE = 82;
inline constexpr DWORD ERROR_REGISTRY_NO_PARENT = 8329;  // delete of the root key

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegOpenKeyW(HKEY key, LPCWSTR subKey, HKEY* result);
LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result);
LSTATUS RegOpenCurrentUser(REGSAM access, HKEY* result);

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, HKEY* result, LPDWORD disposition);
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, HKEY* result, LPDWORD disposition);
LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, HKEY* result);
LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result);

// Strings are returned as UTF-8 with a terminating zero by both forms.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                      LPDWORD classLength, PFILETIME lastWriteTime);
LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameLength);

// Writes the whole store.
LSTATUS RegFlushKey(HKEY key);
LSTATUS RegCloseKey(HKEY key);

#ifdef UNICODE
#define RegOpenKeyEx RegOpenKeyExW
#define RegOpenKey RegOpenKeyW
#define RegCreateKeyEx RegCreateKeyExW
#define RegCreateKey RegCreateKeyW
#define RegQueryValueEx RegQueryValueExW
#define RegSetValueEx RegSetValueExW
#define RegDeleteValue RegDeleteValueW
#define RegDeleteKey RegDeleteKeyW
#else
#define RegOpenKeyEx RegOpenKeyExA
#define RegOpenKey RegOpenKeyA
#define RegCreateKeyEx RegCreateKeyExA
#define RegCreateKey RegCreateKeyA
#define RegQueryValueEx RegQueryValueExA
#define RegSetValueEx RegSetValueExA
#define RegDeleteValue RegDeleteValueA
#define RegDeleteKey RegDeleteKeyA
#endif
#define RegEnumKeyEx RegEnumKeyExA
#define RegEnumKey RegEnumKeyA

// ---- Typed accessors (key path and value name in the multi-byte encoding) ----
// The getters leave the out-parameter untouched and return false when the
// key or value is absent or does not fit; the other forms return a default.

bool GetRegistryData(HKEY key, LPCSTR path, LPCSTR name, void* data, DWORD& size);
bool HaveRegistryValue(HKEY key, LPCSTR path, LPCSTR name);
bool GetRegistryFlag(HKEY key, LPCSTR path, LPCSTR name, bool& flag);
bool GetRegistryFlag(HKEY key, LPCSTR path, LPCSTR name);
bool GetRegistryDWord(HKEY key, LPCSTR path, LPCSTR name, unsigned& value);
unsigned GetRegistryDWord(HKEY key, LPCSTR path, LPCSTR name);
bool GetRegistryGUID(HKEY key, LPCSTR path, LPCSTR name, GUID& value);
GUID GetRegistryGUID(HKEY key, LPCSTR path, LPCSTR name);
bool GetRegistryDouble(HKEY key, LPCSTR path, LPCSTR name, double& value);
double GetRegistryDouble(HKEY key, LPCSTR path, LPCSTR name);

// Create the key of the path, then set the value; a Win32 status.
LSTATUS SetRegistryDWord(HKEY key, LPCSTR path, LPCSTR name, unsigned value);
LSTATUS SetRegistryFlag(HKEY key, LPCSTR path, LPCSTR name, bool flag);
LSTATUS SetRegistryDouble(HKEY key, LPCSTR path, LPCSTR name, double value);
LSTATUS SetRegistryData(HKEY key, LPCSTR path, LPCSTR name, const void* data, DWORD size, DWORD type);
// Path and name as UTF-8; nothing happens when the key is absent.
void DeleteRegistryValue(HKEY key, LPCSTR path, LPCSTR name);

}  // namespace Tovrash
