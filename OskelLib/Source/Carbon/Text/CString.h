#pragma once
// The porting layer's text value: a mutable CoreFoundation string plus three
// scratch buffers for conversions. Indices and lengths count UTF-16 units;
// a length of -2 means "up to the terminating zero" for pointer inputs and
// "to the end" for Mid and ReverseFind.
//
// Not safe for concurrent use: even the const conversions write the buffers.

#include <cstdarg>
#include <vector>

#include "CoreFoundation/CFString.h"
#include "Dizi/NString.h"

class CString {
public:
    // ---- construction ----
    CString();
    // Bytes in the encoding; -2 (any negative length) reads up to the zero byte.
    // Null, or bytes invalid in the encoding, give an empty string.
    CString(const char* bytes, long length, unsigned int encoding);
    // The same in the default 8-bit encoding (Mac OS Roman).
    CString(const char* bytes, long length = -2);
    CString(char c);
    CString(char c, unsigned int encoding);
    // UTF-16 units up to the first zero unit, at most length (-2: no limit).
    CString(const unsigned short* units, long length);
    CString(unsigned short unit);
    // Exactly length units in host order, zero units included (-2: up to the first zero unit).
    CString(const char16_t* units, long length = -2);
    // A mutable copy; with release true the given string is released afterwards.
    CString(CFStringRef string, bool release = false);
    CString(const NString& string);
    CString(const CString& other);
    CString(CString&& other) noexcept;
    CString(int value);
    CString(short value);
    CString(long value);
    CString(unsigned int value);
    CString(unsigned long value);
    CString(unsigned long long value);
    // Not in the original set; keeps long long arguments from being ambiguous.
    CString(long long value);

    template <typename T>
    static CString CreateFromStringLiteral(T literal) {
        return CString(reinterpret_cast<const char*>(literal), -2, kCFStringEncodingUTF8);
    }

    virtual ~CString();

    // ---- assignment and access ----
    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    void SetCFString(CFStringRef string, bool release = false);
    // The held text, or the constant empty string; not retained for the caller.
    CFStringRef GetCFString() const;
    long GetUTF16CodeUnitCount() const;
    // The unit at index, 0 at or beyond the end (index must not be negative).
    unsigned short GetAt(long index) const;
    bool IsEmpty() const;
    CFHashCode GetHash() const;
    void Clear();

    // ---- conversion out ----
    // Terminated conversions into the object's buffers; valid until the next
    // call that fills the same buffer, or destruction. Characters the encoding
    // cannot hold come out as '?'.
    const char* GetNarrow(unsigned int encoding) const;
    const char* GetUTF8() const;
    const char16_t* GetUTF16() const;
    // Into one of this object's three buffer slots.
    const char* GetNarrow(unsigned int encoding, void** buffer) const;
    long GetSizeForEncoding(unsigned int encoding) const;
    void GetNarrowInBuffer(char* buffer, long size, unsigned int encoding) const;
    void GetWideInBuffer(char16_t* buffer, long count) const;
    operator NString() const;

    // ---- searching (flag: case-sensitive) ----
    bool Contains(const CString& other, bool caseSensitive = true) const;
    bool StartsWith(const CString& other, bool caseSensitive = true) const;
    bool EndsWith(const CString& other, bool caseSensitive = true) const;
    // Always ignore case; -1 when absent.
    long Find(const CString& other, long start = 0) const;
    long ReverseFind(const CString& other, long end = -2) const;

    // ---- editing ----
    void Replace(const CString& what, const CString& with, bool caseSensitive = true);
    void Replace(long start, long count, const CString& with);
    long ReplaceAll(const CString& what, const CString& with, bool caseSensitive = true);
    void Insert(long index, const CString& other);
    void Prepend(const CString& other);
    void Append(const CString& other);
    CString& operator+=(const CString& other);
    CString operator+(const CString& other) const;
    void MakeUpper();
    void MakeLower();
    CString GetUpper() const;
    CString GetLower() const;
    void TrimLeftCount(long count);
    void TrimRightCount(long count);
    void TrimLeft(const CString& set);
    void TrimRight(const CString& set);
    void TrimAll(const CString& set);

    // ---- sub-strings ----
    CString Left(long count) const;
    CString Right(long count) const;
    void Mid(long start, CString& out, long count = -2) const;
    CString Mid(long start, long count = -2) const;
    // Units from start up to (not including) end; a negative end means the length.
    CString Range(long start, long end) const;
    // Pieces between occurrences of the separator (ignoring case).
    std::vector<CString> Split(const CString& separator) const;

    // ---- comparison (-1, 0, 1) ----
    int CompareInternal(const CString& other, long start, long end, bool caseInsensitive) const;
    int Compare(const CString& other) const;
    int CompareNoCase(const CString& other) const;
    int CompareRange(const CString& other, long start, long end, bool caseSensitive = true) const;
    bool operator==(const CString& other) const;
    bool operator!=(const CString& other) const;
    bool operator<(const CString& other) const;
    bool EqualNoCase(const CString& other) const;

    // ---- numbers (flag: hexadecimal allowed) ----
    bool IsInteger() const;
    bool IsDouble() const;
    int GetInt32Value(bool allowHex = false) const;
    unsigned int GetUInt32Value(bool allowHex = false) const;
    unsigned long long GetUInt64Value(bool allowHex = false) const;
    double GetDoubleValue() const;
    void SetInt32Value(int value);
    void SetUInt32Value(unsigned int value);
    void SetInt64Value(long long value);
    void SetUInt64Value(unsigned long long value);
    void SetDoubleValue(double value);

    // ---- formatting (defined with the formatter, CStringFormatter.cpp) ----
    void VFormat(const CString& format, va_list arguments);
    void Format(CString format, ...);
    void Format(const char16_t* format, ...);
    void Format(const char16_t* format, va_list arguments);
    void Format(CFStringRef format, ...);
    void VFormatMessage(const CString& format, va_list arguments);
    // Largest shared formatter buffer kept between calls, and the largest ever
    // allocated (statistic). Defined in CStringFormatter.cpp.
    static int sMaxFormatBufferSize;
    static long sLargestFormatBufferSize;

    // ---- lists ----
    // Appends the items to out with the separator between consecutive items.
    static void CreateFromNStringList(const std::vector<NString>& list, CString& out, const CString& separator);

private:
    // Makes sure mText exists (a fresh mutable string when null).
    CFMutableStringRef Mutable();
    void TakeCopyOf(CFStringRef string);
    void DecodeBytes(const char* bytes, long length, unsigned int encoding);

    CFMutableStringRef mText;       // owned; null means empty
    mutable void* mUTF16Buffer;     // filled by GetUTF16
    mutable void* mUTF32Buffer;     // the formatter's wide-string step
    mutable void* mNarrowBuffer;    // GetNarrow, GetUTF8 and the UTF-8 readers
};
