#include "core/memory/VoAllocatorFactory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/memory/VoMemoryAccountingPool.h"
#include "core/memory/VoMemoryAllocOnly.h"
#include "core/memory/VoMemoryBlock.h"
#include "core/memory/VoMemoryBucket.h"
#include "core/memory/VoMemoryCyclic.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySlotUsingBits.h"
#include "core/memory/VoMemorySystem.h"

namespace vorn {

namespace Strings {
const char heap[] = "HEAP";
const char allocOnly[] = "ALLOC_ONLY";
const char cyclic[] = "CYCLIC";
const char slot[] = "SLOT";
const char bucket[] = "BUCKET";
const char physicalAlloc[] = "PHYSICAL";
const char physicalBlock[] = "PHYSICAL_BLOCK";
const char vramAlloc[] = "VRAM";
const char vramBlock[] = "VRAM_BLOCK";
}  // namespace Strings

namespace {

const char kUnknown[] = "unknown";

// Builds a T in the object pool; null when the pool has no room.
template <class T, class... Args>
T* construct(VoIAllocPool& objectPool, Args&&... arguments) {
    void* memory = objectPool.allocate(sizeof(T), alignof(T));
    if (!memory) return nullptr;
    return new (memory) T(std::forward<Args>(arguments)...);
}

// The pool over a block of the parent, plain or shared. When the object
// cannot be made the block goes back to the parent: nothing else holds it.
template <class T, class Description>
VoIAllocPool* poolOverBlock(VoIAllocPool& objectPool, VoIAllocPool& parentPool, const PoolAttributes& attributes,
                            const Description& description) {
    if (attributes.m_size == 0) return nullptr;
    void* block = parentPool.allocate(attributes.m_size, attributes.m_align);
    if (!block) return nullptr;
    VoIAllocPool* pool =
        attributes.m_shared
            ? static_cast<VoIAllocPool*>(construct<VoMemoryShared<T>>(objectPool, block, attributes.m_size, description))
            : static_cast<VoIAllocPool*>(construct<T>(objectPool, block, attributes.m_size, description));
    if (!pool) parentPool.deallocate(block);
    return pool;
}

template <class T>
struct GenericTraits;
template <>
struct GenericTraits<VoMemoryHeap> {
    static const char* name() { return Strings::heap; }
    static VoMemoryHeap::VoHeapInitialiser description(std::uint32_t flags) {
        return VoMemoryHeap::VoHeapInitialiser(flags, kUnknown, nullptr, 32);
    }
};
template <>
struct GenericTraits<VoMemoryAllocOnly> {
    static const char* name() { return Strings::allocOnly; }
    static VoAllocInitialiser description(std::uint32_t flags) { return VoAllocInitialiser(flags, kUnknown, nullptr); }
};
template <>
struct GenericTraits<VoMemoryCyclic> {
    static const char* name() { return Strings::cyclic; }
    static VoAllocInitialiser description(std::uint32_t flags) { return VoAllocInitialiser(flags, kUnknown, nullptr); }
};

bool writeCombine(const VoXmlTreeIterator& element) {
    const char* text = element.getAttribute("writeCombine");
    return text && std::strcmp(text, "1") == 0;
}

}  // namespace

std::uint32_t VoAllocatorFactory::poolFlags(const PoolAttributes& attributes, std::uint32_t base) const {
    std::uint32_t flags = base;
    if (!attributes.m_assertOnFail)
        flags &= ~kPoolFlagAssertOnFail;
    else if (m_assertAllowed)
        flags |= kPoolFlagAssertOnFail;
    if (attributes.m_boundsCheck) flags |= kPoolFlagBoundsCheck;
    if (attributes.m_breakFailure) flags |= kPoolFlagBreakOnFailure;
    return flags;
}

// ---- HEAP, ALLOC_ONLY, CYCLIC -----------------------------------------------------------

template <class T>
VoIAllocPool* GenericAllocatorFactory<T>::create(VoIAllocPool& objectPool, VoIAllocPool& parentPool,
                                                 VoXmlTreeIterator&, VoMemoryMapDirectoryQuery&,
                                                 VoVirtualMemoryManager*, PoolAttributes& attributes) {
    const auto description = GenericTraits<T>::description(poolFlags(attributes, VoAllocInitialiser::s_defaultFlags));
    // Virtual pools are served by the memory system itself.
    if (attributes.m_virtual) return VoMemorySystem::getSingleton();
    return poolOverBlock<T>(objectPool, parentPool, attributes, description);
}

template <class T>
const char* GenericAllocatorFactory<T>::getTypeName() const {
    return GenericTraits<T>::name();
}

template class GenericAllocatorFactory<VoMemoryHeap>;
template class GenericAllocatorFactory<VoMemoryAllocOnly>;
template class GenericAllocatorFactory<VoMemoryCyclic>;

// ---- SLOT -----------------------------------------------------------------------------

namespace {

bool readSlotSize(const VoXmlTreeIterator& element, std::uint64_t& slotSize) {
    const char* text = element.getAttribute("slotsize");
    if (!text) return false;
    slotSize = std::strtoul(text, nullptr, 0);
    return true;
}

}  // namespace

VoIAllocPool* SlotAllocatorFactory::create(VoIAllocPool& objectPool, VoIAllocPool& parentPool,
                                           VoXmlTreeIterator& element, VoMemoryMapDirectoryQuery&,
                                           VoVirtualMemoryManager*, PoolAttributes& attributes) {
    std::uint64_t slotSize = 0;
    if (!readSlotSize(element, slotSize)) return nullptr;
    for (VoXmlTreeIterator over = element.enumChildren(VoXmlTreeNodeType::Element, "override"); over.isValid();
         ++over) {
        const char* platform = over.getAttribute("platform");
        if (platform && std::strcmp(platform, "win") == 0) readSlotSize(over, slotSize);
    }
    if (attributes.m_virtual) return VoMemorySystem::getSingleton();

    // Each slot costs its bytes and one bit of the table.
    std::uint64_t slotCount = 0;
    if (slotSize != 0) {
        const std::uint64_t size = attributes.m_size;
        const std::uint64_t trial = size / (slotSize * 8 + 1) * 8 + size % (slotSize * 8 + 1) * 8 / (slotSize * 8 + 1);
        const std::uint64_t tableBytes = VoMemorySlotUsingBits::getTableBytes(trial);
        slotCount = size > tableBytes ? (size - tableBytes) / slotSize : 0;
        attributes.m_size = slotCount * slotSize;
    }
    const std::uint64_t tableBytes = VoMemorySlotUsingBits::getTableBytes(slotCount);
    auto* table = static_cast<std::uint32_t*>(objectPool.allocate(tableBytes, attributes.m_align));
    if (!table) return nullptr;
    const VoMemorySlotUsingBits::VoSlotInitialiser description(poolFlags(attributes, 0), kUnknown, nullptr, slotCount,
                                                               slotSize, table, tableBytes);
    // The table is the pool's only once the pool exists.
    VoIAllocPool* pool = poolOverBlock<VoMemorySlotUsingBits>(objectPool, parentPool, attributes, description);
    if (!pool) objectPool.deallocate(table);
    return pool;
}

// ---- BUCKET ---------------------------------------------------------------------------

VoIAllocPool* BucketAllocatorFactory::create(VoIAllocPool& objectPool, VoIAllocPool&, VoXmlTreeIterator& element,
                                             VoMemoryMapDirectoryQuery& query, VoVirtualMemoryManager*,
                                             PoolAttributes&) {
    const char* defaultName = element.getAttribute("default");
    if (!defaultName) return nullptr;
    std::uint32_t bucketCount = 0;
    std::size_t total = 0;
    // Sizes add up saturated: an unlimited pool among them keeps the total
    // unlimited instead of wrapping to a small one.
    auto add = [&total](std::size_t size) { total = size > SIZE_MAX - total ? SIZE_MAX : total + size; };
    for (VoXmlTreeIterator bucket = element.enumChildren(VoXmlTreeNodeType::Element, "bucket"); bucket.isValid();
         ++bucket) {
        VoIAllocPool* pool = query.getPoolByName(bucket.getAttribute("pool"));
        std::uint64_t min = 0, max = 0;
        if (!pool || !PoolAttributes::calculateMinMax(bucket, min, max) || min > max) return nullptr;
        ++bucketCount;
    }
    VoIAllocPool* defaultPool = query.getPoolByName(defaultName);
    if (!defaultPool) return nullptr;
    add(defaultPool->getSize());
    for (VoXmlTreeIterator bucket = element.enumChildren(VoXmlTreeNodeType::Element, "bucket"); bucket.isValid();
         ++bucket)
        add(query.getPoolByName(bucket.getAttribute("pool"))->getSize());
    // Only the memory system takes a size: it then serves every bucket.
    if (defaultPool->setSize(total) == VO_EOK) return defaultPool;

    void* memory = objectPool.allocate(VoMemoryBucket::getObjectSize(bucketCount), alignof(VoMemoryBucket));
    if (!memory) return nullptr;
    const char* useDefault = element.getAttribute("useDefaultOnBucketFail");
    VoMemoryBucket* pool =
        VoMemoryBucket::construct(memory, VoAllocInitialiser(VoAllocInitialiser::s_defaultFlags, kUnknown, nullptr),
                                  bucketCount, defaultPool, useDefault && std::strcmp(useDefault, "1") == 0);
    std::uint32_t index = 0;
    for (VoXmlTreeIterator bucket = element.enumChildren(VoXmlTreeNodeType::Element, "bucket"); bucket.isValid();
         ++bucket, ++index) {
        std::uint64_t min = 0, max = 0;
        PoolAttributes::calculateMinMax(bucket, min, max);
        pool->setBucket(index, query.getPoolByName(bucket.getAttribute("pool")), min, max);
    }
    return pool;
}

// ---- PHYSICAL, VRAM -----------------------------------------------------------------

VoIAllocPool* PhysicalAllocAllocatorFactory::create(VoIAllocPool& objectPool, VoIAllocPool&,
                                                    VoXmlTreeIterator& element, VoMemoryMapDirectoryQuery&,
                                                    VoVirtualMemoryManager*, PoolAttributes& attributes) {
    const VoMemoryPhysicalAlloc::VoPhysicalAllocInitialiser description(
        poolFlags(attributes, VoAllocInitialiser::s_defaultFlags), kUnknown, nullptr, attributes.m_size,
        writeCombine(element));
    if (attributes.m_virtual || attributes.m_shared) return nullptr;
    return construct<VoMemoryPhysicalAlloc>(objectPool, description);
}

VoIAllocPool* VramAllocAllocatorFactory::create(VoIAllocPool& objectPool, VoIAllocPool&, VoXmlTreeIterator& element,
                                                VoMemoryMapDirectoryQuery&, VoVirtualMemoryManager*,
                                                PoolAttributes& attributes) {
    const VoMemoryVramAlloc::VoVramAllocInitialiser description(
        poolFlags(attributes, VoAllocInitialiser::s_defaultFlags), kUnknown, nullptr, attributes.m_size,
        writeCombine(element));
    if (attributes.m_virtual || attributes.m_shared) return nullptr;
    return construct<VoMemoryVramAlloc>(objectPool, description);
}

// ---- PHYSICAL_BLOCK, VRAM_BLOCK -----------------------------------------------------------

namespace {

template <class T>
VoIAllocPool* createDeviceBlock(const VoAllocatorFactory& factory, VoIAllocPool& objectPool,
                                VoXmlTreeIterator& element, VoMemoryMapDirectoryQuery& query,
                                const PoolAttributes& attributes) {
    int blockSize = 0;
    element.getAttribute("blockSize", blockSize);
    const char* systemName = element.getAttribute("systemPool");
    VoIAllocPool* systemPool = systemName ? query.getPoolByName(systemName) : nullptr;
    const VoDeviceBlockInitialiser description(factory.poolFlags(attributes, VoAllocInitialiser::s_defaultFlags),
                                               kUnknown, nullptr, attributes.m_size, writeCombine(element),
                                               systemPool, blockSize);
    if (attributes.m_virtual || !systemPool || blockSize <= 0) return nullptr;
    if (attributes.m_shared) return construct<VoMemoryShared<T>>(objectPool, description);
    return construct<T>(objectPool, description);
}

}  // namespace

VoIAllocPool* PhysicalBlockAllocatorFactory::create(VoIAllocPool& objectPool, VoIAllocPool&,
                                                    VoXmlTreeIterator& element, VoMemoryMapDirectoryQuery& query,
                                                    VoVirtualMemoryManager*, PoolAttributes& attributes) {
    return createDeviceBlock<VoMemoryPhysicalBlock>(*this, objectPool, element, query, attributes);
}

VoIAllocPool* VramBlockAllocatorFactory::create(VoIAllocPool& objectPool, VoIAllocPool&, VoXmlTreeIterator& element,
                                                VoMemoryMapDirectoryQuery& query, VoVirtualMemoryManager*,
                                                PoolAttributes& attributes) {
    return createDeviceBlock<VoMemoryVramBlock>(*this, objectPool, element, query, attributes);
}

// ---- the process-wide factories --------------------------------------------------------------

GenericAllocatorFactory<VoMemoryHeap> DefaultAllocators::s_heap;
GenericAllocatorFactory<VoMemoryAllocOnly> DefaultAllocators::s_allocOnly;
GenericAllocatorFactory<VoMemoryCyclic> DefaultAllocators::s_cyclic;
SlotAllocatorFactory DefaultAllocators::s_slot;
BucketAllocatorFactory DefaultAllocators::s_bucket;
PhysicalAllocAllocatorFactory DefaultAllocators::s_physicalAlloc;
PhysicalBlockAllocatorFactory DefaultAllocators::s_physicalBlock;
VramAllocAllocatorFactory DefaultAllocators::s_vramAlloc;
VramBlockAllocatorFactory DefaultAllocators::s_vramBlock;

VoAllocatorFactory* const s_defaultAllocators[] = {
    &DefaultAllocators::s_heap,          &DefaultAllocators::s_allocOnly,     &DefaultAllocators::s_cyclic,
    &DefaultAllocators::s_slot,          &DefaultAllocators::s_bucket,        &DefaultAllocators::s_physicalAlloc,
    &DefaultAllocators::s_physicalBlock, &DefaultAllocators::s_vramAlloc,     &DefaultAllocators::s_vramBlock,
};
const std::size_t s_defaultAllocatorCount = sizeof s_defaultAllocators / sizeof s_defaultAllocators[0];

}  // namespace vorn
