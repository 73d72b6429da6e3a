// Code pages and the narrow text functions. The narrow encoding is whatever
// character set the run-time locale names ("de_DE.ISO8859-15" -> Latin 9).

#include "Text/TovrashMultiByte.h"

#include <clocale>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "Dizi/NMutex.h"
#include "Text/PrintfHelper.h"
#include "Tovrash/CRT.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinNls.h"

namespace Tovrash {
namespace {

bool EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

struct EncodingRow {
    const char* suffix;
    unsigned int encoding;
};

constexpr EncodingRow kEncodingTable[] = {
    {"utf-8", kVrashEncodingUTF8},        {"us-ascii", kVrashEncodingASCII},
    {"macintosh", kVrashEncodingMacRoman}, {"iso-8859-1", kVrashEncodingISOLatin1},
    {"windows-1252", kVrashEncodingWindowsLatin1}, {"cp-1252", kVrashEncodingWindowsLatin1},
    {"utf-16", kVrashEncodingUTF16},      {"utf-16be", kVrashEncodingUTF16BE},
    {"utf-16le", kVrashEncodingUTF16LE},  {"utf-32", kVrashEncodingUTF32},
    {"utf-32be", kVrashEncodingUTF32BE},  {"utf-32le", kVrashEncodingUTF32LE},
};

// The character-set suffix of the current LC_CTYPE locale, or null.
const char* LocaleSuffix() {
    const char* name = tovrash_setlocale(LC_CTYPE, nullptr);
    if (!name) return nullptr;
    const char* dot = std::strchr(name, '.');
    return dot ? dot + 1 : nullptr;
}

// Conversions need an encoding the stand-in can run; an unknown locale
// suffix converts as UTF-8, like a code page CoreFoundation does not know.
CFStringEncoding Usable(CFStringEncoding encoding) {
    if (encoding == kCFStringEncodingInvalidId) return kCFStringEncodingUTF8;
    return encoding;
}

CFStringEncoding EncodingForCodePage(UINT codePage) {
    if (codePage == CP_UTF8) return kCFStringEncodingUTF8;
    if (codePage == CP_ACP) return Usable(GetVrashMultiByteEncodingCF());
    CFStringEncoding encoding = CFStringConvertWindowsCodepageToEncoding(codePage);
    return encoding == kCFStringEncodingInvalidId ? kCFStringEncodingUTF8 : encoding;
}

std::size_t WideLength(const char16_t* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// UTF-16 units to bytes: plain ASCII text needs no CoreFoundation round trip
// in the ASCII-compatible encodings.
bool IsAsciiCompatible(CFStringEncoding encoding) {
    switch (encoding) {
    case kCFStringEncodingUTF8:
    case kCFStringEncodingASCII:
    case kCFStringEncodingWindowsLatin1:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingISOLatin9:
    case kCFStringEncodingISOLatin2:
    case kCFStringEncodingMacRoman:
        return true;
    default:
        return false;
    }
}

bool AllAscii(const char16_t* units, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (units[i] >= 0x80) return false;
    }
    return true;
}

bool AllAscii(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    }
    return true;
}

}  // namespace

CFStringEncoding GetVrashMultiByteEncodingCF() {
    const char* suffix = LocaleSuffix();
    if (!suffix) return CFStringConvertWindowsCodepageToEncoding(1252);
    // The same suffix comes back on almost every call: remember the last answer.
    thread_local std::string lastSuffix;
    thread_local CFStringEncoding lastEncoding = kCFStringEncodingInvalidId;
    thread_local bool known = false;
    if (known && lastSuffix == suffix) return lastEncoding;
    CFStringRef name = CFStringCreateWithCString(nullptr, suffix, kCFStringEncodingUTF8);
    CFStringEncoding encoding = name ? CFStringConvertIANACharSetNameToEncoding(name) : kCFStringEncodingInvalidId;
    if (name) CFRelease(name);
    lastSuffix = suffix;
    lastEncoding = encoding;
    known = true;
    return encoding;
}

unsigned int GetVrashMultiByteEncoding() {
    const char* suffix = LocaleSuffix();
    if (!suffix) return kVrashEncodingWindowsLatin1;
    for (const EncodingRow& row : kEncodingTable) {
        if (EqualsIgnoringCase(suffix, row.suffix)) return row.encoding;
    }
    return kVrashEncodingWindowsLatin1;
}

CFStringEncoding GetCFEncodingForVrashEncoding(unsigned int encoding) {
    switch (encoding) {
    case kVrashEncodingUTF8: return kCFStringEncodingUTF8;
    case kVrashEncodingUTF16: return kCFStringEncodingUTF16;
    case kVrashEncodingUTF16BE: return kCFStringEncodingUTF16BE;
    case kVrashEncodingUTF16LE: return kCFStringEncodingUTF16LE;
    case kVrashEncodingUTF32: return kCFStringEncodingUTF32;
    case kVrashEncodingUTF32BE: return kCFStringEncodingUTF32BE;
    case kVrashEncodingUTF32LE: return kCFStringEncodingUTF32LE;
    case kVrashEncodingASCII: return kCFStringEncodingASCII;
    case kVrashEncodingMacRoman: return kCFStringEncodingMacRoman;
    case kVrashEncodingISOLatin1: return kCFStringEncodingISOLatin1;
    default: return kCFStringEncodingWindowsLatin1;
    }
}

std::size_t MultiByteCharacterLength(const char* bytes, std::size_t count, CFStringEncoding encoding) {
    if (count == 0) return 0;
    // Every code page an ANSI page can be keeps ASCII bytes single.
    if (static_cast<unsigned char>(bytes[0]) < 0x80) return 1;
    encoding = Usable(encoding);
    constexpr std::size_t kLongestCharacter = 4;  // GB 18030, UTF-8
    const std::size_t longest = count < kLongestCharacter ? count : kLongestCharacter;
    for (std::size_t n = 1; n <= longest; ++n) {
        CFStringRef decoded =
            CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes), static_cast<CFIndex>(n), encoding,
                                    false);
        if (decoded) {
            CFRelease(decoded);
            return n;
        }
    }
    return 1;
}

std::size_t MultiByteCutLength(const char* bytes, std::size_t count, std::size_t limit, CFStringEncoding encoding) {
    if (count <= limit) return count;
    std::size_t at = 0;
    while (at < count) {
        const std::size_t next = at + MultiByteCharacterLength(bytes + at, count - at, encoding);
        if (next > limit) break;
        at = next;
    }
    return at;
}

CString DecodeVrashMultiByte(const char* text) {
    if (!text) return CString();
    return CString(text, -2, Usable(GetVrashMultiByteEncodingCF()));
}

void AppendInEncoding(std::string& out, const char16_t* units, std::size_t count, CFStringEncoding encoding) {
    if (count == 0) return;
    encoding = Usable(encoding);
    if (IsAsciiCompatible(encoding) && AllAscii(units, count)) {
        const std::size_t at = out.size();
        out.resize(at + count);
        for (std::size_t i = 0; i < count; ++i) out[at + i] = static_cast<char>(units[i]);
        return;
    }
    CFStringRef text = CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units),
                                                    static_cast<CFIndex>(count));
    if (!text) return;
    const CFIndex maximum = CFStringGetMaximumSizeForEncoding(static_cast<CFIndex>(count), encoding);
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(maximum));
    CFIndex used = 0;
    CFStringGetBytes(text, CFRangeMake(0, static_cast<CFIndex>(count)), encoding, '?', false,
                     reinterpret_cast<UInt8*>(out.data() + at), maximum, &used);
    out.resize(at + static_cast<std::size_t>(used));
    CFRelease(text);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wideText, int length, LPSTR destination, int size, LPCSTR,
                        LPBOOL) {
    if (!wideText || length == 0 || size < 0 || (size > 0 && !destination)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t count;
    bool terminated;
    if (length < 0) {
        count = WideLength(wideText);
        terminated = true;
    } else if (wideText[length - 1] == 0) {
        count = 0;
        while (wideText[count]) ++count;
        terminated = true;
    } else {
        count = static_cast<std::size_t>(length);
        terminated = false;
    }
    const CFStringEncoding encoding = EncodingForCodePage(codePage);
    const std::size_t terminatorBytes = terminated ? (codePage == 1200 ? 2 : 1) : 0;

    std::size_t converted;
    if (IsAsciiCompatible(encoding) && AllAscii(wideText, count)) {
        converted = count;
        if (size > 0 && count + terminatorBytes <= static_cast<std::size_t>(size)) {
            for (std::size_t i = 0; i < count; ++i) destination[i] = static_cast<char>(wideText[i]);
        }
    } else {
        CFStringRef text = CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(wideText),
                                                        static_cast<CFIndex>(count));
        if (!text) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        CFIndex used = 0;
        const CFRange all = CFRangeMake(0, static_cast<CFIndex>(count));
        if (size == 0) {
            CFStringGetBytes(text, all, encoding, '?', false, nullptr, 0, &used);
            converted = static_cast<std::size_t>(used);
        } else {
            CFIndex units = CFStringGetBytes(text, all, encoding, '?', false, reinterpret_cast<UInt8*>(destination),
                                             size, &used);
            converted = static_cast<std::size_t>(used);
            if (units != static_cast<CFIndex>(count)) converted = static_cast<std::size_t>(size) + 1;  // did not fit
        }
        CFRelease(text);
    }
    const std::size_t needed = converted + terminatorBytes;
    if (needed > static_cast<std::size_t>(INT32_MAX)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (size == 0) return static_cast<int>(needed);
    if (needed > static_cast<std::size_t>(size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (std::size_t i = 0; i < terminatorBytes; ++i) destination[converted + i] = 0;
    return static_cast<int>(needed);
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, LPWSTR destination, int count) {
    if (!text || length == 0 || length < -1 || count < 0 || (count > 0 && !destination)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (count == 0) {
        // An upper bound: one unit per byte and the terminator.
        std::size_t bytes = length == -1 ? std::strlen(text) : static_cast<std::size_t>(length);
        return bytes >= static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(bytes + 1);
    }
    std::size_t bytes;
    if (length == -1) bytes = std::strlen(text);
    else if (text[length - 1] == 0) bytes = std::strlen(text);
    else bytes = static_cast<std::size_t>(length);

    const CFStringEncoding encoding = EncodingForCodePage(codePage);
    std::size_t units;
    if (IsAsciiCompatible(encoding) && AllAscii(text, bytes)) {
        units = bytes;
        const std::size_t n = units < static_cast<std::size_t>(count) ? units : static_cast<std::size_t>(count);
        for (std::size_t i = 0; i < n; ++i) destination[i] = static_cast<char16_t>(text[i]);
    } else {
        CFStringRef decoded = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text),
                                                      static_cast<CFIndex>(bytes), encoding, false);
        units = decoded ? static_cast<std::size_t>(CFStringGetLength(decoded)) : 0;
        const std::size_t n = units < static_cast<std::size_t>(count) ? units : static_cast<std::size_t>(count);
        if (n > 0) CFStringGetCharacters(decoded, CFRangeMake(0, static_cast<CFIndex>(n)), reinterpret_cast<UniChar*>(destination));
        if (decoded) CFRelease(decoded);
    }
    if (units < static_cast<std::size_t>(count)) destination[units] = 0;
    return static_cast<int>(units) + (length == -1 ? 1 : 0);
}

void WideStringToMultiByte(LPCWSTR wideText, LPSTR destination) {
    if (!wideText || !destination) return;
    const std::size_t length = WideLength(wideText);
    if (length == 0) {
        destination[0] = 0;
        return;
    }
    const int capacity = static_cast<int>(length + 1);
    int written = WideCharToMultiByte(CP_ACP, 0, wideText, static_cast<int>(length), destination, capacity, nullptr,
                                      nullptr);
    destination[written > 0 ? written : 0] = 0;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = tovrash_vsnprintf(buffer, 1024, format, arguments);
    va_end(arguments);
    return result;
}

int lstrcmpA(LPCSTR first, LPCSTR second) {
    if (!first) return second ? -1 : 0;
    if (!second) return 1;
    for (;; ++first, ++second) {
        if (*first == 0) return *second == 0 ? 0 : -1;
        if (*second == 0) return 1;
        if (*first == *second) continue;
        auto wordLike = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '\'';
        };
        const bool a = wordLike(*first);
        const bool b = wordLike(*second);
        if (a && !b) return 1;
        if (b && !a) return -1;
        return static_cast<signed char>(*first) < static_cast<signed char>(*second) ? -1 : 1;
    }
}

int lstrcmpiA(LPCSTR first, LPCSTR second) {
    if (!first || !second) return lstrcmpA(first, second);
    const CFStringEncoding encoding = Usable(GetVrashMultiByteEncodingCF());
    CString a(first, -2, encoding);
    CString b(second, -2, encoding);
    a.MakeLower();
    b.MakeLower();
    std::string lowerA(a.GetNarrow(encoding));
    return lstrcmpA(lowerA.c_str(), b.GetNarrow(encoding));
}

void OutputDebugStringA(LPCSTR text) {
    if (text) DecodeVrashMultiByte(text);
}

void OutputDebugStringW(LPCWSTR) {}

CString _FormatMessageCore(DWORD flags, const void* source, DWORD messageId, va_list* arguments) {
    CString text;
    if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
        text = CString("System", -2, kCFStringEncodingUTF8);
    } else if (flags & FORMAT_MESSAGE_FROM_HMODULE) {
        text = CString("Module", -2, kCFStringEncodingUTF8);
    } else if (!(flags & FORMAT_MESSAGE_FROM_STRING)) {
        text = CString("App", -2, kCFStringEncodingUTF8);
    } else {
        text = DecodeVrashMultiByte(static_cast<const char*>(source));
    }
    if (!(flags & FORMAT_MESSAGE_FROM_STRING)) {
        CString base(text);
        text.Format(u"%S (%d)", base.GetUTF16(), static_cast<int>(messageId));
    }
    if (!(flags & FORMAT_MESSAGE_IGNORE_INSERTS) && arguments) {
        va_list copy;
        va_copy(copy, *arguments);
        text.VFormatMessage(text, copy);
        va_end(copy);
    }
    return text;
}

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     va_list* arguments) {
    if (!buffer) return 0;
    CString text = _FormatMessageCore(flags, source, messageId, arguments);
    const CFStringEncoding encoding = Usable(GetVrashMultiByteEncodingCF());
    const long textSize = text.GetSizeForEncoding(encoding);
    char* target = buffer;
    long room = static_cast<long>(size);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        if (room < textSize + 1) room = textSize + 1;
        target = static_cast<char*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, static_cast<SIZE_T>(room)));
        *reinterpret_cast<char**>(buffer) = target;
        if (!target) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
    }
    if (room > 0) {
        // Truncated text keeps its terminator.
        text.GetNarrowInBuffer(target, room - 1, encoding);
        target[room - 1] = 0;
    }
    return static_cast<DWORD>(textSize);
}

// ---- 4-byte wide literals as 2-byte strings -----------------------------------------

namespace {

struct WideKeyLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        // wcscmp order: code points as unsigned values.
        return std::u32string_view(reinterpret_cast<const char32_t*>(a.data()), a.size()) <
               std::u32string_view(reinterpret_cast<const char32_t*>(b.data()), b.size());
    }
};

NMutex& CacheMutex() {
    static NMutex* mutex = new NMutex();
    return *mutex;
}

std::map<std::wstring, char16_t*, WideKeyLess>& Cache() {
    static auto* cache = new std::map<std::wstring, char16_t*, WideKeyLess>();
    return *cache;
}

}  // namespace

const WCHAR* TovrashGet2ByteFor4ByteString(const wchar_t* text) {
    static const char16_t kEmpty[1] = {0};
    if (!text || !*text) return kEmpty;
    NMutex& mutex = CacheMutex();
    NMutexLock hold(mutex);
    std::wstring key(text);
    auto& cache = Cache();
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;

    // Characters above U+FFFF become surrogate pairs so that no text is lost.
    std::size_t units = 0;
    for (wchar_t c : key) units += static_cast<std::uint32_t>(c) > 0xFFFF && static_cast<std::uint32_t>(c) <= 0x10FFFF ? 2 : 1;
    auto* copy = static_cast<char16_t*>(std::malloc((units + 1) * sizeof(char16_t)));
    if (!copy) return kEmpty;
    std::size_t at = 0;
    for (wchar_t c : key) {
        auto cp = static_cast<std::uint32_t>(c);
        if (cp > 0x10FFFF) {
            copy[at++] = 0xFFFD;
        } else if (cp > 0xFFFF) {
            cp -= 0x10000;
            copy[at++] = static_cast<char16_t>(0xD800 | (cp >> 10));
            copy[at++] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            copy[at++] = static_cast<char16_t>(cp);
        }
    }
    copy[at] = 0;
    cache.emplace(std::move(key), copy);
    return copy;
}

}  // namespace Tovrash
