#include "core/memory/VoAllocatorFactory.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/memory/VoMemoryAccountingPool.h"
#include "core/memory/VoMemoryAllocOnly.h"
#include "core/memory/VoMemoryCyclic.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemoryShared.h"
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

// ---- the process-wide factories --------------------------------------------------------------

GenericAllocatorFactory<VoMemoryHeap> DefaultAllocators::s_heap;
GenericAllocatorFactory<VoMemoryAllocOnly> DefaultAllocators::s_allocOnly;
GenericAllocatorFactory<VoMemoryCyclic> DefaultAllocators::s_cyclic;
PhysicalAllocAllocatorFactory DefaultAllocators::s_physicalAlloc;
VramAllocAllocatorFactory DefaultAllocators::s_vramAlloc;

VoAllocatorFactory* const s_defaultAllocators[] = {
    &DefaultAllocators::s_heap,          &DefaultAllocators::s_allocOnly, &DefaultAllocators::s_cyclic,
    &DefaultAllocators::s_physicalAlloc, &DefaultAllocators::s_vramAlloc,
};
const std::size_t s_defaultAllocatorCount = sizeof s_defaultAllocators / sizeof s_defaultAllocators[0];

}  // namespace vorn
