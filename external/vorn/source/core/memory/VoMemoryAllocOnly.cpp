#include "core/memory/VoMemoryAllocOnly.h"

#include <cstdarg>

#include "core/kernel/VoLog.h"

namespace vorn {

namespace {

std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
std::uintptr_t roundUp(std::uintptr_t value, std::uint64_t unit) { return (value + unit - 1) & ~(unit - 1); }

}  // namespace

VoMemoryAllocOnly::VoMemoryAllocOnly(void* buffer, std::size_t size, const VoAllocInitialiser& initialiser)
    : VoAllocPoolBase(initialiser), m_buffer(static_cast<std::uint8_t*>(buffer)), m_size(size), m_top(m_buffer) {}

VOerrno VoMemoryAllocOnly::reinitialise() {
    if (m_committer && m_top > m_buffer) unusedAddressSpace(m_buffer, static_cast<std::uint64_t>(m_top - m_buffer));
    m_top = m_buffer;
    m_initialised = true;
    clearStats();
    return VO_EOK;
}

void* VoMemoryAllocOnly::allocate(std::size_t size, std::size_t alignment) {
    if (!m_initialised) reinitialise();
    if (alignment == 0) alignment = 1;
    if ((alignment & (alignment - 1)) || !m_buffer) return nullptr;
    const std::uintptr_t p = roundUp(addr(m_top), alignment);
    const std::uintptr_t end = addr(m_buffer) + m_size;
    if (p > end || size > end - p) return nullptr;
    if (m_committer) {
        // Every page of the used part holds one reference: take the new
        // range before letting the old one go, and keep the old on failure.
        const std::uint64_t newSize = p + size - addr(m_buffer);
        if (useAddressSpace(m_buffer, newSize) != VO_EOK) {
            voTrace("###\n### FATAL ERROR: VoMemoryAllocOnly::allocateAligned/useAddressSpace(m_buffer=0x%08x, "
                    "newSize=%u) failed. Out of physical memory or Virtual memory problem ###\n###\n",
                    static_cast<unsigned>(addr(m_buffer)), static_cast<unsigned>(newSize));
            return nullptr;
        }
        if (m_top > m_buffer) unusedAddressSpace(m_buffer, static_cast<std::uint64_t>(m_top - m_buffer));
    }
    m_overhead += p - addr(m_top);
    m_top = reinterpret_cast<std::uint8_t*>(p + size);
    ++m_allocationCount;
    ++m_liveCount;
    updateStats(getSizeUsed());
    fillNew(reinterpret_cast<void*>(p), size);
    return reinterpret_cast<void*>(p);
}

void* VoMemoryAllocOnly::allocate(const char*, int, std::size_t size, std::size_t alignment) {
    return allocate(size, alignment);
}

VOerrno VoMemoryAllocOnly::reallocDown(void*, std::size_t) { return voErrnoSilent(VO_EPERM); }
VOerrno VoMemoryAllocOnly::deallocate(void*) { return voErrnoSilent(VO_EPERM); }
VOerrno VoMemoryAllocOnly::deallocate(void* address, std::size_t) { return deallocate(address); }

std::size_t VoMemoryAllocOnly::getLargestFreeBlock(std::size_t alignment) const {
    if (alignment == 0) alignment = 1;
    const std::uintptr_t p = roundUp(addr(m_top), alignment);
    const std::uintptr_t end = addr(m_buffer) + m_size;
    return end > p ? end - p : 0;
}

std::size_t VoMemoryAllocOnly::getAllocationSize(const void*) const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

VOerrno VoMemoryAllocOnly::checkIntegrity() const { return voErrnoSilent(VO_EPERM); }

bool VoMemoryAllocOnly::isAddressInRange(const void* address) const {
    auto* p = static_cast<const std::uint8_t*>(address);
    return p >= m_buffer && p < m_buffer + m_size;
}

}  // namespace vorn
