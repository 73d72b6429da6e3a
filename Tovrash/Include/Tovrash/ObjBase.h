#pragma once
// COM entry points of the emulation and its registry of creatable objects.
//
// Each emulated API registers its interfaces with CoRegister at start-up;
// the game then creates objects through CoCreateInstance as on Windows.

#include "Tovrash/Unknwn.h"

namespace Tovrash {

// Makes a new object for the requested interface id, or returns null.
using CoCreateFunction = IUnknown* (*)(REFIID iid);

// Adds (id -> factory) unless the id is registered already; the first
// registration stays. Safe from static initialisers.
void CoRegister(CoCreateFunction factory, REFIID iid);

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// Looks the factory up by the interface id, then by the class id, and
// stores what it makes in *object: S_OK when that is an object, else null
// and E_NOINTERFACE. The outer object and the context are not used; a null
// `object` gives E_POINTER.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
void CoUninitialize();

// ---- Property variants (the published 24-byte record) ----------------------

using VARTYPE = USHORT;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI2 = 18;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_UI8 = 21;
inline constexpr VARTYPE VT_LPSTR = 30;
inline constexpr VARTYPE VT_LPWSTR = 31;
inline constexpr VARTYPE VT_CLSID = 72;
inline constexpr VARTYPE VT_BLOB = 65;

struct BLOB {
    ULONG cbSize;
    BYTE* pBlobData;
};

struct PROPVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        CHAR cVal;
        UCHAR bVal;
        SHORT iVal;
        USHORT uiVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        LARGE_INTEGER hVal;
        ULARGE_INTEGER uhVal;
        FLOAT fltVal;
        double dblVal;
        SHORT boolVal;
        CLSID* puuid;
        LPSTR pszVal;
        LPWSTR pwszVal;
        BLOB blob;
    };
};
static_assert(sizeof(PROPVARIANT) == 24, "Win64 PROPVARIANT layout");
using LPPROPVARIANT = PROPVARIANT*;

// Frees and clears nothing; S_OK.
HRESULT PropVariantClear(PROPVARIANT* variant);

}  // namespace Tovrash
