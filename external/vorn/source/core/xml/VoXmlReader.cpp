#include "core/xml/VoXmlReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/kernel/VoSingleton.h"
#include "core/xml/VoStreamNull.h"

namespace vorn {

// ---- null reader ------------------------------------------------------------------

VoIStream& VoXmlNullReader::getStream() { return VoStreamNull::instance(); }
VOerrno VoXmlNullReader::documentBegin() { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoXmlNullReader::documentEnd() { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoXmlNullReader::nodeBegin(VoXmlNode&) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoXmlNullReader::nodeFind(VoXmlNode&, VoXmlNodeType, const char*) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoXmlNullReader::nodeFind(VoXmlNode&, VoXmlNodeType) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoXmlNullReader::nodeCurrent(VoXmlNode&) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoXmlNullReader::nodeEnd() { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoXmlNullReader::attributeNext(VoXmlAttr&) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoXmlNullReader::attributeFind(VoXmlAttr&, const char*) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoXmlNullReader::attributeCurrent(VoXmlAttr&) { return voErrnoSilent(VO_ENOSYS); }

VoXmlNullReader& VoXmlNullReader::instance() { return VoSingleton<VoXmlNullReader>::it(); }

// ---- attribute getters --------------------------------------------------------------

namespace {

// Decimal or "0x" hexadecimal, at most 11 digits examined, no whitespace or
// plus sign. Decimal saturates at `maximum`; hexadecimal keeps its last
// eight digits as a bit pattern.
VOerrno parseNumber(const char* text, bool allowMinus, std::uint32_t maximum, std::uint32_t& bits, bool& negative) {
    negative = false;
    bool hexadecimal = false;
    if (text[0] == '0' && text[1] == 'x') {
        hexadecimal = true;
        text += 2;
    } else if (allowMinus && text[0] == '-') {
        negative = true;
        ++text;
    }
    if (!*text) return VO_ENOATTR;
    std::uint64_t value = 0;
    for (int i = 0; i < 11 && text[i]; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hexadecimal && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hexadecimal && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return VO_EILSEQ;
        value = hexadecimal ? ((value << 4) | std::uint64_t(digit)) & 0xFFFFFFFFu : value * 10 + std::uint64_t(digit);
    }
    bits = hexadecimal ? std::uint32_t(value) : std::uint32_t(value > maximum ? maximum : value);
    return VO_EOK;
}

}  // namespace

VOerrno VoXmlAttr::getInt(int& out) const {
    if (!value) return VO_EILSEQ;
    std::uint32_t bits = 0;
    bool negative = false;
    const VOerrno result = parseNumber(value, true, 2147483647u, bits, negative);
    if (result != VO_EOK) return result;
    const std::int32_t signedValue = static_cast<std::int32_t>(bits);
    out = negative ? -signedValue : signedValue;
    return VO_EOK;
}

VOerrno VoXmlAttr::getUint(unsigned int& out) const {
    if (!value) return VO_EILSEQ;
    if (value[0] == '-') {
        out = 0;
        return VO_EOK;
    }
    std::uint32_t bits = 0;
    bool negative = false;
    const VOerrno result = parseNumber(value, false, 4294967295u, bits, negative);
    if (result != VO_EOK) return result;
    out = bits;
    return VO_EOK;
}

VOerrno VoXmlAttr::getBool(bool& out) const {
    if (!value) return VO_EILSEQ;
    if (std::strcmp(value, "true") == 0) {
        out = true;
        return VO_EOK;
    }
    if (std::strcmp(value, "false") == 0) {
        out = false;
        return VO_EOK;
    }
    return VO_EILSEQ;
}

VOerrno VoXmlAttr::getFloat(float& out) const {
    if (!value) return VO_EILSEQ;
    out = static_cast<float>(std::atof(value));
    return VO_EOK;
}

}  // namespace vorn
