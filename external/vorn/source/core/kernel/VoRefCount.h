#pragma once
// Base of reference-counted engine objects. VoRefPointerShared changes the
// count; garbageCollect runs once when it falls from 1 to 0.

#include <atomic>
#include <cstdint>

#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoRefCount {
public:
    VoRefCount() = default;
    virtual ~VoRefCount() = default;
    VoRefCount(const VoRefCount&) : m_refCount(0) {}
    VoRefCount& operator=(const VoRefCount&) { return *this; }

    // The base keeps the object alive: its owner decides.
    virtual void garbageCollect() {}

    std::int32_t getRefCount() const { return m_refCount.load(std::memory_order_acquire); }
    // Both return the count as it was before the change.
    std::int32_t refCountAdd() { return m_refCount.fetch_add(1, std::memory_order_acq_rel); }
    std::int32_t refCountSubtract() { return m_refCount.fetch_sub(1, std::memory_order_acq_rel); }

private:
    std::atomic<std::int32_t> m_refCount{0};
};

// A counted object that returns itself to the pool it came from.
class VoRefCountAlloc : public VoRefCount {
public:
    explicit VoRefCountAlloc(VoIAllocPool* pool) : m_pool(pool) {}

    VoIAllocPool* getPool() const { return m_pool; }

    void garbageCollect() override {
        VoIAllocPool* pool = m_pool;
        // The most derived object's address is what the pool handed out.
        void* block = dynamic_cast<void*>(this);
        this->~VoRefCountAlloc();
        if (pool) pool->deallocate(block);
    }

private:
    VoIAllocPool* m_pool;
};

}  // namespace vorn
