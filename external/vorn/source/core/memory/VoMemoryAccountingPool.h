#pragma once
// Pools that hand out no memory on this platform and only keep a capacity
// and a count: physical memory and video memory.

#include "core/memory/VoAllocPoolBase.h"

namespace vorn {

struct VoAccountingInitialiser : VoAllocInitialiser {
    VoAccountingInitialiser(std::uint32_t flags, const char* name, VoIAllocTracker* tracker, std::uint64_t capacity,
                            bool writeCombine)
        : VoAllocInitialiser(flags, name, tracker), m_capacity(capacity), m_writeCombine(writeCombine) {}
    std::uint64_t m_capacity;
    bool m_writeCombine;
};

class VoMemoryAccountingPool : public VoAllocPoolBase {
public:
    explicit VoMemoryAccountingPool(const VoAccountingInitialiser& initialiser);

    void* allocate(std::size_t, std::size_t) override { return nullptr; }
    void* allocate(const char*, int, std::size_t, std::size_t) override { return nullptr; }
    VOerrno reallocDown(void*, std::size_t) override { return VO_EOPNOTSUPP; }
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t) override { return deallocate(address); }
    VOerrno reinitialise() override;
    void* getBuffer() const override { return nullptr; }
    std::size_t getSize() const override { return m_capacity; }
    std::size_t getSizeFree() const override { return m_capacity - m_used; }
    std::size_t getSizeUsed() const override { return m_used; }
    std::size_t getLargestFreeBlock(std::size_t) const override { return getSizeFree(); }
    std::size_t getAllocationSize(const void*) const override { return 0; }
    VOerrno checkIntegrity() const override { return VO_EOK; }
    bool isThreadSafe() const override { return false; }
    bool isAddressInRange(const void*) const override { return true; }

protected:
    std::uint64_t m_capacity;
    std::uint64_t m_used = 0;
    bool m_writeCombine;
};

class VoMemoryPhysicalAlloc : public VoMemoryAccountingPool {
public:
    using VoPhysicalAllocInitialiser = VoAccountingInitialiser;
    explicit VoMemoryPhysicalAlloc(const VoPhysicalAllocInitialiser& initialiser)
        : VoMemoryAccountingPool(initialiser) {}
};

class VoMemoryVramAlloc : public VoMemoryAccountingPool {
public:
    using VoVramAllocInitialiser = VoAccountingInitialiser;
    explicit VoMemoryVramAlloc(const VoVramAllocInitialiser& initialiser) : VoMemoryAccountingPool(initialiser) {}
};

}  // namespace vorn
