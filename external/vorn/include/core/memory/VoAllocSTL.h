#pragma once
// Lets standard containers allocate from an engine pool.

#include <cstddef>
#include <limits>
#include <new>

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

    // Standard containers never test for null: an exhausted pool, a missing
    // pool or an impossible size throws std::bad_alloc.
    T* allocate(std::size_t count) {
        if (!m_pool || count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        void* memory = m_pool->allocate(count * sizeof(T), alignof(T));
        if (!memory) throw std::bad_alloc();
        return static_cast<T*>(memory);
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
