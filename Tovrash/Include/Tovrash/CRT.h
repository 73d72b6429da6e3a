#pragma once
// Functions of the Microsoft run-time library whose Windows meaning differs
// from the host's: printf with Windows conversions, the bounded ("secure")
// string functions with their error numbers, locale names, floating-point
// control and processor identification.

#include <cstdarg>
#include <cstddef>

#include "Tovrash/WinTypes.h"

namespace Tovrash {

using errno_t = int;

// Error numbers the bounded functions return (Windows values).
inline constexpr errno_t kCrtEINVAL = 22;
inline constexpr errno_t kCrtERANGE = 34;
inline constexpr errno_t STRUNCATE = 80;
// Count meaning "copy what fits and report truncation".
inline constexpr std::size_t _TRUNCATE = static_cast<std::size_t>(-1);

// ---- printf with Windows conventions ("I64", 32-bit "l", "%S" the other width) ----

// At most `size` bytes; -1 when the output does not fit or the template is
// not supported. An output of exactly `size` bytes is left unterminated.
int tovrash_vsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments);
int tovrash_snprintf(char* buffer, std::size_t size, const char* format, ...);
int sprintf_s(char* buffer, std::size_t size, const char* format, ...);
template <std::size_t N>
int sprintf_s(char (&buffer)[N], const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = tovrash_vsnprintf(buffer, N, format, arguments);
    va_end(arguments);
    return result;
}
// Two-byte template and buffer of `count` units; "%s" is two-byte text here.
int swprintf_s(WCHAR* buffer, std::size_t count, const WCHAR* format, ...);

long tovrash_strtol(const char* text, char** end, int base);
unsigned long tovrash_strtoul(const char* text, char** end, int base);
// Digits of value in radix 2 to 36 (lower case) with "-" for negative values;
// the caller gives room for 34 bytes.
char* _itoa(int value, char* buffer, int radix);

// ---- bounded string functions -------------------------------------------------

errno_t strcpy_s(char* destination, std::size_t size, const char* source);
errno_t strncpy_s(char* destination, std::size_t size, const char* source, std::size_t count);
errno_t wcsncpy_s(WCHAR* destination, std::size_t size, const WCHAR* source, std::size_t count);
errno_t strcat_s(char* destination, std::size_t size, const char* source);
errno_t strncat_s(char* destination, std::size_t size, const char* source, std::size_t count);
errno_t wcsncat_s(WCHAR* destination, std::size_t size, const WCHAR* source, std::size_t count);
std::size_t tovrash_wcsnlen(const WCHAR* text, std::size_t maximum);
errno_t memcpy_s(void* destination, std::size_t size, const void* source, std::size_t count);
char* strtok_s(char* text, const char* delimiters, char** context);

template <std::size_t N>
errno_t strcpy_s(char (&destination)[N], const char* source) {
    return strcpy_s(destination, N, source);
}
template <std::size_t N>
errno_t strcat_s(char (&destination)[N], const char* source) {
    return strcat_s(destination, N, source);
}
template <std::size_t N>
errno_t strncpy_s(char (&destination)[N], const char* source, std::size_t count) {
    return strncpy_s(destination, N, source, count);
}

// ---- locale names ------------------------------------------------------------------

// The host's setlocale, with the Windows three-letter language names ("enu",
// "deu"...) replaced by the matching POSIX names. Null locale: query.
char* tovrash_setlocale(int category, const char* locale);

// ---- floating-point control (the Windows run-time bit layout) ------------------

inline constexpr unsigned int _EM_INEXACT = 0x00000001;
inline constexpr unsigned int _EM_UNDERFLOW = 0x00000002;
inline constexpr unsigned int _EM_OVERFLOW = 0x00000004;
inline constexpr unsigned int _EM_ZERODIVIDE = 0x00000008;
inline constexpr unsigned int _EM_INVALID = 0x00000010;
inline constexpr unsigned int _EM_DENORMAL = 0x00080000;
inline constexpr unsigned int _MCW_EM = 0x0008001F;
inline constexpr unsigned int _RC_NEAR = 0x00000000;
inline constexpr unsigned int _RC_DOWN = 0x00000100;
inline constexpr unsigned int _RC_UP = 0x00000200;
inline constexpr unsigned int _RC_CHOP = 0x00000300;
inline constexpr unsigned int _MCW_RC = 0x00000300;
inline constexpr unsigned int _PC_64 = 0x00000000;
inline constexpr unsigned int _PC_53 = 0x00010000;
inline constexpr unsigned int _PC_24 = 0x00020000;
inline constexpr unsigned int _MCW_PC = 0x00030000;
inline constexpr unsigned int _IC_AFFINE = 0x00040000;
inline constexpr unsigned int _IC_PROJECTIVE = 0x00000000;
inline constexpr unsigned int _MCW_IC = 0x00040000;
inline constexpr unsigned int _DN_SAVE = 0x00000000;
inline constexpr unsigned int _DN_FLUSH = 0x01000000;
inline constexpr unsigned int _DN_FLUSH_OPERANDS_SAVE_RESULTS = 0x02000000;
inline constexpr unsigned int _DN_SAVE_OPERANDS_FLUSH_RESULTS = 0x03000000;
inline constexpr unsigned int _MCW_DN = 0x03000000;

// Returns 1; each non-null result receives its unit's state after the change.
int __control87_2(unsigned int newValue, unsigned int mask, unsigned int* x87Result, unsigned int* sseResult);
// Both units; the denormal exception mask cannot be changed here. The x87 state.
unsigned int _controlfp(unsigned int newValue, unsigned int mask);

// ---- processor identification and float classes ----------------------------------

// EAX, EBX, ECX, EDX of the cpuid instruction for the leaf (sub-leaf 0).
void __cpuid(int registers[4], int leaf);
// 2 NaN, 1 infinite, -1 normal, -2 subnormal, 0 zero (and for null).
short _FDtest(float* value);

}  // namespace Tovrash
