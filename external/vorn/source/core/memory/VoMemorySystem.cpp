#include "core/memory/VoMemorySystem.h"

#include <cstdarg>
#include <new>

#include "TovrashWindows.h"
#include "core/memory/VoMemoryShared.h"

namespace vorn {

VoMemorySystem::VoMemorySystem(const VoAllocInitialiser& initialiser, std::uint64_t capacity)
    : VoAllocPoolBase(initialiser), m_capacity(capacity) {}

VoIAllocPool* VoMemorySystem::getSingleton() {
    // A function-local static is built once even when the first calls race;
    // the storage is never destroyed, so the pool outlives every static user.
    static VoIAllocPool* const instance = [] {
        alignas(VoMemoryShared<VoMemorySystem>) static unsigned char storage[sizeof(VoMemoryShared<VoMemorySystem>)];
        return static_cast<VoIAllocPool*>(new (storage) VoMemoryShared<VoMemorySystem>(
            VoAllocInitialiser(VoAllocInitialiser::s_defaultFlags, "system_mem", nullptr)));
    }();
    return instance;
}

void* VoMemorySystem::allocate(std::size_t size, std::size_t alignment) { return allocateAligned(size, alignment); }

void* VoMemorySystem::allocate(const char*, int, std::size_t size, std::size_t alignment) {
    return allocateAligned(size, alignment);
}

void* VoMemorySystem::allocateAligned(std::size_t size, std::size_t alignment) {
    if (size >= 16 && alignment <= 16) alignment = 16;
    if (size > std::numeric_limits<std::size_t>::max() - 8) return nullptr;
    void* block = Tovrash::_aligned_malloc(size + 8, alignment);
    if (!block) return nullptr;
    const std::uint64_t real = Tovrash::_aligned_msize(block, alignment, 0);
    const std::uint64_t used = m_used.load(std::memory_order_relaxed);
    const std::uint64_t capacity = m_capacity.load(std::memory_order_relaxed);
    if (used > capacity || real > capacity - used) {
        Tovrash::_aligned_free(block);
        return nullptr;
    }
    m_used.store(used + real, std::memory_order_relaxed);
    ++m_allocationCount;
    ++m_liveCount;
    updateStats(used + real);
    fillNew(block, size);
    return block;
}

VOerrno VoMemorySystem::reallocDown(void*, std::size_t) { return VO_EOK; }

VOerrno VoMemorySystem::deallocate(void* address) {
    if (!address) return VO_EOK;
    const std::uint64_t real = Tovrash::_aligned_msize(address, 16, 0);
    const std::uint64_t used = m_used.load(std::memory_order_relaxed);
    if (used < real) return VO_EDOOFUS;
    m_used.store(used - real, std::memory_order_relaxed);
    Tovrash::_aligned_free(address);
    ++m_freeCount;
    // The counts may have been cleared by reinitialise while blocks lived.
    if (m_liveCount) --m_liveCount;
    updateStats(used - real);
    return VO_EOK;
}

VOerrno VoMemorySystem::deallocate(void* address, std::size_t) { return deallocate(address); }

VOerrno VoMemorySystem::reinitialise() {
    clearStats();
    return voErrnoSilent(VO_EPERM);
}

std::size_t VoMemorySystem::getSize() const { return static_cast<std::size_t>(m_capacity.load()); }

VOerrno VoMemorySystem::setSize(std::size_t size) {
    if (size < m_used.load()) return VO_EDOOFUS;
    m_capacity.store(size);
    return VO_EOK;
}

std::size_t VoMemorySystem::getSizeFree() const {
    const std::uint64_t used = m_used.load();
    const std::uint64_t capacity = m_capacity.load();
    return static_cast<std::size_t>(used < capacity ? capacity - used : 0);
}

std::size_t VoMemorySystem::getSizeUsed() const { return static_cast<std::size_t>(m_used.load()); }

std::size_t VoMemorySystem::getLargestFreeBlock(std::size_t) const { return getSizeFree(); }

std::size_t VoMemorySystem::getAllocationSize(const void*) const {
    voErrnoSilent(VO_EPERM);
    return 1;
}

bool VoMemorySystem::isAddressInRange(const void*) const {
    voErrnoSilent(VO_EPERM);
    return false;
}

}  // namespace vorn
