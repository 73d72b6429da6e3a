#pragma once
#include <cstdint>

namespace vorn {

// 1 is the processor's own order (little-endian here); any other value the
// opposite one.
struct VoEndianType {
    enum Type : std::uint32_t { Big = 0, Little = 1, Native = 1 };
};

}  // namespace vorn
