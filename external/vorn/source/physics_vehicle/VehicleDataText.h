#pragma once
// Small readers shared by the car data parsers: keys and layout names
// compare without regard to ASCII case, and stored numbers are
// little-endian whatever the host.

#include <cstdint>
#include <cstring>

namespace vorn {
namespace vehiclePhysics {

inline bool sameKey(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
        if (x == 0) return true;
    }
}

inline std::int32_t loadInt32(const char* at) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(at[i]);
    return static_cast<std::int32_t>(bits);
}

inline float loadFloat(const char* at) {
    const std::uint32_t bits = static_cast<std::uint32_t>(loadInt32(at));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace vehiclePhysics
}  // namespace vorn
