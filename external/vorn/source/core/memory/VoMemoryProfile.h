#pragma once
// The engine's memory profiling record, one per process. Its first word
// names the thread the render task was initialised on, so a profile can
// tell that thread's allocations from the others'.

#include <atomic>
#include <cstdint>

#include "core/kernel/VoSingleton.h"

namespace vorn {

class VoMemoryProfile {
public:
    static VoMemoryProfile& it() { return VoSingleton<VoMemoryProfile>::it(); }

    void setProfilerThread(std::uint32_t threadId) { m_profilerThread.store(threadId, std::memory_order_relaxed); }
    // 0 until a thread is recorded.
    std::uint32_t getProfilerThread() const { return m_profilerThread.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t> m_profilerThread{0};
};

}  // namespace vorn
