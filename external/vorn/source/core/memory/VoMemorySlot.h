#pragma once
// The fixed-size slot pool: its buffer is cut into equal slots; allocation
// and freeing are constant time on a free stack kept in the low bits of the
// creator's per-slot index array.

#include <cstddef>
#include <cstdint>

#include "core/memory/VoAllocPoolBase.h"

namespace vorn {

class VoMemorySlot : public VoAllocPoolBase, public VoIVirtualPool {
public:
    struct VoSlotInitialiser : VoAllocInitialiser {
        VoSlotInitialiser(std::uint32_t flags, const char* name, VoIAllocTracker* tracker, std::uint64_t slotCount,
                          std::uint64_t slotSize, std::uint32_t* slotIndices)
            : VoAllocInitialiser(flags, name, tracker),
              m_slotCount(slotCount), m_slotSize(slotSize), m_slotIndices(slotIndices) {}
        VoSlotInitialiser(const char* name, std::uint64_t slotCount, std::uint64_t slotSize,
                          std::uint32_t* slotIndices)
            : VoAllocInitialiser(name), m_slotCount(slotCount), m_slotSize(slotSize), m_slotIndices(slotIndices) {}

        std::uint64_t m_slotCount;
        std::uint64_t m_slotSize;
        std::uint32_t* m_slotIndices;  // m_slotCount entries, owned by the creator
    };

    static constexpr std::uint32_t kInUse = 0x80000000u;
    static constexpr std::uint32_t kIndexMask = 0x7FFFFFFFu;

    // Ready at once: every slot free. Only the slots that fit in the buffer
    // (and in 31-bit indices) are used.
    VoMemorySlot(void* buffer, std::size_t size, const VoSlotInitialiser& initialiser);
    ~VoMemorySlot() override = default;

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    VOerrno reallocDown(void* address, std::size_t newSize) override;
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t size) override;
    VOerrno reinitialise() override;
    void* getBuffer() const override { return m_buffer; }
    std::size_t getSize() const override { return m_size; }
    std::size_t getSizeFree() const override;
    std::size_t getSizeUsed() const override;
    std::size_t getLargestFreeBlock(std::size_t alignment) const override;
    std::size_t getAllocationSize(const void* address) const override;
    VOerrno checkIntegrity() const override;
    bool isThreadSafe() const override { return false; }
    bool isAddressInRange(const void* address) const override;

    // Entry i = i (free) for every slot; gives the slot count.
    virtual std::uint64_t initSlotIndices();
    // A slot of at least `size` bytes starting on `alignment`, or null when
    // none is free, the size exceeds a slot, the alignment is not a power of
    // two above what every slot guarantees, or the slot cannot be committed.
    virtual void* allocateAligned(std::size_t size, std::size_t alignment);

    std::uint64_t getSlotCount() const { return m_slotCount; }
    std::uint64_t getSlotSize() const { return m_slotSize; }
    // The largest power of two every slot starts on.
    std::size_t getSlotAlignment() const { return m_slotAlignment; }
    std::uint64_t getSlotsInUse() const { return static_cast<std::uint64_t>(m_freeTop - m_slotIndices); }

private:
    std::uint32_t* m_slotIndices;
    std::uint32_t* m_freeTop;
    std::uint8_t* m_buffer;
    std::uint64_t m_size;
    std::uint64_t m_slotCount;
    std::uint64_t m_slotSize;
    std::size_t m_slotAlignment = 0;
};

}  // namespace vorn
