#include "Carbon/Text/CString.h"

#include "System/CSystemUtilities.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Every CoreFoundation string a CString makes comes from the porting layer's allocator.
CFAllocatorRef StringAllocator() { return CSystemUtilities::GetCFAllocator(); }

// What a conversion of a null text returns: empty in any unit width.
const char kZeroBytes[4] = {0, 0, 0, 0};

constexpr unsigned int kDefaultEncoding = kCFStringEncodingMacRoman;

int UnitWidth(unsigned int encoding) {
    switch (encoding) {
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE: return 2;
    case kCFStringEncodingUTF32:
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE: return 4;
    default: return 1;
    }
}

// Bytes up to the first zero unit of the encoding's width.
long TerminatedLength(const char* bytes, int width) {
    if (width == 1) return static_cast<long>(std::strlen(bytes));
    long n = 0;
    for (;; n += width) {
        bool zero = true;
        for (int k = 0; k < width; ++k) zero = zero && bytes[n + k] == 0;
        if (zero) return n;
    }
}

CFMutableStringRef MutableFromUnits(const UniChar* units, long count) {
    CFMutableStringRef text = CFStringCreateMutable(StringAllocator(), 0);
    if (text && count > 0) CFStringAppendCharacters(text, units, count);
    return text;
}

// A mutable copy, or null for null and zero-length strings.
CFMutableStringRef MutableCopy(CFStringRef string) {
    if (string == nullptr || CFStringGetLength(string) == 0) return nullptr;
    return CFStringCreateMutableCopy(StringAllocator(), 0, string);
}

CFRange WholeRange(CFStringRef text) { return CFRangeMake(0, CFStringGetLength(text)); }

} // namespace

// ---- construction ---------------------------------------------------------------

CString::CString() : mText(nullptr), mUTF16Buffer(nullptr), mUTF32Buffer(nullptr), mNarrowBuffer(nullptr) {}

CString::CString(const char* bytes, long length, unsigned int encoding) : CString() {
    DecodeBytes(bytes, length, encoding);
}

CString::CString(const char* bytes, long length) : CString() { DecodeBytes(bytes, length, kDefaultEncoding); }

CString::CString(char c) : CString() { DecodeBytes(&c, 1, kDefaultEncoding); }

CString::CString(char c, unsigned int encoding) : CString() { DecodeBytes(&c, 1, encoding); }

CString::CString(const unsigned short* units, long length) : CString() {
    if (units == nullptr) return;
    long count = 0;
    while ((length < 0 || count < length) && units[count] != 0) ++count;
    if (count > 0) mText = MutableFromUnits(units, count);
}

CString::CString(unsigned short unit) : CString() {
    if (unit != 0) mText = MutableFromUnits(&unit, 1);
}

CString::CString(const char16_t* units, long length) : CString() {
    if (units == nullptr) return;
    if (length < 0) {
        length = 0;
        while (units[length] != 0) ++length;
    }
    if (length > 0) mText = MutableFromUnits(reinterpret_cast<const UniChar*>(units), length);
}

CString::CString(CFStringRef string, bool release) : CString() {
    mText = MutableCopy(string);
    if (release && string) CFRelease(string);
}

CString::CString(const NString& string) : CString() {
    DecodeBytes(string.GetUTF8(), static_cast<long>(string.GetSize()), kCFStringEncodingUTF8);
}

CString::CString(const CString& other) : CString() { mText = MutableCopy(other.mText); }

CString::CString(CString&& other) noexcept : CString() {
    mText = other.mText;
    other.mText = nullptr;
}

CString::CString(int value) : CString() { SetInt32Value(value); }
CString::CString(short value) : CString() { SetInt32Value(value); }
CString::CString(long value) : CString() { SetInt64Value(value); }
CString::CString(unsigned int value) : CString() { SetUInt32Value(value); }
CString::CString(unsigned long value) : CString() { SetUInt64Value(value); }
CString::CString(unsigned long long value) : CString() { SetUInt64Value(value); }
CString::CString(long long value) : CString() { SetInt64Value(value); }

CString::~CString() {
    std::free(mUTF16Buffer);
    std::free(mUTF32Buffer);
    std::free(mNarrowBuffer);
    if (mText) CFRelease(mText);
}

void CString::DecodeBytes(const char* bytes, long length, unsigned int encoding) {
    CFMutableStringRef decoded = nullptr;
    if (bytes != nullptr) {
        if (length < 0) length = TerminatedLength(bytes, UnitWidth(encoding));
        CFStringRef text = CFStringCreateWithBytes(StringAllocator(), reinterpret_cast<const UInt8*>(bytes), length,
                                                   encoding, false);
        if (text) {
            decoded = CFStringCreateMutableCopy(StringAllocator(), 0, text);
            CFRelease(text);
        }
    }
    if (mText) CFRelease(mText);
    mText = decoded;
}

CFMutableStringRef CString::Mutable() {
    if (mText == nullptr) mText = CFStringCreateMutable(StringAllocator(), 0);
    return mText;
}

void CString::TakeCopyOf(CFStringRef string) {
    CFMutableStringRef copy = MutableCopy(string);
    if (mText) CFRelease(mText);
    mText = copy;
}

// ---- assignment and access ----------------------------------------------------------

CString& CString::operator=(const CString& other) {
    if (this != &other) TakeCopyOf(other.mText);
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    if (this != &other) {
        if (mText) CFRelease(mText);
        mText = other.mText;
        other.mText = nullptr;
    }
    return *this;
}

void CString::SetCFString(CFStringRef string, bool release) {
    if (string != mText) TakeCopyOf(string);
    if (release && string) CFRelease(string);
}

CFStringRef CString::GetCFString() const { return IsEmpty() ? kCFStringEmpty : mText; }

long CString::GetUTF16CodeUnitCount() const { return mText ? CFStringGetLength(mText) : 0; }

unsigned short CString::GetAt(long index) const {
    return mText && index >= 0 ? CFStringGetCharacterAtIndex(mText, index) : 0;
}

bool CString::IsEmpty() const { return mText == nullptr || CFStringGetLength(mText) == 0; }

CFHashCode CString::GetHash() const { return IsEmpty() ? 0 : CFHash(mText); }

void CString::Clear() {
    if (mText) CFStringDelete(mText, WholeRange(mText));
}

// ---- conversion out ---------------------------------------------------------------------

namespace {
// Rebuilds the slot's block from the text: measured size plus 20 spare bytes,
// realloc'ed in place where possible, zero-terminated for 1-, 2- and 4-byte units.
const char* FillBuffer(CFStringRef text, unsigned int encoding, void** slot, long* length = nullptr) {
    if (length) *length = 0;
    if (text == nullptr) return kZeroBytes;
    CFRange all = WholeRange(text);
    CFIndex needed = 0;
    CFStringGetBytes(text, all, encoding, '?', false, nullptr, 0, &needed);
    const size_t size = static_cast<size_t>(needed) + 20;
    void* block = std::realloc(*slot, size);
    if (block == nullptr) throw std::bad_alloc();
    *slot = block;
    CFIndex used = 0;
    CFStringGetBytes(text, all, encoding, '?', false, static_cast<UInt8*>(block), needed, &used);
    std::memset(static_cast<char*>(block) + used, 0, std::min<size_t>(size - static_cast<size_t>(used), 4));
    if (length) *length = used;
    return static_cast<const char*>(block);
}
} // namespace

const char* CString::GetNarrow(unsigned int encoding) const { return FillBuffer(mText, encoding, &mNarrowBuffer); }

const char* CString::GetUTF8() const { return FillBuffer(mText, kCFStringEncodingUTF8, &mNarrowBuffer); }

const char16_t* CString::GetUTF16() const {
    return reinterpret_cast<const char16_t*>(FillBuffer(mText, kCFStringEncodingUTF16, &mUTF16Buffer));
}

const char* CString::GetNarrow(unsigned int encoding, void** buffer) const {
    return FillBuffer(mText, encoding, buffer);
}

long CString::GetSizeForEncoding(unsigned int encoding) const {
    if (IsEmpty()) return 0;
    CFIndex used = 0;
    CFStringGetBytes(mText, WholeRange(mText), encoding, '?', false, nullptr, 0, &used);
    return used;
}

void CString::GetNarrowInBuffer(char* buffer, long size, unsigned int encoding) const {
    if (buffer == nullptr || size <= 0) return;
    CFIndex used = 0;
    if (!IsEmpty()) {
        CFStringGetBytes(mText, WholeRange(mText), encoding, '?', false, reinterpret_cast<UInt8*>(buffer), size, &used);
    }
    std::memset(buffer + used, 0, static_cast<size_t>(std::min<long>(size - used, 4)));
}

void CString::GetWideInBuffer(char16_t* buffer, long count) const {
    if (buffer == nullptr || count <= 0) return;
    long length = GetUTF16CodeUnitCount();
    long n = std::min(count, length);
    if (n > 0) CFStringGetCharacters(mText, CFRangeMake(0, n), reinterpret_cast<UniChar*>(buffer));
    if (length < count) buffer[n] = 0;
}

CString::operator NString() const {
    long length = 0;
    const char* utf8 = FillBuffer(mText, kCFStringEncodingUTF8, &mNarrowBuffer, &length);
    return NString(std::string(utf8, static_cast<size_t>(length)));
}

// ---- searching ---------------------------------------------------------------------------

namespace {
CFStringCompareFlags CaseFlags(bool caseSensitive) { return caseSensitive ? 0 : kCFCompareCaseInsensitive; }
} // namespace

bool CString::Contains(const CString& other, bool caseSensitive) const {
    if (IsEmpty() || other.IsEmpty()) return false;
    return CFStringFindWithOptions(mText, other.mText, WholeRange(mText), CaseFlags(caseSensitive), nullptr);
}

bool CString::StartsWith(const CString& other, bool caseSensitive) const {
    long n = other.GetUTF16CodeUnitCount();
    if (n == 0 || n > GetUTF16CodeUnitCount()) return false;
    return CFStringFindWithOptions(mText, other.mText, CFRangeMake(0, n), CaseFlags(caseSensitive) | kCFCompareAnchored,
                                   nullptr);
}

bool CString::EndsWith(const CString& other, bool caseSensitive) const {
    long n = other.GetUTF16CodeUnitCount();
    long length = GetUTF16CodeUnitCount();
    if (n == 0 || n > length) return false;
    return CFStringFindWithOptions(mText, other.mText, CFRangeMake(length - n, n),
                                   CaseFlags(caseSensitive) | kCFCompareAnchored | kCFCompareBackwards, nullptr);
}

long CString::Find(const CString& other, long start) const {
    long length = GetUTF16CodeUnitCount();
    if (length == 0 || other.IsEmpty()) return -1;
    if (start < 0) start = 0;
    if (start >= length) return -1;
    CFRange found;
    if (!CFStringFindWithOptions(mText, other.mText, CFRangeMake(start, length - start), kCFCompareCaseInsensitive,
                                 &found)) {
        return -1;
    }
    return found.location;
}

long CString::ReverseFind(const CString& other, long end) const {
    long length = GetUTF16CodeUnitCount();
    if (length == 0 || other.IsEmpty()) return -1;
    if (end < 0 || end > length) end = length;
    CFRange found;
    if (!CFStringFindWithOptions(mText, other.mText, CFRangeMake(0, end),
                                 kCFCompareCaseInsensitive | kCFCompareBackwards, &found)) {
        return -1;
    }
    return found.location;
}

// ---- editing ------------------------------------------------------------------------------

void CString::Replace(const CString& what, const CString& with, bool caseSensitive) {
    if (IsEmpty() || what.IsEmpty()) return;
    CFRange found;
    if (CFStringFindWithOptions(mText, what.mText, WholeRange(mText), CaseFlags(caseSensitive), &found)) {
        CFStringReplace(mText, found, with.GetCFString());
    }
}

void CString::Replace(long start, long count, const CString& with) {
    if (IsEmpty()) return;
    CFStringReplace(mText, CFRangeMake(start, count), with.GetCFString());
}

long CString::ReplaceAll(const CString& what, const CString& with, bool caseSensitive) {
    if (IsEmpty() || what.IsEmpty()) return 0;
    return CFStringFindAndReplace(mText, what.mText, with.GetCFString(), WholeRange(mText), CaseFlags(caseSensitive));
}

void CString::Insert(long index, const CString& other) {
    if (other.IsEmpty()) return;
    if (IsEmpty()) {
        TakeCopyOf(other.mText);
        return;
    }
    CFStringInsert(mText, index, other.mText);
}

void CString::Prepend(const CString& other) { Insert(0, other); }

void CString::Append(const CString& other) {
    if (other.IsEmpty()) return;
    if (IsEmpty()) {
        TakeCopyOf(other.mText);
        return;
    }
    CFStringAppend(mText, other.mText);
}

CString& CString::operator+=(const CString& other) {
    Append(other);
    return *this;
}

CString CString::operator+(const CString& other) const {
    CString result(*this);
    result.Append(other);
    return result;
}

void CString::MakeUpper() {
    if (mText) CFStringUppercase(mText, nullptr);
}

void CString::MakeLower() {
    if (mText) CFStringLowercase(mText, nullptr);
}

CString CString::GetUpper() const {
    CString result(*this);
    result.MakeUpper();
    return result;
}

CString CString::GetLower() const {
    CString result(*this);
    result.MakeLower();
    return result;
}

void CString::TrimLeftCount(long count) {
    long n = std::min(count, GetUTF16CodeUnitCount());
    if (n > 0) CFStringDelete(mText, CFRangeMake(0, n));
}

void CString::TrimRightCount(long count) {
    long length = GetUTF16CodeUnitCount();
    long n = std::min(count, length);
    if (n > 0) CFStringDelete(mText, CFRangeMake(length - n, n));
}

namespace {
bool SetHolds(const CString& set, unsigned short unit) {
    const long n = set.GetUTF16CodeUnitCount();
    for (long i = 0; i < n; ++i) {
        if (set.GetAt(i) == unit) return true;
    }
    return false;
}
} // namespace

void CString::TrimLeft(const CString& set) {
    if (set.IsEmpty()) return;
    const long length = GetUTF16CodeUnitCount();
    long n = 0;
    while (n < length && SetHolds(set, GetAt(n))) ++n;
    if (n > 0) CFStringDelete(mText, CFRangeMake(0, n));
}

void CString::TrimRight(const CString& set) {
    if (set.IsEmpty()) return;
    const long length = GetUTF16CodeUnitCount();
    long end = length;
    while (end > 0 && SetHolds(set, GetAt(end - 1))) --end;
    if (end < length) CFStringDelete(mText, CFRangeMake(end, length - end));
}

void CString::TrimAll(const CString& set) {
    TrimLeft(set);
    TrimRight(set);
}

// ---- sub-strings -----------------------------------------------------------------------------

namespace {
CString Units(CFStringRef text, long start, long count) {
    CString result;
    if (text && count > 0) {
        CFStringRef piece = CFStringCreateWithSubstring(StringAllocator(), text, CFRangeMake(start, count));
        result.SetCFString(piece, true);
    }
    return result;
}
} // namespace

CString CString::Left(long count) const {
    long length = GetUTF16CodeUnitCount();
    if (count >= length) return *this;
    return Units(mText, 0, count);
}

CString CString::Right(long count) const {
    long length = GetUTF16CodeUnitCount();
    if (count >= length) return *this;
    return Units(mText, length - count, count);
}

void CString::Mid(long start, CString& out, long count) const {
    out = Mid(start, count);
}

CString CString::Mid(long start, long count) const {
    long length = GetUTF16CodeUnitCount();
    if (length == 0 || start < 0 || start >= length) return CString();
    long remaining = length - start;
    if (count < 0 || count > remaining) count = remaining;
    return Units(mText, start, count);
}

CString CString::Range(long start, long end) const {
    long length = GetUTF16CodeUnitCount();
    if (end < 0 || end > length) end = length;
    if (start < 0) start = 0;
    if (end <= start) return CString();
    return Units(mText, start, end - start);
}

std::vector<CString> CString::Split(const CString& separator) const {
    std::vector<CString> pieces;
    const long length = GetUTF16CodeUnitCount();
    const long sepLength = separator.GetUTF16CodeUnitCount();
    long position = 0;
    if (sepLength > 0) {
        CFRange found;
        while (position < length &&
               CFStringFindWithOptions(mText, separator.mText, CFRangeMake(position, length - position),
                                       kCFCompareCaseInsensitive, &found)) {
            pieces.push_back(Units(mText, position, found.location - position));
            position = found.location + found.length;
        }
    }
    pieces.push_back(Units(mText, position, length - position));
    return pieces;
}

// ---- comparison -------------------------------------------------------------------------------

int CString::CompareInternal(const CString& other, long start, long end, bool caseInsensitive) const {
    const long length = GetUTF16CodeUnitCount();
    const long from = std::clamp(start, 0L, length);
    const long to = std::clamp(end, 0L, length);
    const bool thisEmpty = length == 0 || to <= from;
    const bool otherEmpty = other.IsEmpty();
    if (thisEmpty && otherEmpty) return 0;
    if (thisEmpty) return -1;
    if (otherEmpty) return 1;
    CFComparisonResult r = CFStringCompareWithOptions(mText, other.mText, CFRangeMake(from, to - from),
                                                      caseInsensitive ? kCFCompareCaseInsensitive : 0);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::Compare(const CString& other) const {
    return CompareInternal(other, 0, GetUTF16CodeUnitCount(), false);
}

int CString::CompareNoCase(const CString& other) const {
    return CompareInternal(other, 0, GetUTF16CodeUnitCount(), true);
}

int CString::CompareRange(const CString& other, long start, long end, bool caseSensitive) const {
    return CompareInternal(other, start, end, !caseSensitive);
}

bool CString::operator==(const CString& other) const { return Compare(other) == 0; }
bool CString::operator!=(const CString& other) const { return Compare(other) != 0; }
bool CString::operator<(const CString& other) const { return Compare(other) == -1; }
bool CString::EqualNoCase(const CString& other) const { return CompareNoCase(other) == 0; }

// ---- numbers ----------------------------------------------------------------------------------

bool CString::IsInteger() const {
    const long length = GetUTF16CodeUnitCount();
    if (length == 0) return false;
    long i = GetAt(0) == '-' ? 1 : 0;
    for (; i < length; ++i) {
        unsigned short unit = GetAt(i);
        if (unit < '0' || unit > '9') return false;
    }
    return true;
}

bool CString::IsDouble() const {
    const char* text = GetUTF8();
    char* end = nullptr;
    std::strtod(text, &end);
    return end != text && *end == 0;
}

int CString::GetInt32Value(bool allowHex) const {
    if (IsEmpty()) return 0;
    int value = CFStringGetIntValue(mText);
    if (value == 0 && allowHex) {
        const char* text = GetUTF8();
        unsigned int hex = 0;
        if (std::sscanf(text, "0x%X", &hex) == 1 || std::sscanf(text, "%X", &hex) == 1) {
            value = static_cast<int>(hex);
        }
    }
    return value;
}

unsigned int CString::GetUInt32Value(bool allowHex) const { return static_cast<unsigned int>(GetInt32Value(allowHex)); }

unsigned long long CString::GetUInt64Value(bool allowHex) const {
    if (IsEmpty()) return 0;
    const char* text = GetUTF8();
    unsigned long long value = 0;
    if (std::sscanf(text, "%llu", &value) == 1) return value;
    if (allowHex && std::sscanf(text, "%llx", &value) == 1) return value;
    return 0;
}

double CString::GetDoubleValue() const { return IsEmpty() ? 0.0 : CFStringGetDoubleValue(mText); }

namespace {
// The formatter's output for these conversions is exactly snprintf's (ASCII).
template <typename T>
void SetFormatted(CFMutableStringRef text, const char* format, T value) {
    char bytes[400];
    int n = std::snprintf(bytes, sizeof bytes, format, value);
    if (n < 0) n = 0;
    if (n >= static_cast<int>(sizeof bytes)) n = sizeof bytes - 1;
    UniChar units[400];
    for (int i = 0; i < n; ++i) units[i] = static_cast<unsigned char>(bytes[i]);
    CFStringDelete(text, WholeRange(text));
    CFStringAppendCharacters(text, units, n);
}
} // namespace

void CString::SetInt32Value(int value) { SetFormatted(Mutable(), "%i", value); }
void CString::SetUInt32Value(unsigned int value) { SetFormatted(Mutable(), "%u", value); }
void CString::SetInt64Value(long long value) { SetFormatted(Mutable(), "%lli", value); }
void CString::SetUInt64Value(unsigned long long value) { SetFormatted(Mutable(), "%llu", value); }
void CString::SetDoubleValue(double value) { SetFormatted(Mutable(), "%f", value); }

// ---- lists ---------------------------------------------------------------------------------------

void CString::CreateFromNStringList(const std::vector<NString>& list, CString& out, const CString& separator) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out.Append(separator);
        out.Append(CString(list[i]));
    }
}
