#pragma once
// A pool over a buffer of N bytes held inside the pool object itself, for
// owners that want their memory without a separate allocation. The buffer
// is a base so that it exists before the pool is built over it.

#include <cstddef>
#include <utility>

namespace vorn {

template <std::size_t N>
struct VoMemoryStaticBuffer {
    alignas(16) unsigned char m_staticBuffer[N];
};

// P is any pool constructed as P(buffer, size, initialiser...), including
// VoMemoryShared<P> forms; the remaining constructor arguments go to P.
template <typename P, std::size_t N>
class VoMemoryStatic : private VoMemoryStaticBuffer<N>, public P {
public:
    template <typename... Args>
    explicit VoMemoryStatic(Args&&... arguments)
        : VoMemoryStaticBuffer<N>(), P(this->m_staticBuffer, N, std::forward<Args>(arguments)...) {}
    ~VoMemoryStatic() override = default;

    VoMemoryStatic(const VoMemoryStatic&) = delete;
    VoMemoryStatic& operator=(const VoMemoryStatic&) = delete;

    static constexpr std::size_t kStaticSize = N;
};

}  // namespace vorn
