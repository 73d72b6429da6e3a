#pragma once
// Lets standard containers allocate from an engine pool.

#include <cstddef>

#include "core/memory/VoIAllocPool.h"

namespace vorn {

template <class T>
class VoAllocSTL {
public:
    using value_type = T;

    VoAllocSTL() noexcept = default;
    explicit VoAllocSTL(VoIAllocPool* pool) noexcept : m_pool(pool) {}
    template <class U>
    VoAllocSTL(const VoAllocSTL<U>& other) noexcept : m_pool(other.getPool()) {}

    // Alignment 1: the pool's own minimum alignment applies. Null without a pool.
    T* allocate(std::size_t count) {
        if (!m_pool) return nullptr;
        return static_cast<T*>(m_pool->allocate(count * sizeof(T), 1));
    }
    void deallocate(T* address, std::size_t) {
        if (m_pool) m_pool->deallocate(address);
    }

    VoIAllocPool* getPool() const noexcept { return m_pool; }

    template <class U>
    bool operator==(const VoAllocSTL<U>& other) const noexcept {
        return m_pool == other.getPool();
    }

private:
    VoIAllocPool* m_pool = nullptr;
};

}  // namespace vorn
