#pragma once
// String functions over two-byte (Windows-width) wide characters: arrays of
// UTF-16 units ended by a zero unit. The host's own wchar_t is four bytes, so
// the Windows-side code calls these where it would call wcslen, swprintf...

#include <cstdarg>

unsigned long oskel_wcslen_2(char16_t const* text);
int oskel_wcscmp_2(char16_t const* first, char16_t const* second);
char16_t* oskel_wcsncpy_2(char16_t* dst, char16_t const* src, unsigned long n);
char16_t* oskel_wcsncat_2(char16_t* dst, char16_t const* src, unsigned long n);
char16_t const* oskel_wcsstr_2(char16_t const* text, char16_t const* part);

// Windows conventions in the template: "%s" is a two-byte string, "%S" a
// narrow one, "I64" a 64-bit size prefix. At most `count` units are written;
// a zero unit follows only when the result is shorter than `count`.
// Returns the length in units, or -1 when it exceeds count.
int oskel_vswprintf_2(char16_t* buffer, unsigned long count, char16_t const* format, va_list args);
// The same, but -1 unless the length is less than count.
int oskel_vsnwprintf_2(char16_t* buffer, unsigned long count, char16_t const* format, va_list args);

template <unsigned long N>
int oskel_swprintf_2(char16_t (&buffer)[N], char16_t const* format, ...) {
    va_list args;
    va_start(args, format);
    int const result = oskel_vswprintf_2(buffer, N, format, args);
    va_end(args);
    return result;
}
