#pragma once
// The code profiler's state. Nothing in this system profiles: the state is
// all there is, created on first use through the static-variable registry.

#include <cstdint>

#include "Tovrash/StaticVariable.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemoryStatic.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoTimer.h"

namespace vorn {

class VoProfile {
public:
    static constexpr std::uint32_t kInvalidSlot = 0xFFFFFFFFu;

    VoProfile();
    ~VoProfile();
    VoProfile(const VoProfile&) = delete;
    VoProfile& operator=(const VoProfile&) = delete;

    VoIAllocPool& getPool() { return m_pool; }
    std::uint32_t getThreadSlot() const { return m_threadSlot; }
    std::uint64_t getFirstCounter() const { return m_counters[0]; }
    std::uint64_t getSecondCounter() const { return m_counters[1]; }

    static VoProfile* getSingleton();

private:
    // A thread-local slot that frees itself, so that a later member that
    // throws leaves nothing behind.
    struct ThreadSlot {
        ThreadSlot();
        ~ThreadSlot();
        std::uint32_t index;
    };

    VoMemoryStatic<VoMemoryShared<VoMemoryHeap>, 65536> m_pool;
    VoCriticalSection m_lock;
    std::uint64_t m_counters[2] = {0, 0};
    ThreadSlot m_slot;
    std::uint32_t& m_threadSlot = m_slot.index;
    VoTimer m_timer;
};

extern CHStaticVariable<VoProfile> g_profile;

}  // namespace vorn
