#pragma once
// Shared ownership of an object that lives inside its control block, and
// weak pointers that are cleared when the last strong pointer goes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "core/memory/VoIAllocPool.h"

namespace vorn {

// A non-owning link to an object; `invalidate` clears it when the object dies.
class VoWeakPointerBase {
public:
    // Clears every weak pointer of a chain and the chain itself.
    static void invalidate(VoWeakPointerBase*& head) {
        VoWeakPointerBase** link = &head;
        while (VoWeakPointerBase* weak = *link) {
            weak->m_target = nullptr;
            weak->m_owner = nullptr;
            *link = nullptr;
            link = &weak->m_next;
        }
    }

protected:
    void* m_target = nullptr;
    VoWeakPointerBase* m_next = nullptr;
    // The control block the pointer is registered on.
    void* m_owner = nullptr;
};

template <class T>
class VoWeakPointer;

template <class T>
class VoSmartPointer {
    struct ControlBlock {
        VoIAllocPool* pool;
        std::atomic<std::int32_t> count;
        std::uint64_t size;
        VoWeakPointerBase* weakChain;
        void (*destroy)(T*);
        alignas(T) unsigned char object[sizeof(T)];

        T* get() { return std::launder(reinterpret_cast<T*>(object)); }
    };

public:
    VoSmartPointer() = default;
    ~VoSmartPointer() { releaseBlock(); }

    // Null when the pool has no room.
    template <class... Args>
    static VoSmartPointer create(VoIAllocPool& pool, Args&&... args) {
        VoSmartPointer result;
        void* memory = pool.allocate(sizeof(ControlBlock), alignof(ControlBlock));
        if (!memory) return result;
        ControlBlock* block = static_cast<ControlBlock*>(memory);
        block->pool = &pool;
        new (&block->count) std::atomic<std::int32_t>(1);
        block->size = sizeof(ControlBlock);
        block->weakChain = nullptr;
        block->destroy = &internalObjectDestructor;
        new (block->object) T(std::forward<Args>(args)...);
        result.m_block = block;
        return result;
    }

    VoSmartPointer(const VoSmartPointer& other) : m_block(acquire(other.m_block)) {}
    VoSmartPointer(VoSmartPointer&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    VoSmartPointer& operator=(const VoSmartPointer& other) {
        if (m_block != other.m_block) {
            ControlBlock* block = acquire(other.m_block);
            releaseBlock();
            m_block = block;
        }
        return *this;
    }
    VoSmartPointer& operator=(VoSmartPointer&& other) noexcept {
        if (this != &other) {
            releaseBlock();
            m_block = other.m_block;
            other.m_block = nullptr;
        }
        return *this;
    }

    void reset() { releaseBlock(); }

    T* get() const { return m_block ? m_block->get() : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return m_block != nullptr; }
    bool operator==(const VoSmartPointer& other) const { return m_block == other.m_block; }

    std::int32_t getCount() const { return m_block ? m_block->count.load() : 0; }
    VoIAllocPool* getPool() const { return m_block ? m_block->pool : nullptr; }

    // Destroys the object in place; the block's memory stays.
    static void internalObjectDestructor(T* object) { object->~T(); }

private:
    friend class VoWeakPointer<T>;

    // A count already at zero belongs to an object being destroyed: no copy.
    static ControlBlock* acquire(ControlBlock* block) {
        if (!block) return nullptr;
        if (block->count.fetch_add(1, std::memory_order_acq_rel) + 1 <= 1) return nullptr;
        return block;
    }

    void releaseBlock() {
        ControlBlock* block = m_block;
        m_block = nullptr;
        if (!block || block->count.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        VoWeakPointerBase::invalidate(block->weakChain);
        block->destroy(block->get());
        block->size = 0;
        block->pool->deallocate(block);
    }

    ControlBlock* m_block = nullptr;
};

// Registers itself on the target's chain; reads null once the target is gone.
// Not thread-safe against the last strong release.
template <class T>
class VoWeakPointer : public VoWeakPointerBase {
    using Block = typename VoSmartPointer<T>::ControlBlock;

public:
    VoWeakPointer() = default;
    explicit VoWeakPointer(const VoSmartPointer<T>& strong) { attach(strong.m_block); }
    VoWeakPointer(const VoWeakPointer& other) : VoWeakPointerBase() { attach(static_cast<Block*>(other.m_owner)); }
    VoWeakPointer& operator=(const VoWeakPointer& other) {
        if (this != &other) {
            detach();
            attach(static_cast<Block*>(other.m_owner));
        }
        return *this;
    }
    VoWeakPointer& operator=(const VoSmartPointer<T>& strong) {
        detach();
        attach(strong.m_block);
        return *this;
    }
    ~VoWeakPointer() { detach(); }

    T* get() const { return static_cast<T*>(m_target); }
    explicit operator bool() const { return m_target != nullptr; }

    // A strong pointer to the target, null once it is gone.
    VoSmartPointer<T> lock() const {
        VoSmartPointer<T> strong;
        strong.m_block = VoSmartPointer<T>::acquire(static_cast<Block*>(m_owner));
        return strong;
    }

private:
    void attach(Block* block) {
        if (!block) return;
        m_owner = block;
        m_target = block->get();
        m_next = block->weakChain;
        block->weakChain = this;
    }
    void detach() {
        Block* block = static_cast<Block*>(m_owner);
        if (block) {
            for (VoWeakPointerBase** link = &block->weakChain; *link; link = &static_cast<VoWeakPointer*>(*link)->m_next) {
                if (*link == this) {
                    *link = m_next;
                    break;
                }
            }
        }
        m_owner = nullptr;
        m_target = nullptr;
        m_next = nullptr;
    }
};

}  // namespace vorn
