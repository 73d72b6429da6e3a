#pragma once
// The factories that turn a memory map's pool element into a pool, one per
// type name. They report failure only by returning null.

#include <cstddef>
#include <cstdint>

#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/xml/VoXmlTree.h"

namespace vorn {

class VoVirtualMemoryManager;
class VoMemoryHeap;
class VoMemoryAllocOnly;
class VoMemoryCyclic;

class VoAllocatorFactory {
public:
    // `objectPool` receives the pool object, `parentPool` gives its memory
    // block, `query` finds other pools of the map; the attributes may be
    // rewritten (the slot factory sizes the pool).
    virtual VoIAllocPool* create(VoIAllocPool& objectPool, VoIAllocPool& parentPool, VoXmlTreeIterator& element,
                                 VoMemoryMapDirectoryQuery& query, VoVirtualMemoryManager* manager,
                                 PoolAttributes& attributes) = 0;
    virtual const char* getTypeName() const = 0;
    virtual ~VoAllocatorFactory() = default;

    // The flag word of a pool: the base flags with the element's
    // assertOnFail, boundsCheck and breakFailure applied.
    std::uint32_t poolFlags(const PoolAttributes& attributes, std::uint32_t base) const;

    bool m_assertAllowed = false;
};

// The type names.
namespace Strings {
extern const char heap[];
extern const char allocOnly[];
extern const char cyclic[];
extern const char slot[];
extern const char bucket[];
extern const char physicalAlloc[];
extern const char physicalBlock[];
extern const char vramAlloc[];
extern const char vramBlock[];
}  // namespace Strings

// HEAP, ALLOC_ONLY and CYCLIC: a block of the parent pool under a pool of
// type T (shared: VoMemoryShared<T>); a virtual one is the memory system.
template <class T>
class GenericAllocatorFactory : public VoAllocatorFactory {
public:
    VoIAllocPool* create(VoIAllocPool& objectPool, VoIAllocPool& parentPool, VoXmlTreeIterator& element,
                         VoMemoryMapDirectoryQuery& query, VoVirtualMemoryManager* manager,
                         PoolAttributes& attributes) override;
    const char* getTypeName() const override;
};

// SLOT: a bit-slot pool whose slots and slot table share the size; the
// table comes from the object pool. Needs `slotsize`.
class SlotAllocatorFactory : public VoAllocatorFactory {
public:
    VoIAllocPool* create(VoIAllocPool& objectPool, VoIAllocPool& parentPool, VoXmlTreeIterator& element,
                         VoMemoryMapDirectoryQuery& query, VoVirtualMemoryManager* manager,
                         PoolAttributes& attributes) override;
    const char* getTypeName() const override { return Strings::slot; }
};

// BUCKET: routes by size to pools of the same map named by its `bucket`
// children, else to its `default` pool; no memory of its own.
class BucketAllocatorFactory : public VoAllocatorFactory {
public:
    VoIAllocPool* create(VoIAllocPool& objectPool, VoIAllocPool& parentPool, VoXmlTreeIterator& element,
                         VoMemoryMapDirectoryQuery& query, VoVirtualMemoryManager* manager,
                         PoolAttributes& attributes) override;
    const char* getTypeName() const override { return Strings::bucket; }
};

// PHYSICAL and VRAM: accounting pools; they must not be shared or virtual.
class PhysicalAllocAllocatorFactory : public VoAllocatorFactory {
public:
    VoIAllocPool* create(VoIAllocPool& objectPool, VoIAllocPool& parentPool, VoXmlTreeIterator& element,
                         VoMemoryMapDirectoryQuery& query, VoVirtualMemoryManager* manager,
                         PoolAttributes& attributes) override;
    const char* getTypeName() const override { return Strings::physicalAlloc; }
};

class VramAllocAllocatorFactory : public VoAllocatorFactory {
public:
    VoIAllocPool* create(VoIAllocPool& objectPool, VoIAllocPool& parentPool, VoXmlTreeIterator& element,
                         VoMemoryMapDirectoryQuery& query, VoVirtualMemoryManager* manager,
                         PoolAttributes& attributes) override;
    const char* getTypeName() const override { return Strings::vramAlloc; }
};

// PHYSICAL_BLOCK and VRAM_BLOCK: block pools over their own accounting
// allocator; need `systemPool` (a pool of the map) and a positive `blockSize`.
class PhysicalBlockAllocatorFactory : public VoAllocatorFactory {
public:
    VoIAllocPool* create(VoIAllocPool& objectPool, VoIAllocPool& parentPool, VoXmlTreeIterator& element,
                         VoMemoryMapDirectoryQuery& query, VoVirtualMemoryManager* manager,
                         PoolAttributes& attributes) override;
    const char* getTypeName() const override { return Strings::physicalBlock; }
};

class VramBlockAllocatorFactory : public VoAllocatorFactory {
public:
    VoIAllocPool* create(VoIAllocPool& objectPool, VoIAllocPool& parentPool, VoXmlTreeIterator& element,
                         VoMemoryMapDirectoryQuery& query, VoVirtualMemoryManager* manager,
                         PoolAttributes& attributes) override;
    const char* getTypeName() const override { return Strings::vramBlock; }
};

// The process-wide factory objects.
struct DefaultAllocators {
    static GenericAllocatorFactory<VoMemoryHeap> s_heap;
    static GenericAllocatorFactory<VoMemoryAllocOnly> s_allocOnly;
    static GenericAllocatorFactory<VoMemoryCyclic> s_cyclic;
    static SlotAllocatorFactory s_slot;
    static BucketAllocatorFactory s_bucket;
    static PhysicalAllocAllocatorFactory s_physicalAlloc;
    static PhysicalBlockAllocatorFactory s_physicalBlock;
    static VramAllocAllocatorFactory s_vramAlloc;
    static VramBlockAllocatorFactory s_vramBlock;
};

// The factories every directory registers, in registration order.
extern VoAllocatorFactory* const s_defaultAllocators[];
extern const std::size_t s_defaultAllocatorCount;

}  // namespace vorn
