#pragma once
// Basic Windows data types as the game's Windows code expects them. The build
// is LP64, so DWORD, LONG and ULONG are kept at 32 bits explicitly rather than
// taken from `long`.

#include <cstddef>
#include <cstdint>

// Calling-convention words of Windows signatures; they mean nothing here.
#ifndef WINAPI
#define WINAPI
#endif
#ifndef WINAPIV
#define WINAPIV
#endif
#ifndef APIENTRY
#define APIENTRY
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef CONST
#define CONST const
#endif
// Macros as in Windows (and Core Foundation, which defines the same values).
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

namespace Tovrash {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORDLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using INT8 = std::int8_t;
using UINT8 = std::uint8_t;
using INT16 = std::int16_t;
using UINT16 = std::uint16_t;
using INT32 = std::int32_t;
using UINT32 = std::uint32_t;
using INT64 = std::int64_t;
using UINT64 = std::uint64_t;
using FLOAT = float;

// Pointer-sized integers (64-bit).
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using SSIZE_T = std::intptr_t;

// Wide text is 16-bit on every platform.
using WCHAR = char16_t;

using VOID = void;
using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;

using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using PWORD = WORD*;
using LPWORD = WORD*;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using PBOOL = BOOL*;
using LPBOOL = BOOL*;
using PLONG = LONG*;
using LPLONG = LONG*;
using PULONG = ULONG*;
using PINT = INT*;
using LPINT = INT*;
using PUINT = UINT*;
using PSIZE_T = SIZE_T*;
using PULONG_PTR = ULONG_PTR*;
using PDWORD_PTR = DWORD_PTR*;
using PLONGLONG = LONGLONG*;
using PULONGLONG = ULONGLONG*;

using LPSTR = CHAR*;
using PSTR = CHAR*;
using LPCSTR = const CHAR*;
using PCSTR = const CHAR*;
using LPWSTR = WCHAR*;
using PWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PCWSTR = const WCHAR*;

using ATOM = WORD;
using HRESULT = LONG;
using LCID = DWORD;
using LANGID = WORD;
using COLORREF = DWORD;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

// Distinct handle types, each a pointer to its own incomplete struct as the
// Windows headers declare them, so overloads and mismatches are caught.
#define TOVRASH_DECLARE_HANDLE(name) \
    struct name##__;                 \
    using name = name##__*

TOVRASH_DECLARE_HANDLE(HINSTANCE);
TOVRASH_DECLARE_HANDLE(HWND);
TOVRASH_DECLARE_HANDLE(HDC);
TOVRASH_DECLARE_HANDLE(HKEY);
TOVRASH_DECLARE_HANDLE(HICON);
TOVRASH_DECLARE_HANDLE(HBRUSH);
TOVRASH_DECLARE_HANDLE(HMENU);
TOVRASH_DECLARE_HANDLE(HFONT);
TOVRASH_DECLARE_HANDLE(HBITMAP);
TOVRASH_DECLARE_HANDLE(HPEN);
TOVRASH_DECLARE_HANDLE(HRGN);
TOVRASH_DECLARE_HANDLE(HPALETTE);
TOVRASH_DECLARE_HANDLE(HHOOK);
TOVRASH_DECLARE_HANDLE(HMONITOR);
TOVRASH_DECLARE_HANDLE(HRSRC);
TOVRASH_DECLARE_HANDLE(HGLRC);
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = HANDLE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HDEVNOTIFY = PVOID;
using PHKEY = HKEY*;

inline constexpr DWORD MAX_PATH = 260;

// All bits set: the value Windows uses for "no handle" where null is a valid result.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~static_cast<std::uintptr_t>(0));

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// The 40-byte record of the 64-bit Windows layout; the emulation keeps its
// lock object in LockSemaphore.
struct RTL_CRITICAL_SECTION_DEBUG;
struct RTL_CRITICAL_SECTION {
    RTL_CRITICAL_SECTION_DEBUG* DebugInfo;
    LONG LockCount;
    LONG RecursionCount;
    HANDLE OwningThread;
    HANDLE LockSemaphore;
    ULONG_PTR SpinCount;
};
using CRITICAL_SECTION = RTL_CRITICAL_SECTION;
using PCRITICAL_SECTION = CRITICAL_SECTION*;
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
static_assert(sizeof(CRITICAL_SECTION) == 40, "Win64 critical-section layout");

struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

inline constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
inline constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
inline constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
inline constexpr LONG MAKELONG(WORD low, WORD high) {
    return static_cast<LONG>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
inline constexpr WORD MAKEWORD(BYTE low, BYTE high) {
    return static_cast<WORD>(low | (high << 8));
}

}  // namespace Tovrash
