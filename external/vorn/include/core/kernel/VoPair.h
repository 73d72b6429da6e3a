#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>

namespace vorn {

template <class A, class B>
struct VoPair {
    A first;
    B second;
};

template <class A, class B>
VoPair<A, B> voMakePair(const A& first, const B& second) {
    return VoPair<A, B>{first, second};
}

inline constexpr std::uint64_t kVoContainerUnlimited = std::numeric_limits<std::uint64_t>::max();

// The capacity that holds `required` elements, or false when the maximum
// forbids it: min(maximum, max(c + c / 2, required)).
inline bool voContainerGrowth(std::uint64_t capacity, std::uint64_t maximum, std::uint64_t required,
                              std::uint64_t& newCapacity) {
    if (maximum < required) return false;
    const std::uint64_t half = capacity / 2;
    const std::uint64_t grown = capacity > kVoContainerUnlimited - half ? kVoContainerUnlimited : capacity + half;
    newCapacity = std::min(maximum, std::max(grown, required));
    return true;
}

}  // namespace vorn
