#pragma once
// A thread-safe pool of fixed slots inside a parent pool, with its block of
// slot indices, that can outlive its owner: once retired it destroys itself
// when its last slot comes back. Records handed out by a stream or a device
// may be held by callers after the owner has gone.

#include <cstdint>
#include <new>

#include "core/memory/VoMemoryChild.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySlot.h"

namespace vorn {

class VoFileStreamSlotPool : public VoMemoryChild<VoMemoryShared<VoMemorySlot>> {
    using Base = VoMemoryChild<VoMemoryShared<VoMemorySlot>>;

public:
    // A pool of `slots` slots of `slotSize` bytes in `parent`, named "unknown";
    // null when the parent cannot hold it.
    static VoFileStreamSlotPool* create(VoIAllocPool& parent, std::uint32_t slots, std::size_t slotSize) {
        auto* indices = static_cast<std::uint32_t*>(parent.allocate(slots * sizeof(std::uint32_t), 4));
        if (!indices) return nullptr;
        void* room = parent.allocate(sizeof(VoFileStreamSlotPool), alignof(VoFileStreamSlotPool));
        if (!room) {
            parent.deallocate(indices);
            return nullptr;
        }
        auto* pool = new (room) VoFileStreamSlotPool(parent, indices, slots, slotSize);
        if (!pool->getBuffer()) {
            pool->destroy();
            return nullptr;
        }
        return pool;
    }

    // The owner is done with the pool: it goes now, or with its last slot.
    void retire() {
        bool last;
        {
            VoCriticalSectionLock hold(getLock());
            m_retired = true;
            last = getSlotsInUse() == 0;
        }
        if (last) destroy();
    }

    VOerrno deallocate(void* address) override {
        bool last;
        VOerrno result;
        {
            VoCriticalSectionLock hold(getLock());
            result = Base::deallocate(address);
            last = m_retired && getSlotsInUse() == 0;
        }
        if (last) destroy();  // nothing of this object is touched after
        return result;
    }

private:
    VoFileStreamSlotPool(VoIAllocPool& parent, std::uint32_t* indices, std::uint32_t slots, std::size_t slotSize)
        : Base(&parent, slots * slotSize, 16,
               VoMemorySlot::VoSlotInitialiser(0, "unknown", nullptr, slots, slotSize, indices)),
          m_parent(parent),
          m_indices(indices) {}

    void destroy() {
        VoIAllocPool& parent = m_parent;
        std::uint32_t* indices = m_indices;
        this->~VoFileStreamSlotPool();
        parent.deallocate(this);
        parent.deallocate(indices);
    }

    VoIAllocPool& m_parent;
    std::uint32_t* m_indices;
    bool m_retired = false;
};

}  // namespace vorn
