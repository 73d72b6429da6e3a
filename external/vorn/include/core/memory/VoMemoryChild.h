#pragma once
// A pool that lives inside memory taken from a parent pool: the buffer is
// taken at construction and given back at destruction. The parent must
// outlive the child.

#include <cstddef>
#include <utility>

#include "core/memory/VoAllocPoolBase.h"

namespace vorn {

template <typename T>
class VoMemoryChild : public T {
public:
    // T is built over the parent's block as T(buffer, size, description...).
    // A parent that cannot give the block leaves a child over no memory
    // (null buffer, size 0) that hands nothing out.
    template <typename... Description>
    VoMemoryChild(VoIAllocPool* parent, std::size_t size, std::size_t alignment, Description&&... description)
        : VoMemoryChild(Taken{takeBuffer(parent, size, alignment)}, parent, size,
                        std::forward<Description>(description)...) {}

    ~VoMemoryChild() override {
        void* buffer = this->getBuffer();  // under the lock when T is shared
        if (buffer && m_parent) m_parent->deallocate(buffer);
        if (VoAllocPoolBase::s_childDestroyCB) VoAllocPoolBase::s_childDestroyCB(m_parent, this);
    }

    VoIAllocPool* getParent() const { return m_parent; }

private:
    struct Taken {
        void* buffer;
    };

    template <typename... Description>
    VoMemoryChild(Taken taken, VoIAllocPool* parent, std::size_t size, Description&&... description)
        : T(taken.buffer, taken.buffer ? size : 0, std::forward<Description>(description)...), m_parent(parent) {
        if (VoAllocPoolBase::s_childCreateCB) VoAllocPoolBase::s_childCreateCB(parent, this);
    }

    static void* takeBuffer(VoIAllocPool* parent, std::size_t size, std::size_t alignment) {
        return parent ? parent->allocate(size, alignment) : nullptr;
    }

    VoIAllocPool* m_parent;
};

}  // namespace vorn
