// printf with the Windows run-time library's conventions: "I64"/"I32"/"I"
// size prefixes, a 32-bit "l", "%S" for text of the other width, "%Z" counted
// strings and a fixed-width "%p".

#include "Text/PrintfHelper.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Text/TovrashMultiByte.h"

namespace Tovrash {
namespace {

enum SignMode { kSignNone = 0, kSignSpace = 1, kSignPlus = 2 };
enum SizePrefix {
    kPrefixNone = 0,
    kPrefixH = 1,
    kPrefixL = 2,
    kPrefixLL = 3,
    kPrefixW = 4,
    kPrefixI = 5,
    kPrefixI32 = 6,
    kPrefixI64 = 7,
    kPrefixBigL = 8,
};

struct Spec {
    int signMode = kSignNone;
    int prefix = kPrefixNone;
    int width = 0;
    int precision = -1;
    char conversion = 0;
    bool zero = false;
    bool left = false;
    bool alternate = false;
};

// Windows counted strings (ANSI_STRING / UNICODE_STRING shapes).
template <typename Unit>
struct CountedString {
    std::uint16_t length;
    std::uint16_t maximumLength;
    const Unit* buffer;
};

// Output position: bytes land only while room remains; all are counted.
class Writer {
public:
    Writer(char* buffer, std::size_t size) : mBuffer(buffer), mSize(buffer ? size : 0) {}

    void Put(char c) {
        if (mCount < mSize) mBuffer[mCount] = c;
        ++mCount;
    }
    void Put(const char* text, std::size_t length) {
        if (mCount < mSize) {
            std::size_t room = mSize - mCount;
            std::memcpy(mBuffer + mCount, text, length < room ? length : room);
        }
        mCount += length;
    }
    void Fill(char c, std::size_t n) {
        if (mCount < mSize) {
            std::size_t room = mSize - mCount;
            std::memset(mBuffer + mCount, c, n < room ? n : room);
        }
        mCount += n;
    }
    // All bytes or none.
    void PutWhole(const char* text, std::size_t length) {
        if (mCount + length <= mSize) std::memcpy(mBuffer + mCount, text, length);
        mCount += length;
    }
    void Terminate() {
        if (mCount < mSize) mBuffer[mCount] = 0;
    }
    std::size_t Count() const { return mCount; }

private:
    char* mBuffer;
    std::size_t mSize;
    std::size_t mCount = 0;
};

bool WriteInteger(Writer& out, const Spec& spec, va_list& args) {
    const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
    std::uint64_t magnitude = 0;
    bool negative = false;
    switch (spec.prefix) {
    case kPrefixNone:
    case kPrefixL:
    case kPrefixI32:
        if (isSigned) {
            std::int64_t v = va_arg(args, int);
            negative = v < 0;
            magnitude = negative ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
        } else {
            magnitude = va_arg(args, unsigned int);
        }
        break;
    case kPrefixH:
        if (isSigned) {
            std::int64_t v = va_arg(args, int);
            negative = v < 0;
            magnitude = negative ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
        } else {
            // A short promoted to int, sign-extended to 64 bits.
            magnitude = static_cast<std::uint64_t>(static_cast<std::int64_t>(va_arg(args, int)));
        }
        break;
    case kPrefixLL:
    case kPrefixI:
    case kPrefixI64:
        if (isSigned) {
            long long v = va_arg(args, long long);
            negative = v < 0;
            magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        } else {
            magnitude = va_arg(args, unsigned long long);
        }
        break;
    default:
        return false;
    }

    const unsigned base = spec.conversion == 'o' ? 8u : (spec.conversion == 'x' || spec.conversion == 'X') ? 16u : 10u;
    const char* digitSet = spec.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[24];
    char* const end = buffer + sizeof buffer;
    const char* digits = end;
    const int precision = spec.precision < 0 ? 1 : spec.precision;
    if (!(magnitude == 0 && precision == 0)) {
        char* p = end;
        // Constant divisors: the compiler turns them into multiplications.
        if (base == 10) {
            do {
                *--p = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
        } else {
            const unsigned shift = base == 16 ? 4 : 3;
            do {
                *--p = digitSet[magnitude & (base - 1)];
                magnitude >>= shift;
            } while (magnitude != 0);
        }
        digits = p;
    }
    const std::size_t digitCount = static_cast<std::size_t>(end - digits);

    char sign = 0;
    if (isSigned) {
        if (negative) sign = '-';
        else if (spec.signMode == kSignPlus) sign = '+';
        else if (spec.signMode == kSignSpace) sign = ' ';
    }
    const char* prefix = "";
    std::size_t prefixLength = 0;
    if (spec.alternate && base != 10) {
        prefix = base == 8 ? "0" : "0x";
        prefixLength = base == 8 ? 1 : 2;
    }
    const std::size_t leadingZeros =
        static_cast<std::size_t>(precision) > digitCount ? static_cast<std::size_t>(precision) - digitCount : 0;
    const std::size_t used = (sign ? 1 : 0) + prefixLength + leadingZeros + digitCount;
    const std::size_t padding = static_cast<std::size_t>(spec.width) > used ? static_cast<std::size_t>(spec.width) - used : 0;
    const bool zeroPad = spec.zero && spec.precision < 0 && !spec.left;

    if (!spec.left && !zeroPad) out.Fill(' ', padding);
    if (sign) out.Put(sign);
    out.Put(prefix, prefixLength);
    if (zeroPad) out.Fill('0', padding);
    out.Fill('0', leadingZeros);
    out.Put(digits, digitCount);
    if (spec.left) out.Fill(' ', padding);
    return true;
}

// Stream-style floating point: width, precision (6 when absent), sign,
// decimal point; "0" pads after the sign, else "-" left-justifies.
bool WriteFloat(Writer& out, const Spec& spec, va_list& args) {
    // "l" on a floating conversion is ignored, as Windows' run-time library
    // does (code written for it passes a double with "%lf"); "L" is a long double.
    bool isLong = false;
    if (spec.prefix == kPrefixBigL) isLong = true;
    else if (spec.prefix != kPrefixNone && spec.prefix != kPrefixL) return false;

    std::chars_format form;
    switch (spec.conversion) {
    case 'e': case 'E': form = std::chars_format::scientific; break;
    case 'f': form = std::chars_format::fixed; break;
    default: form = std::chars_format::general; break;  // g, G, a, A: general form, no hexadecimal
    }
    const bool upper = spec.conversion == 'E' || spec.conversion == 'G';
    const int precision = spec.precision < 0 ? 6 : spec.precision;

    char small[128];
    std::string large;
    char* text = small;
    int length = -1;
    long double longValue = 0;
    double value = 0;
    if (isLong) longValue = va_arg(args, long double);
    else value = va_arg(args, double);

    if (!spec.alternate) {
        // to_chars with a precision prints what printf prints, without its
        // template parsing. The sign flag is added by hand.
        char* start = small + 1;
        std::to_chars_result r = isLong ? std::to_chars(start, small + sizeof small, longValue, form, precision)
                                        : std::to_chars(start, small + sizeof small, value, form, precision);
        if (r.ec == std::errc()) {
            if (spec.signMode == kSignPlus && *start != '-') *--start = '+';
            text = start;
            length = static_cast<int>(r.ptr - start);
            if (upper) {
                for (char* c = start; c < r.ptr; ++c) {
                    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
                }
            }
        }
    }
    if (length < 0) {
        // "#" (always a decimal point), or more digits than the scratch holds.
        char conversion = form == std::chars_format::scientific ? 'e' : form == std::chars_format::fixed ? 'f' : 'g';
        if (upper) conversion = static_cast<char>(conversion - 'a' + 'A');
        char pattern[16];
        char* p = pattern;
        *p++ = '%';
        if (spec.signMode == kSignPlus) *p++ = '+';
        if (spec.alternate) *p++ = '#';
        *p++ = '.';
        *p++ = '*';
        if (isLong) *p++ = 'L';
        *p++ = conversion;
        *p = 0;
        length = isLong ? std::snprintf(small, sizeof small, pattern, precision, longValue)
                        : std::snprintf(small, sizeof small, pattern, precision, value);
        text = small;
        if (length >= static_cast<int>(sizeof small)) {
            large.resize(static_cast<std::size_t>(length) + 1);
            if (isLong) std::snprintf(large.data(), large.size(), pattern, precision, longValue);
            else std::snprintf(large.data(), large.size(), pattern, precision, value);
            text = large.data();
        }
    }
    if (length < 0) return false;
    const std::size_t n = static_cast<std::size_t>(length);
    const std::size_t padding = static_cast<std::size_t>(spec.width) > n ? static_cast<std::size_t>(spec.width) - n : 0;
    if (padding == 0) {
        out.Put(text, n);
    } else if (spec.zero) {
        std::size_t signLength = (text[0] == '-' || text[0] == '+') ? 1 : 0;
        out.Put(text, signLength);
        out.Fill('0', padding);
        out.Put(text + signLength, n - signLength);
    } else if (spec.left) {
        out.Put(text, n);
        out.Fill(' ', padding);
    } else {
        out.Fill(' ', padding);
        out.Put(text, n);
    }
    return true;
}

bool WriteCharacter(Writer& out, const Spec& spec, va_list& args) {
    bool wide;
    switch (spec.prefix) {
    case kPrefixNone: wide = spec.conversion == 'C'; break;
    case kPrefixH: wide = false; break;
    case kPrefixL:
    case kPrefixW: wide = true; break;
    default: return false;
    }
    int value = va_arg(args, int);
    if (!wide) {
        out.Put(static_cast<char>(value & 0xFF));
        return true;
    }
    char16_t unit = static_cast<char16_t>(value & 0xFFFF);
    std::string bytes;
    AppendInEncoding(bytes, &unit, 1, GetVrashMultiByteEncodingCF());
    out.PutWhole(bytes.data(), bytes.size());
    return true;
}

void Pad(Writer& out, const Spec& spec, std::size_t length, bool before) {
    if (static_cast<std::size_t>(spec.width) <= length || spec.left == before) return;
    out.Fill(' ', static_cast<std::size_t>(spec.width) - length);
}

bool WriteString(Writer& out, const Spec& spec, va_list& args) {
    bool wide;
    switch (spec.prefix) {
    case kPrefixNone: wide = spec.conversion == 'S'; break;
    case kPrefixH: wide = false; break;
    case kPrefixL:
    case kPrefixW: wide = true; break;
    default: return false;
    }
    const bool counted = spec.conversion == 'Z';
    const std::size_t limit = spec.precision < 0 ? SIZE_MAX : static_cast<std::size_t>(spec.precision);

    if (!wide) {
        const char* text;
        std::size_t maximum = limit;
        if (counted) {
            const auto* record = va_arg(args, const CountedString<char>*);
            text = record ? record->buffer : nullptr;
            if (text) {
                std::size_t fields = record->length < record->maximumLength ? record->length : record->maximumLength;
                if (fields < maximum) maximum = fields;
            }
        } else {
            text = va_arg(args, const char*);
        }
        if (!text) {
            text = "(null)";
            maximum = limit;
        }
        const std::size_t length = strnlen(text, maximum);
        Pad(out, spec, length, true);
        out.Put(text, length);
        Pad(out, spec, length, false);
        return true;
    }

    static const char16_t kNull[] = u"(null)";
    const char16_t* units;
    std::size_t maximum = limit;
    if (counted) {
        const auto* record = va_arg(args, const CountedString<char16_t>*);
        units = record ? record->buffer : nullptr;
        if (units) {
            std::size_t fields = record->length < record->maximumLength ? record->length : record->maximumLength;
            if (fields < maximum) maximum = fields;
        }
    } else {
        units = va_arg(args, const char16_t*);
    }
    if (!units) {
        units = kNull;
        maximum = limit;
    }
    std::size_t count = 0;
    while (count < maximum && units[count] != 0) ++count;
    std::string bytes;
    AppendInEncoding(bytes, units, count, GetVrashMultiByteEncodingCF());
    Pad(out, spec, bytes.size(), true);
    out.Put(bytes.data(), bytes.size());
    Pad(out, spec, bytes.size(), false);
    return true;
}

bool WritePointer(Writer& out, const Spec& spec, va_list& args) {
    if (spec.prefix != kPrefixNone) return false;
    auto value = reinterpret_cast<std::uintptr_t>(va_arg(args, void*));
    char digits[16];
    for (int i = 15; i >= 0; --i) {
        digits[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    out.Put(digits, sizeof digits);
    return true;
}

int ReadNumber(const char*& p) {
    long long n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 0x7FFFFFFF) n = n * 10 + (*p - '0');
        ++p;
    }
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

}  // namespace

int PrintfHelper(char* buffer, std::size_t size, const char* format, va_list arguments) {
    if (!format) return -1;
    va_list args;
    va_copy(args, arguments);
    Writer out(buffer, size);
    const char* p = format;
    int result = 0;
    for (;;) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            out.Put(p, std::strlen(p));
            break;
        }
        out.Put(p, static_cast<std::size_t>(percent - p));
        p = percent + 1;

        Spec spec;
        for (;; ++p) {
            if (*p == ' ') {
                if (spec.signMode != kSignPlus) spec.signMode = kSignSpace;
            } else if (*p == '+') {
                spec.signMode = kSignPlus;
            } else if (*p == '-') {
                spec.left = true;
            } else if (*p == '0') {
                spec.zero = true;
            } else if (*p == '#') {
                spec.alternate = true;
            } else {
                break;
            }
        }
        if (*p == '*') {
            int width = va_arg(args, int);
            if (width < 0) {
                // As the C standard: a negative width is "-" with its magnitude.
                spec.left = true;
                width = width == INT32_MIN ? INT32_MAX : -width;
            }
            spec.width = width;
            ++p;
        } else {
            spec.width = ReadNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                int precision = va_arg(args, int);
                spec.precision = precision < 0 ? -1 : precision;  // negative: as if absent
                ++p;
            } else {
                spec.precision = ReadNumber(p);
            }
        }
        if (p[0] == 'I') {
            if (p[1] == '6' && p[2] == '4') {
                spec.prefix = kPrefixI64;
                p += 3;
            } else if (p[1] == '3' && p[2] == '2') {
                spec.prefix = kPrefixI32;
                p += 3;
            } else {
                spec.prefix = kPrefixI;
                ++p;
            }
        } else if (p[0] == 'l') {
            if (p[1] == 'l') {
                spec.prefix = kPrefixLL;
                p += 2;
            } else {
                spec.prefix = kPrefixL;
                ++p;
            }
        } else if (p[0] == 'h') {
            spec.prefix = kPrefixH;
            ++p;
        } else if (p[0] == 'w') {
            spec.prefix = kPrefixW;
            ++p;
        } else if (p[0] == 'L') {
            spec.prefix = kPrefixBigL;
            ++p;
        }

        spec.conversion = *p;
        if (spec.conversion == 0) {
            // The template ends inside a conversion.
            result = -1;
            break;
        }
        bool ok;
        switch (spec.conversion) {
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
            ok = WriteInteger(out, spec, args);
            break;
        case 'e': case 'E': case 'f': case 'g': case 'G': case 'a': case 'A':
            ok = WriteFloat(out, spec, args);
            break;
        case 'c': case 'C':
            ok = WriteCharacter(out, spec, args);
            break;
        case 's': case 'S': case 'Z':
            ok = WriteString(out, spec, args);
            break;
        case 'p':
            ok = WritePointer(out, spec, args);
            break;
        case 'n':
            ok = false;
            break;
        default:
            ok = p == percent + 1;
            if (ok) out.Put(spec.conversion);
            break;
        }
        if (!ok) {
            result = -1;
            break;
        }
        ++p;
    }
    va_end(args);
    if (result < 0) return -1;
    out.Terminate();
    return out.Count() > static_cast<std::size_t>(INT32_MAX) ? -1 : static_cast<int>(out.Count());
}

}  // namespace Tovrash
