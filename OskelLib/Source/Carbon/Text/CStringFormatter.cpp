#include "Carbon/Text/CStringFormatter.h"

#include <locale.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFString.h"
#include "Dizi/NMutex.h"

int CString::sMaxFormatBufferSize = 524288;
long CString::sLargestFormatBufferSize = 0;

namespace {

constexpr std::size_t kMeasureScratchSize = 4096;

// The one output buffer every format call shares; it only grows, except that a
// call which needed more than sMaxFormatBufferSize drops it again.
struct SharedFormatBuffer {
    NMutex theMutex;
    char* buffer = nullptr;
    long currentBufferSize = 0;

    ~SharedFormatBuffer() {
        std::free(buffer);
        buffer = nullptr;
        currentBufferSize = 0;
    }

    // Caller holds theMutex.
    char* Reserve(int measuredLength) {
        if (measuredLength < currentBufferSize) return buffer;
        const long required = static_cast<long>(measuredLength) + 1;
        std::free(buffer);
        buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(required)));
        if (buffer == nullptr) {
            currentBufferSize = 0;
            throw std::bad_alloc();
        }
        currentBufferSize = required;
        if (required > CString::sLargestFormatBufferSize) CString::sLargestFormatBufferSize = required;
        return buffer;
    }

    // Caller holds theMutex.
    void DropIfLarge() {
        if (currentBufferSize > CString::sMaxFormatBufferSize) {
            std::free(buffer);
            buffer = nullptr;
            currentBufferSize = 0;
        }
    }
};

SharedFormatBuffer& SharedBuffer() {
    static SharedFormatBuffer shared;
    return shared;
}

// Ends a va_copy on every way out, exceptions included.
struct ArgsCopy {
    va_list args;
    explicit ArgsCopy(va_list source) { va_copy(args, source); }
    ~ArgsCopy() { va_end(args); }
    ArgsCopy(const ArgsCopy&) = delete;
    ArgsCopy& operator=(const ArgsCopy&) = delete;
};

CString DecodeUTF8(const char* bytes, std::size_t length) {
    return CString(bytes, static_cast<long>(length), kCFStringEncodingUTF8);
}

bool IsStandardConversion(char c) {
    switch (c) {
    case 'A': case 'C': case 'E': case 'F': case 'G': case 'X':
    case 'a': case 'c': case 'd': case 'e': case 'f': case 'g': case 'i':
    case 'n': case 'o': case 'p': case 's': case 'u': case 'x':
        return true;
    default:
        return false;
    }
}

char LowerASCII(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A padded or cut "%S" is printed by vsnprintf as "%ls", which encodes through
// the thread's LC_CTYPE; the result is decoded as UTF-8, so encode as UTF-8
// whatever locale the process runs in.
locale_t UTF8CTypeLocale() {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8;
}

// The two-byte string as host-order UTF-32 for "%ls"; an unpaired surrogate
// becomes '?', as the string's own conversions write characters they cannot
// carry.
std::wstring ToUTF32(const char16_t* text) {
    std::wstring out;
    for (std::size_t i = 0; text[i] != 0; ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out.push_back(L'?');
        } else {
            out.push_back(static_cast<wchar_t>(unit));
        }
    }
    return out;
}

// Formats one two-byte string as the conversion "%<flags/width/precision>S".
CString FormatWideConversion(std::string_view conversion, const char16_t* text) {
    if (conversion == "%") return CString(text, -2);
    const std::wstring wide = ToUTF32(text);
    std::string nestedTemplate(conversion);
    nestedTemplate += "ls";
    CString result;
    const locale_t utf8 = UTF8CTypeLocale();
    const locale_t previous = utf8 ? uselocale(utf8) : static_cast<locale_t>(nullptr);
    try {
        result.Format(DecodeUTF8(nestedTemplate.data(), nestedTemplate.size()), wide.c_str());
    } catch (...) {
        if (utf8) uselocale(previous);
        throw;
    }
    if (utf8) uselocale(previous);
    return result;
}

} // namespace

namespace CStringFormatter {

TemplateScan MarkWideConversions(std::string& text) {
    TemplateScan scan;
    std::size_t searchFrom = 0;
    for (;;) {
        const std::size_t percent = text.find('%', searchFrom);
        if (percent == std::string::npos) return scan;
        std::size_t at = percent + 1;
        for (;;) {
            if (at >= text.size()) {
                scan.unfinishedConversion = percent;
                return scan;
            }
            const char c = text[at];
            if (IsStandardConversion(c) || c == '%' || c == 'Z') {
                searchFrom = at + 1;
                break;
            }
            if (c == 'S') {
                text.insert(percent, kWideStringReplacement);
                scan.wideMarkers.push_back(percent);
                searchFrom = at + 1 + kWideStringReplacement.size();
                break;
            }
            ++at;
        }
    }
}

std::vector<std::size_t> FindWrapperStrings(std::string_view text) {
    std::vector<std::size_t> found;
    const std::size_t n = kWrapperString.size();
    for (std::size_t i = 0; i + n <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < n && LowerASCII(text[i + k]) == LowerASCII(kWrapperString[k])) ++k;
        if (k == n) {
            found.push_back(i);
            i += n - 1;
        }
    }
    return found;
}

std::u16string RewriteMessageInserts(std::u16string_view text) {
    enum class Mode { FirstCharacter, Digits, Format };
    std::u16string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t percent = text.find(u'%', at);
        if (percent == std::u16string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, percent - at));

        std::size_t replaced = 1;
        std::u16string replacement;
        Mode mode = Mode::FirstCharacter;
        for (std::size_t i = percent + 1; i < text.size(); ++i) {
            const char16_t c = text[i];
            bool stop = false;
            switch (mode) {
            case Mode::FirstCharacter:
                if (c == u' ' || c == u'!' || c == u'.') {
                    replacement.assign(1, c);
                    replaced = 2;
                    stop = true;
                } else if (c == u'%') {
                    replacement = u"%";
                    replaced = 2;
                    stop = true;
                } else if (c == u'n') {
                    replacement = u"\r";
                    replaced = 2;
                    stop = true;
                } else if (c == u's') {
                    replacement = u"%S";
                    replaced = 2;
                    stop = true;
                } else if (c >= u'0' && c <= u'9') {
                    replacement = u"%S";
                    replaced = 2;
                    mode = Mode::Digits;
                }
                // anything else is passed over
                break;
            case Mode::Digits:
                if (c >= u'0' && c <= u'9') {
                    ++replaced;
                } else if (c == u'!') {
                    replacement = u"%";
                    ++replaced;
                    mode = Mode::Format;
                } else {
                    stop = true;
                }
                break;
            case Mode::Format:
                ++replaced;
                if (c == u'!') stop = true;
                else replacement.push_back(c);
                break;
            }
            if (stop) break;
        }
        out.append(replacement);
        at = percent + replaced;
    }
    return out;
}

long GetSharedBufferSize() {
    SharedFormatBuffer& shared = SharedBuffer();
    NMutexLock lock(shared.theMutex);
    return shared.currentBufferSize;
}

} // namespace CStringFormatter

void CString::VFormat(const CString& format, va_list args) {
    using namespace CStringFormatter;

    std::string tmpl(format.GetUTF8());
    const TemplateScan scan = MarkWideConversions(tmpl);
    const std::vector<std::size_t>& inserted = scan.wideMarkers;
    // A template that ends inside a conversion ("100%"): the Mac's vsnprintf
    // prints the text before it, glibc's refuses the whole template (and the
    // sanitizers' printf checks abort on it). Print the text before it here too.
    if (scan.unfinishedConversion != std::string::npos) tmpl.resize(scan.unfinishedConversion);

    int measured;
    {
        // glibc measures into a null buffer 64 bytes at a time, several times
        // slower than printing into memory; a scratch block makes the
        // measuring pass of ordinary texts as fast as the producing one.
        char scratch[kMeasureScratchSize];
        ArgsCopy measureArgs(args);
        measured = std::vsnprintf(scratch, sizeof scratch, tmpl.c_str(), measureArgs.args);
    }
    if (measured < 0) return;

    if (inserted.empty()) {
        SharedFormatBuffer& shared = SharedBuffer();
        NMutexLock lock(shared.theMutex);
        char* out = shared.Reserve(measured);
        const int written = std::vsnprintf(out, static_cast<std::size_t>(measured) + 1, tmpl.c_str(), args);
        if (written >= 0) *this = DecodeUTF8(out, static_cast<std::size_t>(std::min(written, measured)));
        shared.DropIfLarge();
        return;
    }

    // Kept for telling our markers apart from look-alikes in the arguments.
    ArgsCopy spareArgs(args);
    std::string produced;
    {
        SharedFormatBuffer& shared = SharedBuffer();
        NMutexLock lock(shared.theMutex);
        char* out = shared.Reserve(measured);
        const int written = std::vsnprintf(out, static_cast<std::size_t>(measured) + 1, tmpl.c_str(), args);
        if (written >= 0) produced.assign(out, static_cast<std::size_t>(std::min(written, measured)));
        shared.DropIfLarge();
        if (written < 0) return;
    }

    std::vector<std::size_t> markers = FindWrapperStrings(produced);
    if (markers.size() != inserted.size()) {
        // The marker text also came from an argument or the template itself.
        // Format once more with our markers altered: only ours change.
        std::string altered = tmpl;
        for (std::size_t at : inserted) altered[at] = '#';
        std::string alteredOut(produced.size() + 1, '\0');
        const int written = std::vsnprintf(alteredOut.data(), alteredOut.size(), altered.c_str(), spareArgs.args);
        alteredOut.resize(written < 0 ? 0 : std::min(static_cast<std::size_t>(written), produced.size()));
        std::vector<std::size_t> ours;
        for (std::size_t at : markers) {
            if (at < alteredOut.size() && alteredOut[at] != produced[at]) ours.push_back(at);
        }
        markers.swap(ours);
    }

    // Invalid UTF-8 in any piece leaves the whole result empty, as decoding
    // it in one piece would (what lies between the pieces is ASCII).
    bool invalid = false;
    const auto piece = [&](std::size_t from, std::size_t to) {
        CString decoded = DecodeUTF8(produced.data() + from, to - from);
        if (to > from && decoded.IsEmpty()) invalid = true;
        return decoded;
    };

    CString result;
    std::size_t copiedUpTo = 0;
    for (std::size_t marker : markers) {
        const std::size_t conversion = marker + kWrapperString.size() + kPointerTextLength;
        if (conversion >= produced.size()) break;
        std::size_t end = conversion;
        while (end < produced.size() && produced[end] != 'S' && produced[end] != 's') ++end;
        if (end >= produced.size()) break;

        const std::string pointerText = produced.substr(marker + kWrapperString.size(), kPointerTextLength);
        const auto* text = reinterpret_cast<const char16_t*>(
            static_cast<std::uintptr_t>(std::strtoull(pointerText.c_str(), nullptr, 16)));

        result += piece(copiedUpTo, marker);
        if (invalid) break;
        if (text == nullptr) {
            result += DecodeUTF8(kNullPointerString.data(), kNullPointerString.size());
        } else {
            result += FormatWideConversion(std::string_view(produced).substr(conversion, end - conversion), text);
        }
        copiedUpTo = end + 1;
    }
    if (!invalid) result += piece(copiedUpTo, produced.size());
    *this = invalid ? CString() : std::move(result);
}

void CString::Format(CString format, ...) {
    va_list args;
    va_start(args, format);
    try {
        VFormat(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void CString::Format(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        VFormat(CString(format, -2), args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void CString::Format(const char16_t* format, va_list args) {
    VFormat(CString(format, -2), args);
}

void CString::Format(CFStringRef format, ...) {
    va_list args;
    va_start(args, format);
    try {
        VFormat(CString(format, false), args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void CString::VFormatMessage(const CString& format, va_list) {
    // Keep the template alive across the assignment: it may be this string.
    const CString copy(format);
    const auto* units = reinterpret_cast<const char16_t*>(copy.GetUTF16());
    const std::u16string rewritten =
        CStringFormatter::RewriteMessageInserts(std::u16string_view(units, static_cast<std::size_t>(copy.GetUTF16CodeUnitCount())));
    *this = CString(rewritten.data(), static_cast<long>(rewritten.size()));
}
