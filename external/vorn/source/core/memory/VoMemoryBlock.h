#pragma once
// Pools that hand out whole blocks of one size from a single range, and the
// physical and video-memory block pools that take their range from their own
// accounting allocator (which gives no memory on this platform).

#include <cstdint>

#include "core/memory/VoAllocPoolBase.h"
#include "core/memory/VoBlockUsageTracker.h"
#include "core/memory/VoMemoryAccountingPool.h"

namespace vorn {

class VoMemoryBlock : public VoAllocPoolBase {
public:
    struct VoBlockInitialiser : VoAllocInitialiser {
        VoBlockInitialiser(std::uint32_t flags, const char* name, VoIAllocTracker* tracker, VoIAllocPool* storagePool,
                           std::int32_t blockSize)
            : VoAllocInitialiser(flags, name, tracker), m_storagePool(storagePool), m_blockSize(blockSize) {}
        VoIAllocPool* m_storagePool;  // gives the usage tracker's storage
        std::int32_t m_blockSize;
    };

    // Over [buffer, buffer + size); buffer may be null (no range: every
    // allocation fails). Without a storage pool or a positive block size the
    // pool has no blocks.
    VoMemoryBlock(void* buffer, std::uint64_t size, const VoBlockInitialiser& initialiser);
    ~VoMemoryBlock() override;

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    VOerrno reallocDown(void* address, std::size_t newSize) override;
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t size) override;
    VOerrno reinitialise() override;
    void* getBuffer() const override { return nullptr; }
    std::size_t getSize() const override { return m_size; }
    std::size_t getSizeFree() const override { return m_size - m_sizeUsed; }
    std::size_t getSizeUsed() const override { return m_sizeUsed; }
    std::size_t getLargestFreeBlock(std::size_t) const override { return getSizeFree(); }
    std::size_t getAllocationSize(const void* address) const override;
    VOerrno checkIntegrity() const override { return VO_EOK; }
    bool isThreadSafe() const override { return false; }
    bool isAddressInRange(const void*) const override { return true; }

    void* getRange() const { return m_buffer; }
    std::int32_t getBlockSize() const { return m_blockSize; }
    std::int32_t getBlockCount() const { return m_blockCount; }
    const VoBlockUsageTracker& getUsage() const { return m_usage; }
    // True for addresses inside the range.
    bool containsAddress(const void* address) const;

private:
    std::uint64_t m_size;
    std::uint64_t m_sizeUsed = 0;
    std::uint8_t* m_buffer;
    std::uint32_t* m_usageStorage = nullptr;
    VoIAllocPool* m_usageStoragePool;
    std::int32_t m_blockSize;
    std::int32_t m_blockCount = 0;
    VoBlockUsageTracker m_usage;
};

// The description shared by the physical and video-memory block pools.
struct VoDeviceBlockInitialiser : VoAllocInitialiser {
    VoDeviceBlockInitialiser(std::uint32_t flags, const char* name, VoIAllocTracker* tracker, std::uint64_t capacity,
                             bool writeCombine, VoIAllocPool* systemPool, std::int32_t blockSize)
        : VoAllocInitialiser(flags, name, tracker),
          m_capacity(capacity), m_writeCombine(writeCombine), m_systemPool(systemPool), m_blockSize(blockSize) {}
    std::uint64_t m_capacity;
    bool m_writeCombine;
    VoIAllocPool* m_systemPool;  // receives the allocator, the inner pool and its storage
    std::int32_t m_blockSize;
};

// A block pool over the whole range of an allocator of type Allocator,
// which it owns. Everything is made in and returned to the system pool.
template <class Allocator>
class VoMemoryDeviceBlock : public VoAllocPoolBase {
public:
    explicit VoMemoryDeviceBlock(const VoDeviceBlockInitialiser& initialiser);
    ~VoMemoryDeviceBlock() override;

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    VOerrno reallocDown(void*, std::size_t) override { return VO_EOPNOTSUPP; }
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t size) override;
    VOerrno reinitialise() override;
    void* getBuffer() const override { return m_buffer; }
    std::size_t getSize() const override { return m_capacity; }
    std::size_t getSizeFree() const override { return m_capacity - m_sizeUsed; }
    std::size_t getSizeUsed() const override { return m_sizeUsed; }
    std::size_t getLargestFreeBlock(std::size_t) const override { return getSizeFree(); }
    std::size_t getAllocationSize(const void* address) const override;
    VOerrno checkIntegrity() const override { return VO_EOK; }
    bool isThreadSafe() const override { return false; }
    bool isAddressInRange(const void*) const override { return true; }

    Allocator* getAllocator() const { return m_allocator; }
    VoMemoryBlock* getBlockPool() const { return m_block; }

private:
    std::uint64_t m_capacity;
    std::uint64_t m_sizeUsed = 0;
    bool m_writeCombine;
    VoIAllocPool* m_systemPool;
    Allocator* m_allocator = nullptr;
    void* m_buffer = nullptr;
    VoMemoryBlock* m_block = nullptr;
    std::int32_t m_blockSize;
};

extern template class VoMemoryDeviceBlock<VoMemoryPhysicalAlloc>;
extern template class VoMemoryDeviceBlock<VoMemoryVramAlloc>;

class VoMemoryPhysicalBlock : public VoMemoryDeviceBlock<VoMemoryPhysicalAlloc> {
public:
    using VoPhysicalBlockInitialiser = VoDeviceBlockInitialiser;
    explicit VoMemoryPhysicalBlock(const VoPhysicalBlockInitialiser& initialiser)
        : VoMemoryDeviceBlock(initialiser) {}
};

class VoMemoryVramBlock : public VoMemoryDeviceBlock<VoMemoryVramAlloc> {
public:
    using VoVramBlockInitialiser = VoDeviceBlockInitialiser;
    explicit VoMemoryVramBlock(const VoVramBlockInitialiser& initialiser) : VoMemoryDeviceBlock(initialiser) {}
};

}  // namespace vorn
