#pragma once
// A thread-safe pool of fixed slots inside a parent pool, with its block of
// slot indices, that can outlive its owner: once retired it destroys itself
// when its last slot comes back. Records handed out by a stream or a device
// may be held by callers after the owner has gone. Objects handed back with
// keepSpare stay built for the next takeSpare, so that a steady stream of
// requests does not build (and allocate for) a record each time.

#include <cstdint>
#include <new>

#include "core/memory/VoMemoryChild.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySlot.h"

namespace vorn {

class VoFileStreamSlotPool : public VoMemoryChild<VoMemoryShared<VoMemorySlot>> {
    using Base = VoMemoryChild<VoMemoryShared<VoMemorySlot>>;

public:
    // Ends a spare object and gives its slot back (through deallocate).
    using SpareDestroyer = void (*)(void* spare);

    // A pool of `slots` slots of `slotSize` bytes in `parent`, named "unknown";
    // null when the parent cannot hold it. Spares are kept only with a
    // `destroySpare`, which retire uses on those still kept.
    static VoFileStreamSlotPool* create(VoIAllocPool& parent, std::uint32_t slots, std::size_t slotSize,
                                        SpareDestroyer destroySpare = nullptr) {
        const std::size_t spareRoom = destroySpare ? slots * sizeof(void*) : 0;
        void* bookkeeping = parent.allocate(spareRoom + slots * sizeof(std::uint32_t), alignof(void*));
        if (!bookkeeping) return nullptr;
        auto* spares = destroySpare ? static_cast<void**>(bookkeeping) : nullptr;
        auto* indices = reinterpret_cast<std::uint32_t*>(static_cast<char*>(bookkeeping) + spareRoom);
        void* room = parent.allocate(sizeof(VoFileStreamSlotPool), alignof(VoFileStreamSlotPool));
        if (!room) {
            parent.deallocate(bookkeeping);
            return nullptr;
        }
        auto* pool = new (room) VoFileStreamSlotPool(parent, bookkeeping, indices, slots, slotSize, spares, destroySpare);
        if (!pool->getBuffer()) {
            pool->destroy();
            return nullptr;
        }
        return pool;
    }

    // A kept object, or null when none is.
    void* takeSpare() {
        VoCriticalSectionLock hold(getLock());
        return m_spareCount ? m_spares[--m_spareCount] : nullptr;
    }

    // Keeps a built object for takeSpare; false (the caller ends it) when the
    // pool keeps none or is retired.
    bool keepSpare(void* object) {
        VoCriticalSectionLock hold(getLock());
        if (!m_spares || m_retired || m_spareCount == getSlotCount()) return false;
        m_spares[m_spareCount++] = object;
        return true;
    }

    // The owner is done with the pool: it goes now, or with its last slot.
    // Spares are ended outside the lock (their destructors may take others);
    // they hold slots until the last of them, so only its return may take
    // the pool away.
    void retire() {
        bool last;
        std::uint32_t spares;
        {
            VoCriticalSectionLock hold(getLock());
            m_retired = true;
            spares = m_spareCount;
            m_spareCount = 0;
            last = spares == 0 && getSlotsInUse() == 0;
        }
        if (last) return destroy();
        SpareDestroyer destroySpare = m_destroySpare;
        void** kept = m_spares;
        for (std::uint32_t i = 0; i < spares; ++i) destroySpare(kept[i]);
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
    VoFileStreamSlotPool(VoIAllocPool& parent, void* bookkeeping, std::uint32_t* indices, std::uint32_t slots,
                         std::size_t slotSize, void** spares, SpareDestroyer destroySpare)
        : Base(&parent, slots * slotSize, 16,
               VoMemorySlot::VoSlotInitialiser(0, "unknown", nullptr, slots, slotSize, indices)),
          m_parent(parent),
          m_bookkeeping(bookkeeping),
          m_spares(spares),
          m_destroySpare(destroySpare) {}

    void destroy() {
        VoIAllocPool& parent = m_parent;
        void* bookkeeping = m_bookkeeping;
        this->~VoFileStreamSlotPool();
        parent.deallocate(this);
        parent.deallocate(bookkeeping);
    }

    VoIAllocPool& m_parent;
    void* m_bookkeeping;
    void** m_spares;
    SpareDestroyer m_destroySpare;
    std::uint32_t m_spareCount = 0;
    bool m_retired = false;
};

}  // namespace vorn
