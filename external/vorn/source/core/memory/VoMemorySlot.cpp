#include "core/memory/VoMemorySlot.h"

#include <algorithm>
#include <cstdarg>

#include "core/kernel/VoLog.h"

namespace vorn {

VoMemorySlot::VoMemorySlot(void* buffer, std::size_t size, const VoSlotInitialiser& initialiser)
    : VoAllocPoolBase(initialiser),
      m_slotIndices(initialiser.m_slotIndices),
      m_freeTop(initialiser.m_slotIndices),
      m_buffer(static_cast<std::uint8_t*>(buffer)),
      m_size(size),
      m_slotCount(initialiser.m_slotCount),
      m_slotSize(initialiser.m_slotSize) {
    // Slots past the buffer's end would be handed out over foreign memory.
    if (!m_buffer || !m_slotIndices || m_slotSize == 0) {
        m_slotCount = 0;
    } else {
        m_slotCount = std::min<std::uint64_t>({m_slotCount, m_size / m_slotSize, std::uint64_t{kIndexMask} + 1});
        const auto bits = reinterpret_cast<std::uintptr_t>(m_buffer) | static_cast<std::uintptr_t>(m_slotSize);
        m_slotAlignment = static_cast<std::size_t>(bits & (~bits + 1));
    }
    initSlotIndices();
}

std::uint64_t VoMemorySlot::initSlotIndices() {
    for (std::uint64_t slot = 0; slot < m_slotCount; ++slot) m_slotIndices[slot] = static_cast<std::uint32_t>(slot);
    return m_slotCount;
}

void* VoMemorySlot::allocate(std::size_t size, std::size_t alignment) { return allocateAligned(size, alignment); }

void* VoMemorySlot::allocate(const char*, int, std::size_t size, std::size_t alignment) {
    return allocateAligned(size, alignment);
}

void* VoMemorySlot::allocateAligned(std::size_t size, std::size_t alignment) {
    if (size > m_slotSize || getSlotsInUse() >= m_slotCount) return nullptr;
    if (alignment == 0) alignment = 1;
    if ((alignment & (alignment - 1)) != 0 || alignment > m_slotAlignment) return nullptr;

    const std::uint32_t index = *m_freeTop & kIndexMask;
    std::uint8_t* slot = m_buffer + index * m_slotSize;
    if (useAddressSpace(slot, m_slotSize) != VO_EOK) {
        // Nothing has changed yet: the slot stays free and the caller sees
        // the failure instead of memory that is not there.
        voTrace("###\n### FATAL ERROR: VoMemorySlot::allocateAligned/useAddressSpace(userPtr=0x%08x, m_slotSize=%u) "
                "failed. Out of physical memory or Virtual memory problem ###\n###\n",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(slot)), static_cast<unsigned>(m_slotSize));
        return nullptr;
    }
    m_slotIndices[index] |= kInUse;
    ++m_freeTop;
    ++m_allocationCount;
    ++m_liveCount;
    m_peakUsed = std::max<std::uint64_t>(m_peakUsed, m_liveCount);
    fillNew(slot, size);
    return slot;
}

VOerrno VoMemorySlot::deallocate(void* address) {
    if (!address) return VO_EOK;
    const std::uint64_t offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(m_buffer);
    if (m_slotCount == 0 || offset >= m_size || offset % m_slotSize != 0) return VO_EINVAL;
    const std::uint64_t index = offset / m_slotSize;
    if (index >= m_slotCount || !(m_slotIndices[index] & kInUse)) return VO_EINVAL;

    m_slotIndices[index] &= ~kInUse;
    --m_freeTop;
    *m_freeTop = (*m_freeTop & kInUse) | static_cast<std::uint32_t>(index);
    ++m_freeCount;
    if (m_liveCount) --m_liveCount;
    unusedAddressSpace(address, m_slotSize);
    return VO_EOK;
}

VOerrno VoMemorySlot::deallocate(void* address, std::size_t) { return deallocate(address); }

VOerrno VoMemorySlot::reallocDown(void*, std::size_t) { return voErrnoSilent(VO_EPERM); }

VOerrno VoMemorySlot::reinitialise() {
    for (std::uint64_t slot = 0; slot < m_slotCount; ++slot)
        if (m_slotIndices[slot] & kInUse) unusedAddressSpace(m_buffer + slot * m_slotSize, m_slotSize);
    m_freeTop = m_slotIndices;
    clearStats();
    initSlotIndices();
    return VO_EOK;
}

std::size_t VoMemorySlot::getSizeUsed() const { return static_cast<std::size_t>(getSlotsInUse() * m_slotSize); }

std::size_t VoMemorySlot::getSizeFree() const {
    return static_cast<std::size_t>(m_slotCount * m_slotSize) - getSizeUsed();
}

std::size_t VoMemorySlot::getLargestFreeBlock(std::size_t alignment) const {
    return alignment == 1 ? static_cast<std::size_t>(m_slotSize) : 0;
}

std::size_t VoMemorySlot::getAllocationSize(const void*) const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

VOerrno VoMemorySlot::checkIntegrity() const { return voErrnoSilent(VO_EPERM); }

bool VoMemorySlot::isAddressInRange(const void* address) const {
    const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(m_buffer);
    return m_buffer && offset < m_size;
}

}  // namespace vorn
