#include "core/kernel/VoUnicode.h"

#include <cstring>

namespace vorn {
namespace {

using u8 = unsigned char;

bool isContinuation(u8 b) { return (b & 0xC0) == 0x80; }

// Length of the structurally valid sequence at p (1 to 4), 0 when it breaks
// the rules. The terminator counts as a one-byte sequence.
int sequenceLength(const u8* p) {
    const u8 lead = p[0];
    if (lead < 0x80) return 1;
    if (lead < 0xC0 || lead >= 0xF8) return 0;
    int length;
    if (lead < 0xE0) {
        length = 2;
        if (lead <= 0xC1 && isContinuation(p[1])) return 0;  // overlong
    } else if (lead < 0xF0) {
        length = 3;
        if (lead == 0xE0 && p[1] >= 0x80 && p[1] <= 0x9F) return 0;  // overlong
        if (lead == 0xED && p[1] >= 0xA0 && p[1] <= 0xBF && p[2] != 0) return 0;  // surrogate
        if (lead == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) return 0;
    } else {
        length = 4;
        if (lead == 0xF0 && p[1] >= 0x80 && p[1] <= 0x8F) return 0;  // overlong
    }
    for (int i = 1; i < length; ++i)
        if (!isContinuation(p[i])) return 0;  // also stops at the terminator
    return length;
}

std::uint32_t decode(const u8* p, int length) {
    static constexpr u8 leadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::uint32_t cp = p[0] & leadMask[length];
    for (int i = 1; i < length; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    return cp;
}

int encode(std::uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes the UTF-16 character at p; returns the units used, 0 for a lone
// surrogate.
int decode16(const char16_t* p, std::uint32_t& cp) {
    if (isHigh(p[0])) {
        if (!isLow(p[1])) return 0;
        cp = ((static_cast<std::uint32_t>(p[0] & 0x3FF) << 10) | (p[1] & 0x3FF)) + 0x10000;
        return 2;
    }
    if (isLow(p[0])) return 0;
    cp = p[0];
    return 1;
}

}  // namespace

bool VoUnicodeChar::isAcceptable(std::uint32_t cp) {
    if (cp >= 0x10FFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    return cp != 0xFFFE && cp != 0xFFFF;
}

void VoUnicodeChar::reset() {
    std::memset(m_utf8, 0, sizeof m_utf8);
    m_codePoint = c_invalid;
    m_valid = false;
}

bool VoUnicodeChar::setCodePoint(std::uint32_t cp) {
    if (!isAcceptable(cp)) return false;
    char bytes[5] = {};
    encode(cp, bytes);
    std::memcpy(m_utf8, bytes, sizeof m_utf8);
    m_codePoint = cp;
    m_valid = true;
    return true;
}

VoUnicodeChar::VoUnicodeChar() { reset(); }

VoUnicodeChar::VoUnicodeChar(const char* utf8) { *this = utf8; }

VoUnicodeChar::VoUnicodeChar(std::uint32_t codePoint) {
    reset();
    setCodePoint(codePoint);
}

VoUnicodeChar::VoUnicodeChar(const char16_t* utf16) {
    reset();
    *this = utf16;
}

VoUnicodeChar& VoUnicodeChar::operator=(const char* utf8) {
    voUTF8ReadChar(utf8, *this);
    return *this;
}

VoUnicodeChar& VoUnicodeChar::operator=(std::uint32_t codePoint) {
    setCodePoint(codePoint);  // an unacceptable one leaves the character as it was
    return *this;
}

VoUnicodeChar& VoUnicodeChar::operator=(const char16_t* utf16) {
    std::uint32_t cp = 0;
    if (utf16 && decode16(utf16, cp) > 0) setCodePoint(cp);
    return *this;
}

bool VoUnicodeChar::operator==(const VoUnicodeChar& other) const {
    if (!m_valid && !other.m_valid) return true;
    return m_valid == other.m_valid && m_codePoint == other.m_codePoint;
}

bool VoUnicodeChar::operator==(const char* utf8) const {
    if (!utf8) return false;
    const u8* p = reinterpret_cast<const u8*>(utf8);
    const u8 lead = p[0];
    if (lead < 0x80) return m_codePoint == lead;
    int length;
    if (lead < 0xC0) return false;  // a stray continuation byte
    if (lead < 0xE0) length = 2;
    else if (lead < 0xF0) length = 3;
    else if (lead < 0xF8) length = 4;
    else return false;
    for (int i = 1; i < length; ++i)
        if (p[i] == 0) return false;  // never read past the terminator
    return m_codePoint == decode(p, length);
}

bool VoUnicodeChar::operator<(const VoUnicodeChar& other) const {
    if (!m_valid) return false;
    if (!other.m_valid) return true;
    return m_codePoint < other.m_codePoint;
}

const char* voUTF8ReadChar(const char* text, VoUnicodeChar& out) {
    out.reset();
    if (!text) return nullptr;
    const u8* p = reinterpret_cast<const u8*>(text);
    if (p[0] == 0) {
        out.m_codePoint = 0;
        out.m_valid = true;
        return nullptr;
    }
    const int length = sequenceLength(p);
    if (length == 0) return nullptr;
    const std::uint32_t cp = decode(p, length);
    if (!VoUnicodeChar::isAcceptable(cp)) return nullptr;
    std::memcpy(out.m_utf8, text, static_cast<std::size_t>(length));
    out.m_codePoint = cp;
    out.m_valid = true;
    return text + length;
}

std::uint32_t voUTF8Size(const char* text) {
    if (!text) return 0;
    const u8* p = reinterpret_cast<const u8*>(text);
    std::uint32_t count = 0;
    while (*p) {
        const int length = sequenceLength(p);
        if (length == 0) return 0;
        p += length;
        ++count;
    }
    return count;
}

bool voUTF16IsValid(const char16_t* text) {
    if (!text) return false;
    for (const char16_t* p = text; *p;) {
        std::uint32_t cp = 0;
        const int used = decode16(p, cp);
        if (used == 0 || !VoUnicodeChar::isAcceptable(cp)) return false;
        p += used;
    }
    return true;
}

std::uint32_t voUTF16Size(const char16_t* text) {
    std::uint32_t count = 0;
    for (const char16_t* p = text; *p; ++count)
        p += (isHigh(p[0]) && isLow(p[1])) ? 2 : 1;
    return count;
}

VOerrno voUTF16FromUTF8(char16_t* destination, std::uint32_t capacity, const char* source) {
    if (!source || (!destination && capacity > 0)) return voErrnoSilent(VO_EINVAL);
    const u8* begin = reinterpret_cast<const u8*>(source);
    // The whole source is checked first, so a broken one leaves the
    // destination untouched.
    for (const u8* p = begin; *p;) {
        const int length = sequenceLength(p);
        if (length == 0 || !VoUnicodeChar::isAcceptable(decode(p, length)))
            return voErrnoSilent(VO_EINVAL);
        p += length;
    }
    std::uint32_t written = 0;
    for (const u8* p = begin; *p;) {
        const int length = sequenceLength(p);
        const std::uint32_t cp = decode(p, length);
        const std::uint32_t units = cp > 0xFFFF ? 2 : 1;
        if (written + units + 1 > capacity) {
            if (capacity > 0) destination[written] = 0;
            return voErrnoSilent(VO_ERANGE);
        }
        if (units == 2) {
            destination[written++] = static_cast<char16_t>(0xD800 | (((cp - 0x10000) >> 10) & 0x3FF));
            destination[written++] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            destination[written++] = static_cast<char16_t>(cp);
        }
        p += length;
    }
    if (capacity == 0) return voErrnoSilent(VO_ERANGE);
    destination[written] = 0;
    return VO_EOK;
}

VOerrno voUTF8FromUTF16(char* destination, std::uint32_t capacity, const char16_t* source) {
    if (!source || (!destination && capacity > 0)) return voErrnoSilent(VO_EINVAL);
    if (!voUTF16IsValid(source)) return voErrnoSilent(VO_EINVAL);
    std::uint32_t written = 0;
    for (const char16_t* p = source; *p;) {
        std::uint32_t cp = 0;
        p += decode16(p, cp);
        char bytes[4];
        const int length = encode(cp, bytes);
        if (written + static_cast<std::uint32_t>(length) + 1 > capacity) {
            if (capacity > 0) destination[written] = 0;
            return voErrnoSilent(VO_ERANGE);
        }
        std::memcpy(destination + written, bytes, static_cast<std::size_t>(length));
        written += static_cast<std::uint32_t>(length);
    }
    if (capacity == 0) return voErrnoSilent(VO_ERANGE);
    destination[written] = 0;
    return VO_EOK;
}

}  // namespace vorn
