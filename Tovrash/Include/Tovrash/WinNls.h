#pragma once
// Code pages and narrow ("A") text functions of the emulation: the narrow
// encoding follows the run-time locale's character-set suffix.

#include <cstdarg>

#include "Tovrash/WinTypes.h"

namespace Tovrash {

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_MACCP = 2;
inline constexpr UINT CP_UTF7 = 65000;
inline constexpr UINT CP_UTF8 = 65001;

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideText, int length, LPSTR destination, int size,
                        LPCSTR defaultCharacter, LPBOOL usedDefault);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR destination, int count);

// Formats into a buffer the caller sizes at 1,024 bytes.
int wsprintfA(LPSTR buffer, LPCSTR format, ...);

// Letters, digits, '-' and '\'' sort after all other bytes. -1, 0, 1.
int lstrcmpA(LPCSTR first, LPCSTR second);
int lstrcmpiA(LPCSTR first, LPCSTR second);

void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
inline constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` points at an LPSTR that
// receives a LocalAlloc block. Returns the text's byte size.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);

// A 2-byte copy of the host compiler's 4-byte wide text that lives for the
// rest of the process; equal texts give the same pointer.
const WCHAR* TovrashGet2ByteFor4ByteString(const wchar_t* text);
inline WCHAR TovrashGet2ByteFor4ByteString(wchar_t character) {
    return static_cast<WCHAR>(static_cast<unsigned int>(character) & 0xFFFF);
}

// Converts the whole wide text into the narrow encoding; the destination must
// hold the text's unit count plus one bytes (empty when that is too little).
void WideStringToMultiByte(LPCWSTR wideText, LPSTR destination);

}  // namespace Tovrash
