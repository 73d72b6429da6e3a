#include "core/storage/VoContentID.h"

#include <cstring>

#include "core/kernel/VoHashingFunctor.h"

namespace vorn {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

VoContentID VoContentID::builtIn(Content::Type kind) {
    char name[kNameCapacity];
    voStrSprintf(name, sizeof name, "%x", static_cast<unsigned>(kind));
    return VoContentID(name, static_cast<std::int32_t>(kind));
}

VoContentID VoContentID::create(const char* name) {
    VoContentID id(name, 0);
    id.m_number = static_cast<std::int32_t>(voHashString(id.getName()));
    return id;
}

std::int32_t VoContentID::read(const char* text, std::uint32_t length, VoContentID& out) {
    // A short text ("…@ab") must not be read past its end.
    if (!text || length < kNumberDigits) {
        voErrnoSilent(VO_EINVAL);
        return -1;
    }
    std::uint32_t number = 0;
    for (std::uint32_t i = 0; i < kNumberDigits; ++i) {
        const int digit = voHexDigitValue(text[i]);
        if (digit < 0) {
            voErrnoSilent(VO_EINVAL);
            return -1;
        }
        number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    char name[kNameCapacity];
    std::uint32_t nameLength = 0;
    for (const char* c = text + kNumberDigits;
         nameLength + kNumberDigits < length && nameLength + 1 < kNameCapacity && *c; ++c)
        name[nameLength++] = *c;
    name[nameLength] = 0;
    out.m_name = name;
    out.m_number = static_cast<std::int32_t>(number);
    return static_cast<std::int32_t>(kNumberDigits + nameLength);
}

bool VoContentID::operator==(const VoContentID& other) const {
    return m_number == other.m_number && std::strcmp(m_name.c_str(), other.m_name.c_str()) == 0;
}

bool voContentPathStaysInside(const char* path) {
    if (!path) return false;
    if (isSeparator(path[0])) return false;
    if (path[0] && path[1] == ':') return false;
    const char* part = path;
    for (const char* c = path;; ++c) {
        if (*c == 0 || isSeparator(*c)) {
            if (c - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*c == 0) return true;
            part = c + 1;
        }
    }
}

}  // namespace vorn
