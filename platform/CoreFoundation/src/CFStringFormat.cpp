// CFStringCreateWithFormat: printf conversions one at a time through snprintf,
// object (%@) and UniChar (%S, %C) conversions by hand.

#include "CFInternal.h"
#include "CoreFoundation/CFNumber.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

void AppendBytes(std::u16string& out, const char* bytes, size_t n) {
    // Numbers and most %s texts are ASCII: no decoder needed.
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i) ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii) {
        for (size_t i = 0; i < n; ++i) out += static_cast<char16_t>(bytes[i]);
        return;
    }
    CFStringRef s = CFStringCreateWithBytes(kCFAllocatorSystemDefault, reinterpret_cast<const UInt8*>(bytes),
                                            static_cast<CFIndex>(n), kCFStringEncodingUTF8, false);
    if (s == nullptr) {
        s = CFStringCreateWithBytes(kCFAllocatorSystemDefault, reinterpret_cast<const UInt8*>(bytes),
                                    static_cast<CFIndex>(n), kCFStringEncodingMacRoman, false);
    }
    if (s == nullptr) return;
    if (CFStringGetLength(s) > 0) {
        out.append(reinterpret_cast<const char16_t*>(CFStringGetCharactersPtr(s)),
                   static_cast<size_t>(CFStringGetLength(s)));
    }
    CFRelease(s);
}

void AppendPadded(std::u16string& out, const std::u16string& piece, bool leftAlign, long width) {
    long pad = width - static_cast<long>(piece.size());
    if (pad > 0 && !leftAlign) out.append(static_cast<size_t>(pad), u' ');
    out += piece;
    if (pad > 0 && leftAlign) out.append(static_cast<size_t>(pad), u' ');
}

template <typename T>
void AppendPrintf(std::u16string& out, const std::string& spec, T value) {
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        AppendBytes(out, small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    AppendBytes(out, big.data(), static_cast<size_t>(n));
}

CFStringRef NumberText(CFNumberRef number) {
    char text[64];
    if (CFNumberIsFloatType(number)) {
        double v = 0;
        CFNumberGetValue(number, kCFNumberFloat64Type, &v);
        *std::to_chars(text, text + sizeof text - 1, v).ptr = 0;
    } else {
        long long v = 0;
        CFNumberGetValue(number, kCFNumberLongLongType, &v);
        std::snprintf(text, sizeof text, "%lld", v);
    }
    return CFStringCreateWithCString(kCFAllocatorSystemDefault, text, kCFStringEncodingASCII);
}

bool Format(std::u16string& out, CFStringRef format, va_list args) {
    const UniChar* f = CFStringGetCharactersPtr(format);
    const size_t n = static_cast<size_t>(CFStringGetLength(format));
    size_t i = 0;
    while (i < n) {
        if (f[i] != '%') {
            out += static_cast<char16_t>(f[i++]);
            continue;
        }
        const size_t start = i++;
        std::string spec = "%";
        bool leftAlign = false;
        while (i < n && std::strchr("-+ #0'", static_cast<char>(f[i])) && f[i] < 0x80) {
            if (f[i] == '-') leftAlign = true;
            spec += static_cast<char>(f[i++]);
        }
        long width = 0;
        if (i < n && f[i] == '*') {
            long w = va_arg(args, int);
            if (w < 0) {
                // A negative width means left alignment (the flags end here).
                w = -w;
                if (!leftAlign) spec += '-';
                leftAlign = true;
            }
            width = w;
            spec += std::to_string(w);
            ++i;
        } else {
            while (i < n && f[i] >= '0' && f[i] <= '9') {
                width = width * 10 + (f[i] - '0');
                spec += static_cast<char>(f[i++]);
            }
        }
        if (i < n && f[i] == '$') { // positional: not supported, copied as text
            i = start + 1;
            out += u'%';
            continue;
        }
        if (i < n && f[i] == '.') {
            spec += '.';
            ++i;
            if (i < n && f[i] == '*') {
                spec += std::to_string(va_arg(args, int));
                ++i;
            } else {
                while (i < n && f[i] >= '0' && f[i] <= '9') spec += static_cast<char>(f[i++]);
            }
        }
        std::string length;
        while (i < n && std::strchr("hlqLztj", static_cast<char>(f[i])) && f[i] < 0x80) length += static_cast<char>(f[i++]);
        if (i >= n) { // the format ends inside a conversion: keep the text
            for (size_t k = start; k < n; ++k) out += static_cast<char16_t>(f[k]);
            break;
        }
        const char16_t c = static_cast<char16_t>(f[i++]);
        const std::string lengthSpec = length == "q" ? "ll" : length;
        switch (c) {
        case '%': out += u'%'; break;
        case 'd': case 'i': case 'D': {
            std::string s = spec + (c == 'D' ? "l" : lengthSpec) + "d";
            if (c == 'D' || length == "l") AppendPrintf(out, s, va_arg(args, long));
            else if (length == "ll" || length == "q") AppendPrintf(out, s, va_arg(args, long long));
            else if (length == "z") AppendPrintf(out, s, va_arg(args, ptrdiff_t));
            else if (length == "t") AppendPrintf(out, s, va_arg(args, ptrdiff_t));
            else if (length == "j") AppendPrintf(out, s, va_arg(args, intmax_t));
            else AppendPrintf(out, s, va_arg(args, int));
            break;
        }
        case 'o': case 'u': case 'x': case 'X': case 'O': case 'U': {
            char conv = c == 'O' ? 'o' : (c == 'U' ? 'u' : static_cast<char>(c));
            bool isLong = c == 'O' || c == 'U' || length == "l";
            std::string s = spec + (isLong ? "l" : lengthSpec) + conv;
            if (isLong) AppendPrintf(out, s, va_arg(args, unsigned long));
            else if (length == "ll" || length == "q") AppendPrintf(out, s, va_arg(args, unsigned long long));
            else if (length == "z") AppendPrintf(out, s, va_arg(args, size_t));
            else if (length == "t") AppendPrintf(out, s, va_arg(args, size_t));
            else if (length == "j") AppendPrintf(out, s, va_arg(args, uintmax_t));
            else AppendPrintf(out, s, va_arg(args, unsigned int));
            break;
        }
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            if (length == "L") AppendPrintf(out, spec + "L" + static_cast<char>(c), va_arg(args, long double));
            else AppendPrintf(out, spec + static_cast<char>(c), va_arg(args, double));
            break;
        case 'c':
            if (length == "l") AppendPrintf(out, spec + "lc", va_arg(args, wint_t));
            else AppendPrintf(out, spec + "c", va_arg(args, int));
            break;
        case 's':
            if (length == "l") {
                const wchar_t* w = va_arg(args, const wchar_t*);
                AppendPrintf(out, spec + "ls", w ? w : L"(null)");
            } else {
                const char* s = va_arg(args, const char*);
                AppendPrintf(out, spec + "s", s ? s : "(null)");
            }
            break;
        case 'p': AppendPrintf(out, spec + "p", va_arg(args, void*)); break;
        case 'n': (void)va_arg(args, void*); break; // never written through
        case '@': {
            CFTypeRef object = va_arg(args, CFTypeRef);
            std::u16string piece;
            if (object == nullptr) {
                piece = u"(null)";
            } else {
                CFStringRef text = nullptr;
                if (CFGetTypeID(object) == CFStringGetTypeID()) {
                    text = static_cast<CFStringRef>(CFRetain(object));
                } else if (CFGetTypeID(object) == CFNumberGetTypeID()) {
                    text = NumberText(static_cast<CFNumberRef>(object)); // its value, as the original prints it
                } else {
                    text = CFCopyDescription(object);
                }
                if (text && CFStringGetLength(text) > 0) {
                    piece.assign(reinterpret_cast<const char16_t*>(CFStringGetCharactersPtr(text)),
                                 static_cast<size_t>(CFStringGetLength(text)));
                }
                if (text) CFRelease(text);
            }
            AppendPadded(out, piece, leftAlign, width);
            break;
        }
        case 'S': {
            const UniChar* units = va_arg(args, const UniChar*);
            std::u16string piece = u"(null)";
            if (units) {
                piece.clear();
                for (const UniChar* p = units; *p; ++p) piece += static_cast<char16_t>(*p);
            }
            AppendPadded(out, piece, leftAlign, width);
            break;
        }
        case 'C': AppendPadded(out, std::u16string(1, static_cast<char16_t>(va_arg(args, int))), leftAlign, width); break;
        default: // unknown conversion: copied as text, no argument taken
            for (size_t k = start; k < i; ++k) out += static_cast<char16_t>(f[k]);
            break;
        }
    }
    return true;
}

} // namespace

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc, CFDictionaryRef, CFStringRef format,
                                                 va_list arguments) {
    if (format == nullptr) return nullptr;
    std::u16string out;
    va_list copy;
    va_copy(copy, arguments);
    Format(out, format, copy);
    va_end(copy);
    return CFStringCreateWithCharacters(alloc, reinterpret_cast<const UniChar*>(out.data()),
                                        static_cast<CFIndex>(out.size()));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format, ...) {
    va_list args;
    va_start(args, format);
    CFStringRef result = CFStringCreateWithFormatAndArguments(alloc, formatOptions, format, args);
    va_end(args);
    return result;
}

void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef, CFStringRef format,
                                      va_list arguments) {
    if (theString == nullptr || format == nullptr) return;
    std::u16string out;
    va_list copy;
    va_copy(copy, arguments);
    Format(out, format, copy);
    va_end(copy);
    CFStringAppendCharacters(theString, reinterpret_cast<const UniChar*>(out.data()), static_cast<CFIndex>(out.size()));
}

void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format, ...) {
    va_list args;
    va_start(args, format);
    CFStringAppendFormatAndArguments(theString, formatOptions, format, args);
    va_end(args);
}
