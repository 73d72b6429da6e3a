#include "core/memory/VoMemorySlotUsingBits.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>

namespace vorn {

VoMemorySlotUsingBits::VoMemorySlotUsingBits(void* buffer, std::uint64_t size, const VoSlotInitialiser& initialiser)
    : VoAllocPoolBase(initialiser),
      m_buffer(static_cast<std::uint8_t*>(buffer)),
      m_size(size),
      m_bits(initialiser.m_bits),
      m_slotCount(initialiser.m_slotCount),
      m_slotSize(initialiser.m_slotSize) {
    // Slots past the block, or bits past the table, would be foreign memory.
    const std::uint64_t tableWords = initialiser.m_bitsBytes / 4;
    if (tableWords == 0) m_bits = nullptr;  // not even room for the end markers
    if (!m_buffer || !m_bits || m_slotSize == 0 || tableWords == 0) {
        m_slotCount = 0;
    } else {
        m_slotCount = std::min({m_slotCount, m_size / m_slotSize, tableWords * 32 - 2,
                                std::uint64_t{kNoFreeSlot} - 1});
    }
    if (m_slotSize && std::has_single_bit(m_slotSize)) m_slotShift = std::countr_zero(m_slotSize);
    reinitialise();
}

VOerrno VoMemorySlotUsingBits::reinitialise() {
    clearStats();
    if (m_bits) {
        const std::uint64_t count = m_slotCount;
        std::memset(m_bits, 0, getTableBytes(count));
        m_bits[count / 32] &= ~(1u << (count % 32));
        m_bits[(count + 1) / 32] |= 1u << ((count + 1) % 32);
    }
    m_firstFree = m_slotCount ? 0 : kNoFreeSlot;
    return VO_EOK;
}

void* VoMemorySlotUsingBits::allocate(std::size_t size, std::size_t) {
    if (size > m_slotSize) return nullptr;
    if (m_firstFree == kNoFreeSlot) {
        ++m_failedCount;
        return nullptr;
    }
    const std::uint32_t slot = m_firstFree;
    std::uint8_t* address = m_buffer + static_cast<std::uint64_t>(slot) * m_slotSize;
    if (m_committer && useAddressSpace(address, m_slotSize) != VO_EOK) {
        ++m_failedCount;
        return nullptr;
    }
    m_bits[slot / 32] |= 1u << (slot % 32);
    m_firstFree = voFindNextClearBit(m_bits, slot, static_cast<std::uint32_t>(m_slotCount));
    ++m_allocationCount;
    ++m_liveCount;
    m_peakUsed = std::max<std::uint64_t>(m_peakUsed, m_liveCount);
    if (m_flags & kPoolFlagZeroFill) std::memset(address, 0, size);
    if (m_flags & kPoolFlagPatternFill) std::memset(address, 0xDC, size);
    return address;
}

void* VoMemorySlotUsingBits::allocate(const char*, int, std::size_t size, std::size_t alignment) {
    return allocate(size, alignment);
}

VOerrno VoMemorySlotUsingBits::reallocDown(void*, std::size_t) { return VO_EPERM; }

VOerrno VoMemorySlotUsingBits::deallocate(void* address) {
    if (!address) return VO_EOK;
    const std::uint64_t offset =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(m_buffer));
    if (offset >= m_size || m_slotCount == 0) return VO_EINVAL;
    const std::uint64_t slot = m_slotShift >= 0 ? offset >> m_slotShift : offset / m_slotSize;
    if (slot * m_slotSize != offset || slot >= m_slotCount) return VO_EINVAL;
    // A slot freed twice would otherwise be handed to two owners.
    if (!isSlotInUse(slot)) return voErrnoSilent(VO_EINVAL);
    if (m_flags & kPoolFlagPatternFree) std::memset(address, 0xFE, m_slotSize);
    if (m_committer) {
        const VOerrno result = unusedAddressSpace(address, m_slotSize);
        if (result != VO_EOK) return result;
    }
    m_bits[slot / 32] &= ~(1u << (slot % 32));
    if (slot < m_firstFree) m_firstFree = static_cast<std::uint32_t>(slot);
    ++m_freeCount;
    --m_liveCount;
    return VO_EOK;
}

VOerrno VoMemorySlotUsingBits::deallocate(void* address, std::size_t) { return deallocate(address); }

std::size_t VoMemorySlotUsingBits::getLargestFreeBlock(std::size_t alignment) const {
    return alignment == 1 && m_firstFree != kNoFreeSlot ? m_slotSize : 0;
}

std::size_t VoMemorySlotUsingBits::getAllocationSize(const void*) const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

VOerrno VoMemorySlotUsingBits::getStats(VoAllocStats& stats) const {
    VoAllocPoolBase::getStats(stats);
    stats.peakUsed = m_peakUsed * m_slotSize;
    stats.averageSize = m_allocationCount ? m_slotSize : 0;
    return VO_EOK;
}

bool VoMemorySlotUsingBits::isAddressInRange(const void* address) const {
    const std::uint8_t* byte = static_cast<const std::uint8_t*>(address);
    return m_buffer && byte >= m_buffer && static_cast<std::uint64_t>(byte - m_buffer) < m_size;
}

}  // namespace vorn
