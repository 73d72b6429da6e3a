#pragma once
// Owns no memory: routes each allocation by its size to the first bucket
// pool that accepts it, else to a default pool; frees and shrinks go to
// whichever pool holds the address.

#include <cstdint>

#include "core/memory/VoAllocPoolBase.h"

namespace vorn {

class VoMemoryBucket : public VoAllocPoolBase {
public:
    struct BucketEntry {
        VoIAllocPool* m_pool = nullptr;
        std::uint64_t m_min = 0;
        std::uint64_t m_max = 0;
    };

    // Bytes of a bucket pool followed by its table of `bucketCount` entries.
    static std::size_t getObjectSize(std::uint32_t bucketCount);
    // Builds the pool in `memory` (getObjectSize(bucketCount) bytes, aligned
    // for the pool) with its table right behind it; every entry empty until
    // setBucket.
    static VoMemoryBucket* construct(void* memory, const VoAllocInitialiser& initialiser, std::uint32_t bucketCount,
                                     VoIAllocPool* defaultPool, bool useDefaultOnBucketFail);

    // The table is the caller's (bucketCount entries, kept in place).
    VoMemoryBucket(const VoAllocInitialiser& initialiser, BucketEntry* buckets, std::uint32_t bucketCount,
                   VoIAllocPool* defaultPool, bool useDefaultOnBucketFail);
    ~VoMemoryBucket() override;

    // Sizes min..max inclusive go to `pool`; VO_EINVAL for an index outside
    // the table or min above max.
    VOerrno setBucket(std::uint32_t index, VoIAllocPool* pool, std::uint64_t min, std::uint64_t max);

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    VOerrno reallocDown(void* address, std::size_t newSize) override;
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t size) override;
    VOerrno reinitialise() override;
    void* getBuffer() const override;
    std::size_t getSize() const override;
    std::size_t getSizeFree() const override;
    std::size_t getSizeUsed() const override;
    std::size_t getLargestFreeBlock(std::size_t alignment) const override;
    std::size_t getAllocationSize(const void* address) const override;
    VOerrno checkIntegrity() const override;
    bool isThreadSafe() const override { return false; }
    bool isAddressInRange(const void* address) const override;
    VOerrno handleError(VOerrno code, const char* file, int line, const char* context, const char* format,
                        ...) override;

    const BucketEntry* getBuckets() const { return m_buckets; }
    std::uint32_t getBucketCount() const { return m_bucketCount; }
    VoIAllocPool* getDefaultPool() const { return m_defaultPool; }
    bool getUseDefaultOnBucketFail() const { return m_useDefaultOnBucketFail; }

private:
    VoIAllocPool* findOwner(const void* address) const;

    BucketEntry* m_buckets;
    std::uint32_t m_bucketCount;
    VoIAllocPool* m_defaultPool;
    bool m_useDefaultOnBucketFail;
};

}  // namespace vorn
