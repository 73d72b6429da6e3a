#pragma once
// Text helpers of the camera data: names compared without regard to case
// (ASCII) and the djb2 hash by which identifiers are looked up.

#include <cstdint>

namespace voRacing {

inline bool cameraTextEqualNoCase(const char* a, const char* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
}

// Start 5381, times 33 plus each byte taken as signed, 32-bit wrap-around.
inline std::int32_t cameraNameHash(const char* text) {
    std::uint32_t h = 5381u;
    if (text)
        for (; *text; ++text) h = h * 33u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*text)));
    return static_cast<std::int32_t>(h);
}

}  // namespace voRacing
