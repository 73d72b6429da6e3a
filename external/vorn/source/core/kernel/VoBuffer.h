#pragma once
#include <cstdint>

namespace vorn {

// Caller-owned bytes: a pointer and a size.
struct VoBufferRO {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
};

struct VoBuffer {
    std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
};

}  // namespace vorn
