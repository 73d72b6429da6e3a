#include "core/memory/VoMemoryBucket.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "TovrashWindows.h"

namespace vorn {

namespace {

constexpr std::size_t tableOffset() {
    return (sizeof(VoMemoryBucket) + alignof(VoMemoryBucket::BucketEntry) - 1) / alignof(VoMemoryBucket::BucketEntry) *
           alignof(VoMemoryBucket::BucketEntry);
}

}  // namespace

std::size_t VoMemoryBucket::getObjectSize(std::uint32_t bucketCount) {
    return tableOffset() + static_cast<std::size_t>(bucketCount) * sizeof(BucketEntry);
}

VoMemoryBucket* VoMemoryBucket::construct(void* memory, const VoAllocInitialiser& initialiser,
                                          std::uint32_t bucketCount, VoIAllocPool* defaultPool,
                                          bool useDefaultOnBucketFail) {
    if (!memory) return nullptr;
    auto* table = reinterpret_cast<BucketEntry*>(static_cast<char*>(memory) + tableOffset());
    for (std::uint32_t i = 0; i < bucketCount; ++i) new (table + i) BucketEntry();
    return new (memory) VoMemoryBucket(initialiser, table, bucketCount, defaultPool, useDefaultOnBucketFail);
}

VoMemoryBucket::VoMemoryBucket(const VoAllocInitialiser& initialiser, BucketEntry* buckets, std::uint32_t bucketCount,
                               VoIAllocPool* defaultPool, bool useDefaultOnBucketFail)
    : VoAllocPoolBase(initialiser),
      m_buckets(buckets),
      m_bucketCount(buckets ? bucketCount : 0),
      m_defaultPool(defaultPool),
      m_useDefaultOnBucketFail(useDefaultOnBucketFail) {}

VoMemoryBucket::~VoMemoryBucket() {
    for (std::uint32_t i = 0; i < m_bucketCount; ++i) m_buckets[i].m_pool = nullptr;
}

VOerrno VoMemoryBucket::setBucket(std::uint32_t index, VoIAllocPool* pool, std::uint64_t min, std::uint64_t max) {
    if (index >= m_bucketCount || min > max) return voErrnoSilent(VO_EINVAL);
    m_buckets[index].m_pool = pool;
    m_buckets[index].m_min = min;
    m_buckets[index].m_max = max;
    return VO_EOK;
}

void* VoMemoryBucket::allocate(std::size_t size, std::size_t alignment) {
    VoIAllocPool* chosen = m_defaultPool;
    for (std::uint32_t i = 0; i < m_bucketCount; ++i) {
        const BucketEntry& entry = m_buckets[i];
        if (entry.m_pool && entry.m_min <= size && size <= entry.m_max) {
            chosen = entry.m_pool;
            break;
        }
    }
    if (!chosen) return nullptr;
    if (void* address = chosen->allocate(size, alignment)) return address;
    if (m_useDefaultOnBucketFail && m_defaultPool) return m_defaultPool->allocate(size, alignment);
    return nullptr;
}

void* VoMemoryBucket::allocate(const char*, int, std::size_t size, std::size_t alignment) {
    return allocate(size, alignment);
}

VoIAllocPool* VoMemoryBucket::findOwner(const void* address) const {
    for (std::uint32_t i = 0; i < m_bucketCount; ++i)
        if (m_buckets[i].m_pool && m_buckets[i].m_pool->isAddressInRange(address)) return m_buckets[i].m_pool;
    if (m_defaultPool && m_defaultPool->isAddressInRange(address)) return m_defaultPool;
    return nullptr;
}

VOerrno VoMemoryBucket::reallocDown(void* address, std::size_t newSize) {
    VoIAllocPool* owner = findOwner(address);
    if (!owner) return voErrnoSilent(VO_ENXIO);
    return owner->reallocDown(address, newSize);
}

VOerrno VoMemoryBucket::deallocate(void* address) {
    if (!address) return VO_EOK;
    VoIAllocPool* owner = findOwner(address);
    if (!owner) return voErrnoSilent(VO_ENXIO);
    return owner->deallocate(address);
}

VOerrno VoMemoryBucket::deallocate(void* address, std::size_t) { return deallocate(address); }

VOerrno VoMemoryBucket::reinitialise() {
    VOerrno last = VO_EOK;
    for (std::uint32_t i = 0; i < m_bucketCount; ++i) {
        if (!m_buckets[i].m_pool) continue;
        const VOerrno result = m_buckets[i].m_pool->reinitialise();
        if (result != VO_EOK) last = result;
    }
    return last;
}

void* VoMemoryBucket::getBuffer() const {
    voErrnoSilent(VO_EPERM);
    return nullptr;
}

std::size_t VoMemoryBucket::getSize() const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

std::size_t VoMemoryBucket::getSizeFree() const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

std::size_t VoMemoryBucket::getSizeUsed() const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

std::size_t VoMemoryBucket::getLargestFreeBlock(std::size_t) const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

std::size_t VoMemoryBucket::getAllocationSize(const void*) const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

VOerrno VoMemoryBucket::checkIntegrity() const {
    if (m_defaultPool) {
        const VOerrno result = m_defaultPool->checkIntegrity();
        if (result != VO_EOK) return result;
    }
    for (std::uint32_t i = 0; i < m_bucketCount; ++i) {
        if (!m_buckets[i].m_pool) continue;
        const VOerrno result = m_buckets[i].m_pool->checkIntegrity();
        if (result != VO_EOK) return result;
    }
    return VO_EOK;
}

bool VoMemoryBucket::isAddressInRange(const void* address) const { return findOwner(address) != nullptr; }

// Never breaks into the debugger: the bucket pool only routes.
VOerrno VoMemoryBucket::handleError(VOerrno code, const char*, int, const char*, const char* format, ...) {
    char message[kMessageCapacity];
    message[0] = 0;
    if (format) {
        va_list arguments;
        va_start(arguments, format);
        const int written = Tovrash::tovrash_vsnprintf(message, sizeof message, format, arguments);
        va_end(arguments);
        if (written < 0 && std::memchr(message, 0, sizeof message)) message[0] = 0;
        message[sizeof message - 1] = 0;
    }
    return voErrnoSilent(code);
}

}  // namespace vorn
