#pragma once
// A pool over reserved address space that carries its own committer, bound
// to the virtual memory manager of that space. T is one of the pools with a
// VoIVirtualPool base (heap, allocate-only, cyclic, bit-slot) or its shared
// form; every operation stays T's.

#include <utility>

#include "core/memory/VoVirtualMemoryCommitter.h"

namespace vorn {

// Holds the committer in a base before T, so that it outlives T's
// destructor, which may still decommit through it.
struct VoVirtualAllocatorCommitter {
    explicit VoVirtualAllocatorCommitter(VoVirtualMemoryManager* manager) : m_ownCommitter(manager) {}
    VoVirtualMemoryCommitter m_ownCommitter;
};

template <typename T>
class VirtualAllocator : private VoVirtualAllocatorCommitter, public T {
public:
    // T is built over its block exactly as without the manager; the pools
    // touch their block only on first use, when the committer is in place.
    template <typename... Args>
    explicit VirtualAllocator(VoVirtualMemoryManager* manager, Args&&... arguments)
        : VoVirtualAllocatorCommitter(manager), T(std::forward<Args>(arguments)...) {
        this->m_committer = &m_ownCommitter;
    }
    ~VirtualAllocator() override = default;

    VoVirtualMemoryCommitter& getOwnCommitter() { return m_ownCommitter; }
};

}  // namespace vorn
