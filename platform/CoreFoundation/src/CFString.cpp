// Strings: UTF-16 storage, editing, comparison, search, case mapping, numbers.

#include "CFInternal.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

using namespace cfi;

struct __CFString {
    CFRuntimeBase base;
    UniChar* chars;     // from the string's allocator; may be null when empty
    CFIndex length;
    CFIndex capacity;
    CFIndex maxLength;  // 0: no limit (mutable strings)
    bool isMutable;
};

namespace {

void StringFinalize(CFTypeRef cf) {
    auto* s = static_cast<__CFString*>(const_cast<void*>(cf));
    CFAllocatorDeallocate(s->base._allocator, s->chars);
    s->chars = nullptr;
}

Boolean StringEqual(CFTypeRef a, CFTypeRef b) {
    auto* s1 = static_cast<const __CFString*>(a);
    auto* s2 = static_cast<const __CFString*>(b);
    return s1->length == s2->length &&
           (s1->length == 0 || std::memcmp(s1->chars, s2->chars, static_cast<size_t>(s1->length) * 2) == 0);
}

CFHashCode HashUnits(const UniChar* chars, CFIndex length) {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (CFIndex i = 0; i < length; ++i) {
        h ^= chars[i];
        h *= 1099511628211ull;
    }
    return static_cast<CFHashCode>(h);
}

CFHashCode StringHash(CFTypeRef cf) {
    auto* s = static_cast<const __CFString*>(cf);
    return HashUnits(s->chars, s->length);
}

CFStringRef StringCopyDescription(CFTypeRef cf) {
    return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(cf));
}

__CFString sEmptyString = {{kStringTypeID, nullptr, -1}, nullptr, 0, 0, 0, false};

const UniChar* Units(CFStringRef s) { return s ? s->chars : nullptr; }
CFIndex Len(CFStringRef s) { return s ? s->length : 0; }

bool IsString(CFTypeRef cf) { return cf && CFGetTypeID(cf) == kStringTypeID; }

// Clamps a range to [0, length].
CFRange Clamp(CFRange r, CFIndex length) {
    if (r.location < 0) r.location = 0;
    if (r.location > length) r.location = length;
    if (r.length < 0) r.length = 0;
    if (r.length > length - r.location) r.length = length - r.location;
    return r;
}

__CFString* NewString(CFAllocatorRef alloc, bool isMutable) {
    auto* s = static_cast<__CFString*>(const_cast<void*>(_CFRuntimeCreateInstance(
        alloc, kStringTypeID, static_cast<CFIndex>(sizeof(__CFString) - sizeof(CFRuntimeBase)))));
    if (s) s->isMutable = isMutable;
    return s;
}

bool Reserve(__CFString* s, CFIndex need) {
    if (need <= s->capacity) return true;
    CFIndex capacity = std::max<CFIndex>(need, s->capacity + s->capacity / 2);
    if (capacity < 16) capacity = 16;
    void* block = CFAllocatorReallocate(s->base._allocator, s->chars, capacity * 2, 0);
    if (block == nullptr) {
        std::fprintf(stderr, "CoreFoundation: out of memory growing a string to %ld units\n", capacity);
        std::abort();
    }
    s->chars = static_cast<UniChar*>(block);
    s->capacity = capacity;
    return true;
}

__CFString* NewWithUnits(CFAllocatorRef alloc, const UniChar* units, CFIndex count, bool isMutable) {
    __CFString* s = NewString(alloc, isMutable);
    if (s == nullptr) return nullptr;
    if (count > 0) {
        Reserve(s, count);
        std::memcpy(s->chars, units, static_cast<size_t>(count) * 2);
        s->length = count;
    }
    return s;
}

bool CheckMutable(CFMutableStringRef s, const char* function) {
    if (s == nullptr || !s->isMutable) {
        std::fprintf(stderr, "CoreFoundation: %s on an immutable or null string\n", function);
        return false;
    }
    return true;
}

// Replaces range [loc, loc+del) by n units of src (src may point into s).
void ReplaceUnits(__CFString* s, CFIndex loc, CFIndex del, const UniChar* src, CFIndex n) {
    UniChar* copy = nullptr;
    if (n > 0 && s->chars && src >= s->chars && src < s->chars + s->capacity) {
        copy = static_cast<UniChar*>(std::malloc(static_cast<size_t>(n) * 2));
        if (copy == nullptr) std::abort();
        std::memcpy(copy, src, static_cast<size_t>(n) * 2);
        src = copy;
    }
    CFIndex newLength = s->length - del + n;
    Reserve(s, newLength);
    CFIndex tail = s->length - loc - del;
    if (tail > 0 && n != del) {
        std::memmove(s->chars + loc + n, s->chars + loc + del, static_cast<size_t>(tail) * 2);
    }
    if (n > 0) std::memcpy(s->chars + loc, src, static_cast<size_t>(n) * 2);
    s->length = newLength;
    std::free(copy);
}

// ---- comparison helpers ----

// Code point at i (lone surrogates as themselves); advances i.
UChar32 NextCodePoint(const UniChar* s, CFIndex n, CFIndex& i) {
    UChar32 c = s[i++];
    if (U16_IS_LEAD(c) && i < n && U16_IS_TRAIL(s[i])) c = U16_GET_SUPPLEMENTARY(c, s[i++]);
    return c;
}

// Orders code points as their UTF-16 units would order.
uint32_t UnitOrderKey(UChar32 c) {
    if (c >= 0x10000) return 0xD800u + static_cast<uint32_t>(c - 0x10000);
    if (c >= 0xE000) return static_cast<uint32_t>(c) + 0x200000u;
    return static_cast<uint32_t>(c);
}

UChar32 Fold(UChar32 c, bool caseInsensitive) {
    return caseInsensitive ? u_foldCase(c, U_FOLD_CASE_DEFAULT) : c;
}

bool IsAsciiDigit(UniChar c) { return c >= '0' && c <= '9'; }

CFComparisonResult CompareUnits(const UniChar* a, CFIndex an, const UniChar* b, CFIndex bn,
                                CFStringCompareFlags flags) {
    const bool ci = (flags & kCFCompareCaseInsensitive) != 0;
    const bool numeric = (flags & kCFCompareNumerically) != 0;
    CFIndex i = 0, j = 0;
    while (i < an && j < bn) {
        if (numeric && IsAsciiDigit(a[i]) && IsAsciiDigit(b[j])) {
            CFIndex ie = i, je = j;
            while (ie < an && IsAsciiDigit(a[ie])) ++ie;
            while (je < bn && IsAsciiDigit(b[je])) ++je;
            CFIndex is = i, js = j;
            while (is < ie - 1 && a[is] == '0') ++is;
            while (js < je - 1 && b[js] == '0') ++js;
            if (ie - is != je - js) return ie - is < je - js ? kCFCompareLessThan : kCFCompareGreaterThan;
            for (; is < ie; ++is, ++js) {
                if (a[is] != b[js]) return a[is] < b[js] ? kCFCompareLessThan : kCFCompareGreaterThan;
            }
            i = ie;
            j = je;
            continue;
        }
        if (!ci) {
            if (a[i] != b[j]) return a[i] < b[j] ? kCFCompareLessThan : kCFCompareGreaterThan;
            ++i;
            ++j;
            continue;
        }
        if (a[i] < 0x80 && b[j] < 0x80) {
            // ASCII folds to its lower case: no trip through the case tables.
            const UniChar ca = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<UniChar>(a[i] + 32) : a[i];
            const UniChar cb = b[j] >= 'A' && b[j] <= 'Z' ? static_cast<UniChar>(b[j] + 32) : b[j];
            ++i;
            ++j;
            if (ca == cb) continue;
            const uint32_t ka = UnitOrderKey(ca), kb = UnitOrderKey(cb);
            return ka < kb ? kCFCompareLessThan : kCFCompareGreaterThan;
        }
        uint32_t ka = UnitOrderKey(Fold(NextCodePoint(a, an, i), true));
        uint32_t kb = UnitOrderKey(Fold(NextCodePoint(b, bn, j), true));
        if (ka != kb) return ka < kb ? kCFCompareLessThan : kCFCompareGreaterThan;
    }
    if (i < an) return kCFCompareGreaterThan;
    if (j < bn) return kCFCompareLessThan;
    return kCFCompareEqualTo;
}

// Matches needle at hay[pos]; returns the units of hay consumed, or -1.
CFIndex MatchAt(const UniChar* hay, CFIndex hayEnd, CFIndex pos, const UniChar* needle, CFIndex nn, bool ci) {
    if (!ci) {
        if (hayEnd - pos < nn) return -1;
        return std::memcmp(hay + pos, needle, static_cast<size_t>(nn) * 2) == 0 ? nn : -1;
    }
    CFIndex i = pos, j = 0;
    while (j < nn) {
        if (i >= hayEnd) return -1;
        if (Fold(NextCodePoint(hay, hayEnd, i), true) != Fold(NextCodePoint(needle, nn, j), true)) return -1;
    }
    return i - pos;
}

bool FindUnits(const UniChar* hay, CFRange range, const UniChar* needle, CFIndex nn, CFStringCompareFlags flags,
               CFRange* result) {
    if (nn <= 0 || range.length <= 0) return false;
    const bool ci = (flags & kCFCompareCaseInsensitive) != 0;
    const bool backwards = (flags & kCFCompareBackwards) != 0;
    const bool anchored = (flags & kCFCompareAnchored) != 0;
    const CFIndex start = range.location;
    const CFIndex end = range.location + range.length;
    if (!backwards) {
        for (CFIndex pos = start; pos < end; ++pos) {
            CFIndex used = MatchAt(hay, end, pos, needle, nn, ci);
            if (used >= 0) {
                if (result) *result = CFRangeMake(pos, used);
                return true;
            }
            if (anchored) break;
        }
        return false;
    }
    for (CFIndex pos = end - 1; pos >= start; --pos) {
        CFIndex used = MatchAt(hay, end, pos, needle, nn, ci);
        if (used >= 0 && (!anchored || pos + used == end)) {
            if (result) *result = CFRangeMake(pos, used);
            return true;
        }
        if (anchored && !ci && end - pos >= nn) break;
    }
    return false;
}

std::mutex& ConstantsLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::unordered_map<std::string, CFStringRef>& Constants() {
    static auto* table = new std::unordered_map<std::string, CFStringRef>;
    return *table;
}

} // namespace

namespace cfi {
const CFRuntimeClass kStringClass = {"CFString", StringFinalize, StringEqual, StringHash, StringCopyDescription};
}

const CFStringRef kCFStringEmpty = &sEmptyString;

CFTypeID CFStringGetTypeID(void) { return kStringTypeID; }

CFStringRef __CFStringMakeConstantString(const char* cStr) {
    if (cStr == nullptr || *cStr == 0) return kCFStringEmpty;
    std::lock_guard<std::mutex> guard(ConstantsLock());
    auto& table = Constants();
    auto found = table.find(cStr);
    if (found != table.end()) return found->second;
    CFStringRef s = CFStringCreateWithBytes(kCFAllocatorSystemDefault, reinterpret_cast<const UInt8*>(cStr),
                                            static_cast<CFIndex>(std::strlen(cStr)), kCFStringEncodingUTF8, false);
    if (s == nullptr) {
        // Not UTF-8: read as Mac OS Roman like the original's 8-bit literals.
        s = CFStringCreateWithBytes(kCFAllocatorSystemDefault, reinterpret_cast<const UInt8*>(cStr),
                                    static_cast<CFIndex>(std::strlen(cStr)), kCFStringEncodingMacRoman, false);
    }
    _CFRuntimeSetImmortal(s);
    table.emplace(cStr, s);
    return s;
}

// ---- creation ---------------------------------------------------------------------

CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
    if (numBytes < 0 || (bytes == nullptr && numBytes > 0) || !IsKnownEncoding(encoding)) return nullptr;
    __CFString* s = NewString(alloc, false);
    if (s == nullptr) return nullptr;
    if (numBytes == 0) return s;
    Reserve(s, DecodedBound(numBytes));
    CFIndex count = Decode(encoding, bytes, numBytes, isExternalRepresentation, s->chars);
    if (count < 0) {
        CFRelease(s);
        return nullptr;
    }
    s->length = count;
    return s;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding) {
    if (cStr == nullptr) return nullptr;
    return CFStringCreateWithBytes(alloc, reinterpret_cast<const UInt8*>(cStr),
                                   static_cast<CFIndex>(std::strlen(cStr)), encoding, false);
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars) {
    if (numChars < 0 || (chars == nullptr && numChars > 0)) return nullptr;
    return NewWithUnits(alloc, chars, numChars, false);
}

CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString) {
    if (!IsString(theString)) return nullptr;
    if (!theString->isMutable && (alloc == nullptr || alloc == CFGetAllocator(theString))) {
        return static_cast<CFStringRef>(CFRetain(theString));
    }
    return NewWithUnits(alloc, Units(theString), Len(theString), false);
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef str, CFRange range) {
    if (!IsString(str)) return nullptr;
    range = Clamp(range, Len(str));
    return NewWithUnits(alloc, Units(str) + range.location, range.length, false);
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength) {
    __CFString* s = NewString(alloc, true);
    if (s) s->maxLength = maxLength > 0 ? maxLength : 0;
    return s;
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef theString) {
    if (theString != nullptr && !IsString(theString)) return nullptr;
    __CFString* s = NewWithUnits(alloc, Units(theString), Len(theString), true);
    if (s) s->maxLength = maxLength > 0 ? maxLength : 0;
    return s;
}

// ---- access ------------------------------------------------------------------------

CFIndex CFStringGetLength(CFStringRef theString) { return Len(theString); }

UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx) {
    if (theString == nullptr || idx < 0 || idx >= theString->length) return 0;
    return theString->chars[idx];
}

void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer) {
    if (theString == nullptr || buffer == nullptr) return;
    range = Clamp(range, Len(theString));
    if (range.length > 0) {
        std::memcpy(buffer, theString->chars + range.location, static_cast<size_t>(range.length) * 2);
    }
}

const UniChar* CFStringGetCharactersPtr(CFStringRef theString) { return Units(theString); }

const char* CFStringGetCStringPtr(CFStringRef, CFStringEncoding) { return nullptr; }

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    if (buffer == nullptr || bufferSize <= 0) return false;
    CFIndex used = 0;
    CFIndex length = Len(theString);
    CFIndex done = cfi::Encode(Units(theString), length, encoding, 0, false, reinterpret_cast<UInt8*>(buffer),
                               bufferSize - 1, &used);
    if (done != length) {
        buffer[0] = 0;
        return false;
    }
    buffer[used] = 0;
    return true;
}

CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
    range = Clamp(range, Len(theString));
    const UniChar* units = Units(theString);
    return cfi::Encode(units ? units + range.location : nullptr, range.length, encoding, lossByte,
                       isExternalRepresentation, buffer, maxBufLen, usedBufLen);
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    if (length < 0) return kCFNotFound;
    switch (encoding) {
    case kCFStringEncodingUTF8: return length * 3;
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE: return length * 2;
    case kCFStringEncodingUTF32:
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE: return length * 4;
    case kCFStringEncodingNonLossyASCII: return length * 6;
    default: return length * 4;
    }
}

// ---- comparing and searching ---------------------------------------------------------

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags compareOptions) {
    return CompareUnits(Units(theString1), Len(theString1), Units(theString2), Len(theString2), compareOptions);
}

CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2, CFRange range,
                                              CFStringCompareFlags compareOptions) {
    range = Clamp(range, Len(theString1));
    const UniChar* units = Units(theString1);
    return CompareUnits(units ? units + range.location : nullptr, range.length, Units(theString2), Len(theString2),
                        compareOptions);
}

CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind, CFStringCompareFlags compareOptions) {
    CFRange result = CFRangeMake(kCFNotFound, 0);
    if (!FindUnits(Units(theString), CFRangeMake(0, Len(theString)), Units(stringToFind), Len(stringToFind),
                   compareOptions, &result)) {
        return CFRangeMake(kCFNotFound, 0);
    }
    return result;
}

Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange* result) {
    rangeToSearch = Clamp(rangeToSearch, Len(theString));
    return FindUnits(Units(theString), rangeToSearch, Units(stringToFind), Len(stringToFind), searchOptions, result);
}

Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix) {
    return FindUnits(Units(theString), CFRangeMake(0, Len(theString)), Units(prefix), Len(prefix),
                     kCFCompareAnchored, nullptr);
}

Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix) {
    return FindUnits(Units(theString), CFRangeMake(0, Len(theString)), Units(suffix), Len(suffix),
                     kCFCompareAnchored | kCFCompareBackwards, nullptr);
}

// ---- numbers ---------------------------------------------------------------------------

namespace {
CFIndex SkipSpace(const UniChar* s, CFIndex n, CFIndex i) {
    while (i < n && u_isUWhiteSpace(s[i])) ++i;
    return i;
}
} // namespace

SInt32 CFStringGetIntValue(CFStringRef str) {
    const UniChar* s = Units(str);
    CFIndex n = Len(str);
    CFIndex i = SkipSpace(s, n, 0);
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long long value = 0;
    bool overflow = false;
    for (; i < n && IsAsciiDigit(s[i]); ++i) {
        if (!overflow) {
            value = value * 10 + (s[i] - '0');
            if (value > static_cast<long long>(INT_MAX) + 1) overflow = true;
        }
    }
    if (negative) {
        if (overflow) return INT_MIN;
        return static_cast<SInt32>(-value);
    }
    if (overflow || value > INT_MAX) return INT_MAX;
    return static_cast<SInt32>(value);
}

double CFStringGetDoubleValue(CFStringRef str) {
    const UniChar* s = Units(str);
    CFIndex n = Len(str);
    CFIndex i = SkipSpace(s, n, 0);
    char text[512];
    size_t t = 0;
    auto put = [&](UniChar c) {
        if (t + 1 < sizeof text) text[t++] = static_cast<char>(c);
    };
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        if (s[i] == '-') put('-');
        ++i;
    }
    bool digits = false;
    while (i < n && IsAsciiDigit(s[i])) put(s[i++]), digits = true;
    if (i < n && s[i] == '.') {
        put(s[i++]);
        while (i < n && IsAsciiDigit(s[i])) put(s[i++]), digits = true;
    }
    if (!digits) return 0.0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        CFIndex k = i + 1;
        if (k < n && (s[k] == '-' || s[k] == '+')) ++k;
        if (k < n && IsAsciiDigit(s[k])) {
            put('e');
            for (CFIndex m = i + 1; m < k; ++m) if (s[m] == '-') put('-');
            i = k;
            while (i < n && IsAsciiDigit(s[i])) put(s[i++]);
        }
    }
    text[t] = 0;
    double value = 0.0;
    const char* begin = text[0] == '-' ? text + 1 : text;
    auto [end, error] = std::from_chars(begin, text + t, value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        value = std::strtod(begin, nullptr); // gives inf or 0 with the right sign handling below
    }
    return text[0] == '-' ? -value : value;
}

// ---- editing ------------------------------------------------------------------------

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString) {
    if (!CheckMutable(theString, "CFStringAppend")) return;
    ReplaceUnits(theString, theString->length, 0, Units(appendedString), Len(appendedString));
}

void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar* chars, CFIndex numChars) {
    if (!CheckMutable(theString, "CFStringAppendCharacters")) return;
    if (chars == nullptr || numChars <= 0) return;
    ReplaceUnits(theString, theString->length, 0, chars, numChars);
}

void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding) {
    if (!CheckMutable(theString, "CFStringAppendCString")) return;
    CFStringRef piece = CFStringCreateWithCString(kCFAllocatorSystemDefault, cStr, encoding);
    if (piece == nullptr) return;
    CFStringAppend(theString, piece);
    CFRelease(piece);
}

void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr) {
    if (!CheckMutable(str, "CFStringInsert")) return;
    idx = std::clamp<CFIndex>(idx, 0, str->length);
    ReplaceUnits(str, idx, 0, Units(insertedStr), Len(insertedStr));
}

void CFStringDelete(CFMutableStringRef theString, CFRange range) {
    if (!CheckMutable(theString, "CFStringDelete")) return;
    range = Clamp(range, theString->length);
    ReplaceUnits(theString, range.location, range.length, nullptr, 0);
}

void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement) {
    if (!CheckMutable(theString, "CFStringReplace")) return;
    range = Clamp(range, theString->length);
    ReplaceUnits(theString, range.location, range.length, Units(replacement), Len(replacement));
}

void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement) {
    if (!CheckMutable(theString, "CFStringReplaceAll")) return;
    ReplaceUnits(theString, 0, theString->length, Units(replacement), Len(replacement));
}

void CFStringSetValue(CFMutableStringRef theString, CFStringRef value) { CFStringReplaceAll(theString, value); }

CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind, CFStringRef replacementString,
                               CFRange rangeToSearch, CFStringCompareFlags compareOptions) {
    if (!CheckMutable(theString, "CFStringFindAndReplace")) return 0;
    CFIndex nn = Len(stringToFind);
    if (nn == 0) return 0;
    // Replacing with the string itself must insert its text as it was before.
    if (replacementString == theString) {
        CFStringRef before = CFStringCreateCopy(kCFAllocatorSystemDefault, theString);
        CFIndex n = CFStringFindAndReplace(theString, stringToFind, before, rangeToSearch, compareOptions);
        CFRelease(before);
        return n;
    }
    rangeToSearch = Clamp(rangeToSearch, theString->length);
    // Collect first, then replace from the end so earlier ranges stay valid.
    std::basic_string<CFIndex> starts, lengths;
    CFRange remaining = rangeToSearch;
    const bool backwards = (compareOptions & kCFCompareBackwards) != 0;
    CFRange found;
    while (remaining.length > 0 &&
           FindUnits(theString->chars, remaining, Units(stringToFind), nn, compareOptions, &found)) {
        starts.push_back(found.location);
        lengths.push_back(found.length);
        if (compareOptions & kCFCompareAnchored) break;
        if (!backwards) {
            CFIndex end = remaining.location + remaining.length;
            remaining.location = found.location + found.length;
            remaining.length = end - remaining.location;
        } else {
            remaining.length = found.location - remaining.location;
        }
    }
    if (!backwards) {
        for (size_t k = starts.size(); k-- > 0;) {
            ReplaceUnits(theString, starts[k], lengths[k], Units(replacementString), Len(replacementString));
        }
    } else {
        for (size_t k = 0; k < starts.size(); ++k) {
            ReplaceUnits(theString, starts[k], lengths[k], Units(replacementString), Len(replacementString));
        }
    }
    return static_cast<CFIndex>(starts.size());
}

namespace {
void MapCase(CFMutableStringRef s, bool upper) {
    if (s->length == 0) return;
    int32_t capacity = static_cast<int32_t>(std::min<CFIndex>(s->length * 3 + 8, INT32_MAX));
    UniChar* out = static_cast<UniChar*>(std::malloc(static_cast<size_t>(capacity) * 2));
    if (out == nullptr) std::abort();
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = upper ? u_strToUpper(reinterpret_cast<UChar*>(out), capacity, reinterpret_cast<const UChar*>(s->chars),
                                     static_cast<int32_t>(s->length), "", &status)
                      : u_strToLower(reinterpret_cast<UChar*>(out), capacity, reinterpret_cast<const UChar*>(s->chars),
                                     static_cast<int32_t>(s->length), "", &status);
    if (U_SUCCESS(status)) ReplaceUnits(s, 0, s->length, out, n);
    std::free(out);
}
} // namespace

void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef) {
    if (CheckMutable(theString, "CFStringUppercase")) MapCase(theString, true);
}

void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef) {
    if (CheckMutable(theString, "CFStringLowercase")) MapCase(theString, false);
}

void CFStringTrimWhitespace(CFMutableStringRef theString) {
    if (!CheckMutable(theString, "CFStringTrimWhitespace")) return;
    CFIndex end = theString->length;
    while (end > 0 && u_isUWhiteSpace(theString->chars[end - 1])) --end;
    CFIndex start = 0;
    while (start < end && u_isUWhiteSpace(theString->chars[start])) ++start;
    ReplaceUnits(theString, end, theString->length - end, nullptr, 0);
    ReplaceUnits(theString, 0, start, nullptr, 0);
}

CFStringEncoding CFStringGetSystemEncoding(void) { return kCFStringEncodingMacRoman; }

CFStringEncoding CFStringGetFastestEncoding(CFStringRef theString) {
    const UniChar* s = Units(theString);
    for (CFIndex i = 0; i < Len(theString); ++i) {
        if (s[i] >= 0x80) return kCFStringEncodingUnicode;
    }
    return kCFStringEncodingASCII;
}
