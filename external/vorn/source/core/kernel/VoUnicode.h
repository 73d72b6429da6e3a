#pragma once
#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

// One character held both as its UTF-8 bytes and as its code point.
// Acceptable code points: 0 to 0x10FFFE without surrogates, U+FFFE and U+FFFF.
class VoUnicodeChar {
public:
    static constexpr std::uint32_t c_invalid = 0xFFFFFFFFu;

    VoUnicodeChar();
    explicit VoUnicodeChar(const char* utf8);
    explicit VoUnicodeChar(std::uint32_t codePoint);
    explicit VoUnicodeChar(const char16_t* utf16);
    VoUnicodeChar(const VoUnicodeChar&) = default;
    VoUnicodeChar& operator=(const VoUnicodeChar&) = default;

    VoUnicodeChar& operator=(const char* utf8);
    VoUnicodeChar& operator=(std::uint32_t codePoint);
    VoUnicodeChar& operator=(const char16_t* utf16);

    bool isValid() const { return m_valid; }
    std::uint32_t codePoint() const { return m_codePoint; }
    const char* utf8() const { return m_utf8; }

    bool operator==(const VoUnicodeChar& other) const;
    bool operator!=(const VoUnicodeChar& other) const { return !(*this == other); }
    bool operator==(std::uint32_t codePoint) const { return m_codePoint == codePoint; }
    bool operator==(const char* utf8) const;
    bool operator<(const VoUnicodeChar& other) const;

    static bool isAcceptable(std::uint32_t codePoint);

private:
    friend const char* voUTF8ReadChar(const char* text, VoUnicodeChar& out);
    void reset();
    bool setCodePoint(std::uint32_t codePoint);

    char m_utf8[5];
    std::uint32_t m_codePoint;
    bool m_valid;
};

// Decodes the character at text into out; returns the next position, or null
// for an invalid character or at the terminator.
const char* voUTF8ReadChar(const char* text, VoUnicodeChar& out);

// Number of code points; 0 for null or any structurally broken sequence.
std::uint32_t voUTF8Size(const char* text);

bool voUTF16IsValid(const char16_t* text);
std::uint32_t voUTF16Size(const char16_t* text);

// Conversions into caller memory: VO_EOK, VO_EINVAL (broken source, nothing
// written) or VO_ERANGE (too small: the destination holds the characters that
// fitted, terminated after the last whole one).
VOerrno voUTF16FromUTF8(char16_t* destination, std::uint32_t capacity, const char* source);
VOerrno voUTF8FromUTF16(char* destination, std::uint32_t capacity, const char16_t* source);

}  // namespace vorn
