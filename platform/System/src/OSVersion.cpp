#include "System/OSVersion.h"

#include <cstdlib>

namespace platform::system {

bool ParseOSVersion(const char* text, OSVersion& out) {
    if (!text || !*text) return false;
    int parts[3] = {0, 0, 0};
    int count = 0;
    const char* p = text;
    while (count < 3) {
        if (*p < '0' || *p > '9') return false;
        long value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            if (value > 1000) return false;
            ++p;
        }
        parts[count++] = static_cast<int>(value);
        if (*p == '\0') break;
        if (*p != '.') return false;
        ++p;
    }
    if (*p != '\0') return false;
    out = OSVersion{parts[0], parts[1], parts[2]};
    return true;
}

OSVersion GetConfiguredOSVersion() {
    static const OSVersion version = [] {
        OSVersion v = kDefaultOSVersion;
        if (!ParseOSVersion(std::getenv("TZK4_MACOS_VERSION"), v)) v = kDefaultOSVersion;
        return v;
    }();
    return version;
}

}  // namespace platform::system
