// The run-time library's formatting entry points and its bounded ("secure")
// string functions, with the Windows error numbers.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Text/OskelWideChar2.h"
#include "Text/PrintfHelper.h"
#include "Tovrash/CRT.h"

namespace Tovrash {

int tovrash_vsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments) {
    if (size != 0 && !buffer) {
        errno = EINVAL;
        return -1;
    }
    int length = PrintfHelper(buffer, size, format, arguments);
    if (length < 0 || static_cast<std::size_t>(length) > size) return -1;
    return length;
}

int tovrash_snprintf(char* buffer, std::size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = tovrash_vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

int sprintf_s(char* buffer, std::size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = tovrash_vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

int swprintf_s(WCHAR* buffer, std::size_t count, const WCHAR* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = oskel_vsnwprintf_2(buffer, count, format, arguments);
    va_end(arguments);
    return result;
}

long tovrash_strtol(const char* text, char** end, int base) { return std::strtol(text, end, base); }

unsigned long tovrash_strtoul(const char* text, char** end, int base) { return std::strtoul(text, end, base); }

char* _itoa(int value, char* buffer, int radix) {
    if (radix < 2 || radix > 36) return buffer;
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    char reversed[40];
    int n = 0;
    int rest = value;
    do {
        int digit = rest % radix;
        reversed[n++] = kDigits[digit < 0 ? -digit : digit];
        rest /= radix;
    } while (rest != 0);
    char* p = buffer;
    if (value < 0) *p++ = '-';
    while (n > 0) *p++ = reversed[--n];
    *p = 0;
    return buffer;
}

errno_t strcpy_s(char* destination, std::size_t size, const char* source) {
    if (!destination || !source) return kCrtEINVAL;
    if (size == 0) return kCrtERANGE;
    for (std::size_t i = 0; i < size; ++i) {
        destination[i] = source[i];
        if (source[i] == 0) return 0;
    }
    destination[0] = 0;
    return kCrtERANGE;
}

errno_t strncpy_s(char* destination, std::size_t size, const char* source, std::size_t count) {
    if (!destination || !source || size == 0) return kCrtEINVAL;
    if (count == 0) {
        destination[0] = 0;
        return 0;
    }
    if (count == _TRUNCATE) {
        for (std::size_t i = 0; i < size; ++i) {
            destination[i] = source[i];
            if (source[i] == 0) return 0;
        }
        destination[size - 1] = 0;
        return STRUNCATE;
    }
    const std::size_t n = strnlen(source, count);
    if (n + 1 > size) {
        destination[0] = 0;
        return kCrtERANGE;
    }
    std::memmove(destination, source, n);
    destination[n] = 0;
    return 0;
}

errno_t wcsncpy_s(WCHAR* destination, std::size_t size, const WCHAR* source, std::size_t count) {
    if (!destination || size == 0) return kCrtEINVAL;
    if (!source) {
        destination[0] = 0;
        return kCrtEINVAL;
    }
    if (count == _TRUNCATE) {
        const std::size_t length = tovrash_wcsnlen(source, size);
        count = length < size - 1 ? length : size - 1;
    }
    if (count >= size) {
        destination[0] = 0;
        return kCrtERANGE;
    }
    std::size_t i = 0;
    for (; i < count && source[i] != 0; ++i) destination[i] = source[i];
    destination[i] = 0;
    return 0;
}

errno_t strcat_s(char* destination, std::size_t size, const char* source) {
    if (size == 0) return kCrtERANGE;
    if (!destination || !source) return kCrtEINVAL;
    // strlcat: appends what fits, always terminated.
    const std::size_t existing = strnlen(destination, size);
    if (existing == size) return 0;  // no terminator within size: nothing fits
    const std::size_t room = size - existing - 1;
    const std::size_t n = strnlen(source, room);
    std::memmove(destination + existing, source, n);
    destination[existing + n] = 0;
    return 0;
}

errno_t strncat_s(char* destination, std::size_t size, const char* source, std::size_t count) {
    if (!destination || !source) return kCrtEINVAL;
    if (size == 0) return kCrtERANGE;
    const std::size_t existing = strnlen(destination, size);
    if (existing == size) return kCrtEINVAL;
    const std::size_t n = strnlen(source, count);
    if (count == _TRUNCATE || size >= existing + n + 1) {
        const std::size_t room = size - existing - 1;
        const std::size_t copy = room < n ? room : n;
        std::memmove(destination + existing, source, copy);
        destination[existing + copy] = 0;
        return 0;
    }
    destination[0] = 0;
    return kCrtERANGE;
}

errno_t wcsncat_s(WCHAR* destination, std::size_t size, const WCHAR* source, std::size_t count) {
    if (!destination || !source) return kCrtEINVAL;
    if (size == 0) return kCrtERANGE;
    const std::size_t existing = tovrash_wcsnlen(destination, size);
    if (existing == size) return kCrtEINVAL;
    const std::size_t n = tovrash_wcsnlen(source, count);
    if (count == _TRUNCATE || size >= existing + n + 1) {
        const std::size_t room = size - existing - 1;
        oskel_wcsncat_2(destination, source, room < n ? room : n);
        return 0;
    }
    destination[0] = 0;
    return kCrtERANGE;
}

std::size_t tovrash_wcsnlen(const WCHAR* text, std::size_t maximum) {
    if (!text) return 0;
    std::size_t n = 0;
    while (n < maximum && text[n] != 0) ++n;
    return n;
}

errno_t memcpy_s(void* destination, std::size_t size, const void* source, std::size_t count) {
    if (!destination || !source) return kCrtEINVAL;
    if (count > size) return kCrtERANGE;
    std::memcpy(destination, source, count);
    return 0;
}

char* strtok_s(char* text, const char* delimiters, char** context) {
    if (!delimiters || !context) return nullptr;
    char* p = text ? text : *context;
    if (!p) return nullptr;
    bool isDelimiter[256] = {};
    for (const unsigned char* d = reinterpret_cast<const unsigned char*>(delimiters); *d; ++d) isDelimiter[*d] = true;
    while (*p && isDelimiter[static_cast<unsigned char>(*p)]) ++p;
    if (!*p) return nullptr;
    char* token = p;
    while (*p && !isDelimiter[static_cast<unsigned char>(*p)]) ++p;
    if (*p) {
        *p = 0;
        *context = p + 1;
    } else {
        *context = p;
    }
    return token;
}

}  // namespace Tovrash
