#pragma once
// Sole owner of one object allocated from a pool.

#include <type_traits>

#include "core/memory/VoIAllocPool.h"

namespace vorn {

template <class T>
class VoAutoPtr {
public:
    VoAutoPtr() = default;
    VoAutoPtr(VoIAllocPool* pool, T* object) : m_pool(pool), m_object(object) {}
    ~VoAutoPtr() { destroy(); }

    VoAutoPtr(const VoAutoPtr&) = delete;
    VoAutoPtr& operator=(const VoAutoPtr&) = delete;
    VoAutoPtr(VoAutoPtr&& other) noexcept : m_pool(other.m_pool), m_object(other.m_object) {
        other.m_pool = nullptr;
        other.m_object = nullptr;
    }
    // Ownership moves; what this held is destroyed and freed.
    VoAutoPtr& operator=(VoAutoPtr&& other) noexcept {
        if (this != &other) {
            VoIAllocPool* pool = other.m_pool;
            T* object = other.release();
            reset(pool, object);
        }
        return *this;
    }

    void reset(VoIAllocPool* pool = nullptr, T* object = nullptr) {
        if (object == m_object) {
            m_pool = pool;
            return;
        }
        destroy();
        m_pool = pool;
        m_object = object;
    }
    // Gives the object up without destroying it.
    T* release() {
        T* object = m_object;
        m_object = nullptr;
        m_pool = nullptr;
        return object;
    }

    T* get() const { return m_object; }
    VoIAllocPool* getPool() const { return m_pool; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    void destroy() {
        T* object = m_object;
        VoIAllocPool* pool = m_pool;
        m_object = nullptr;
        m_pool = nullptr;
        if (!object) return;
        // Through a base pointer the pool's block starts at the whole object.
        void* block = object;
        if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<void*>(object);
        object->~T();
        if (pool) pool->deallocate(block);
    }

    VoIAllocPool* m_pool = nullptr;
    T* m_object = nullptr;
};

}  // namespace vorn
