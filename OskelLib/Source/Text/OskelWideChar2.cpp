#include "Text/OskelWideChar2.h"

#include "Carbon/Text/CString.h"
#include "Carbon/Text/CTextUtilities.h"

unsigned long oskel_wcslen_2(char16_t const* text) {
    if (text == nullptr) {
        return 0;
    }
    unsigned long n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

int oskel_wcscmp_2(char16_t const* first, char16_t const* second) {
    while (*first != 0 && *first == *second) {
        ++first;
        ++second;
    }
    return static_cast<int>(*first) - static_cast<int>(*second);
}

char16_t* oskel_wcsncpy_2(char16_t* dst, char16_t const* src, unsigned long n) {
    if (dst == nullptr || src == nullptr) {
        return dst;
    }
    unsigned long i = 0;
    for (; i < n && src[i] != 0; ++i) {
        dst[i] = src[i];
    }
    for (; i < n; ++i) {
        dst[i] = 0;
    }
    return dst;
}

char16_t* oskel_wcsncat_2(char16_t* dst, char16_t const* src, unsigned long n) {
    char16_t* end = dst + oskel_wcslen_2(dst);
    for (unsigned long i = 0; i < n && src[i] != 0; ++i) {
        *end++ = src[i];
    }
    *end = 0;
    return dst;
}

char16_t const* oskel_wcsstr_2(char16_t const* text, char16_t const* part) {
    if (text == nullptr || text[0] == 0) {
        return nullptr;
    }
    if (part == nullptr || part[0] == 0) {
        return text;
    }
    for (; *text != 0; ++text) {
        unsigned long k = 0;
        while (part[k] != 0 && text[k] == part[k]) {
            ++k;
        }
        if (part[k] == 0) {
            return text;
        }
    }
    return nullptr;
}

namespace {

// Formats the Windows wide template and copies up to count units; returns the
// full length of the result in units, or -1 when the formatter failed (for
// example on a character the C library cannot convert), with an empty text in
// the buffer rather than a success with nothing written.
long FormatWide(char16_t* buffer, unsigned long count, char16_t const* format, va_list args) {
    CString pattern(format, -2);
    CTextUtilities::ConvertFromMSFormatString(pattern, true);
    // A failed format leaves its target unchanged; non-characters mark that,
    // as no template produces them.
    static char16_t const kUnchanged[] = {0xFFFF, 0xFFFE, 0xFFFF};
    CString const unchanged(kUnchanged, 3);
    CString result(unchanged);
    result.VFormat(pattern, args);
    if (result.Compare(unchanged) == 0) {
        if (count > 0) {
            buffer[0] = 0;
        }
        return -1;
    }
    long const length = result.GetUTF16CodeUnitCount();
    if (count > 0) {
        result.GetWideInBuffer(buffer, static_cast<long>(count));
    }
    return length;
}

} // namespace

int oskel_vswprintf_2(char16_t* buffer, unsigned long count, char16_t const* format, va_list args) {
    long const length = FormatWide(buffer, count, format, args);
    return length < 0 || static_cast<unsigned long>(length) > count ? -1 : static_cast<int>(length);
}

int oskel_vsnwprintf_2(char16_t* buffer, unsigned long count, char16_t const* format, va_list args) {
    long const length = FormatWide(buffer, count, format, args);
    return length >= 0 && static_cast<unsigned long>(length) < count ? static_cast<int>(length) : -1;
}
