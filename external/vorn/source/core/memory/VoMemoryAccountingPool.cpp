#include "core/memory/VoMemoryAccountingPool.h"

#include <cstdarg>

namespace vorn {

VoMemoryAccountingPool::VoMemoryAccountingPool(const VoAccountingInitialiser& initialiser)
    : VoAllocPoolBase(initialiser), m_capacity(initialiser.m_capacity), m_writeCombine(initialiser.m_writeCombine) {}

VOerrno VoMemoryAccountingPool::deallocate(void* address) {
    if (!address) return VO_EOK;
    m_used -= getAllocationSize(address);
    ++m_freeCount;
    // Nothing was ever handed out: the live count cannot go below zero.
    if (m_liveCount) --m_liveCount;
    updateStats(m_used);
    return VO_EOK;
}

VOerrno VoMemoryAccountingPool::reinitialise() {
    clearStats();
    m_used = 0;
    return VO_EOK;
}

}  // namespace vorn
