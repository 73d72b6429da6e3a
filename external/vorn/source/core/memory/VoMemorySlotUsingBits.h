#pragma once
// Equal-sized slots over one block with one bit per slot in a separate
// table (set = in use). The lowest free slot is kept; after each allocation
// the next one is found by a word-at-a-time scan that stops at two end
// markers after the slots: bit N clear, bit N + 1 set.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/memory/VoAllocPoolBase.h"

namespace vorn {

// Next clear bit at or after `start` below `count`, or 0xFFFFFFFF. The
// table must hold a clear bit at `count` (the scan has no other bound).
inline std::uint32_t voFindNextClearBit(const std::uint32_t* bits, std::uint32_t start, std::uint32_t count) {
    if (start >= count) return 0xFFFFFFFFu;
    std::uint64_t word = start / 32;
    // Bits below the start count as set.
    std::uint32_t value = bits[word] | ((1u << (start % 32)) - 1);
    while (value == 0xFFFFFFFFu) value = bits[++word];
    const std::uint64_t found = word * 32 + static_cast<std::uint64_t>(std::countr_one(value));
    return found < count ? static_cast<std::uint32_t>(found) : 0xFFFFFFFFu;
}

class VoMemorySlotUsingBits : public VoAllocPoolBase, public VoIVirtualPool {
public:
    struct VoSlotInitialiser : VoAllocInitialiser {
        VoSlotInitialiser(std::uint32_t flags, const char* name, VoIAllocTracker* tracker, std::uint64_t slotCount,
                          std::uint64_t slotSize, std::uint32_t* bits, std::uint64_t bitsBytes)
            : VoAllocInitialiser(flags, name, tracker),
              m_slotCount(slotCount), m_slotSize(slotSize), m_bits(bits), m_bitsBytes(bitsBytes) {}

        std::uint64_t m_slotCount;
        std::uint64_t m_slotSize;
        std::uint32_t* m_bits;  // the slot table, owned by the caller
        std::uint64_t m_bitsBytes;
    };

    static constexpr std::uint32_t kNoFreeSlot = 0xFFFFFFFFu;

    // Bytes of the slot table for `slotCount` slots (with the end markers).
    static constexpr std::uint64_t getTableBytes(std::uint64_t slotCount) { return (slotCount + 33) / 32 * 4; }

    // Ready at once with every slot free. Only as many slots are used as
    // fit in the block, in the table and below kNoFreeSlot.
    VoMemorySlotUsingBits(void* buffer, std::uint64_t size, const VoSlotInitialiser& initialiser);
    ~VoMemorySlotUsingBits() override = default;

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    VOerrno reallocDown(void* address, std::size_t newSize) override;
    // A slot that is not in use is refused with VO_EINVAL (recorded).
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t size) override;
    VOerrno reinitialise() override;
    void* getBuffer() const override { return m_buffer; }
    std::size_t getSize() const override { return m_size; }
    std::size_t getSizeFree() const override { return (m_slotCount - m_liveCount) * m_slotSize; }
    std::size_t getSizeUsed() const override { return m_liveCount * m_slotSize; }
    std::size_t getLargestFreeBlock(std::size_t alignment) const override;
    std::size_t getAllocationSize(const void* address) const override;
    VOerrno checkIntegrity() const override { return VO_EOK; }
    VOerrno getStats(VoAllocStats& stats) const override;
    bool isThreadSafe() const override { return false; }
    bool isAddressInRange(const void* address) const override;

    std::uint64_t getSlotCount() const { return m_slotCount; }
    std::uint64_t getSlotSize() const { return m_slotSize; }
    std::uint32_t getFirstFree() const { return m_firstFree; }
    const std::uint32_t* getBits() const { return m_bits; }
    bool isSlotInUse(std::uint64_t slot) const { return (m_bits[slot / 32] >> (slot % 32)) & 1u; }

private:
    std::uint8_t* m_buffer;
    std::uint64_t m_size;
    std::uint32_t* m_bits;
    std::uint64_t m_slotCount;
    std::uint64_t m_slotSize;
    std::uint32_t m_firstFree = kNoFreeSlot;
    // Slot index by shifting when the slot size is a power of two.
    int m_slotShift = -1;
};

}  // namespace vorn
