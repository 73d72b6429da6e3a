#pragma once
// The general heap pool: one VoHeap over a buffer given by the owner.

#include "core/memory/VoAllocPoolBase.h"
#include "core/memory/VoHeap.h"

namespace vorn {

class VoMemoryHeap : public VoAllocPoolBase, public VoIVirtualPool {
public:
    struct VoHeapInitialiser : VoAllocInitialiser {
        VoHeapInitialiser(std::uint32_t flags, const char* name, VoIAllocTracker* tracker, std::uint64_t minFreeSize)
            : VoAllocInitialiser(flags, name, tracker), m_minFreeSize(minFreeSize) {}
        VoHeapInitialiser(const char* name, std::uint64_t minFreeSize)
            : VoAllocInitialiser(name), m_minFreeSize(minFreeSize) {}
        std::uint64_t m_minFreeSize;
    };

    // Called with "out of memory." when an allocation of a pool with
    // kPoolFlagAssertOnFail fails.
    using MemoryErrorCallback = void (*)(const char* text);
    static MemoryErrorCallback s_memoryErrorCallback;

    VoMemoryHeap(void* buffer, std::size_t size, const VoHeapInitialiser& initialiser);
    ~VoMemoryHeap() override;

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    VOerrno reallocDown(void* address, std::size_t newSize) override;
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t size) override;
    VOerrno reinitialise() override;
    void* getBuffer() const override { return m_heap.getStart(); }
    std::size_t getSize() const override { return m_heap.getSize(); }
    std::size_t getSizeFree() const override { return m_heap.getUsableSize() - m_heap.getUsed(); }
    std::size_t getSizeUsed() const override { return m_heap.getUsed(); }
    std::size_t getLargestFreeBlock(std::size_t alignment) const override;
    std::size_t getAllocationSize(const void* address) const override;
    VOerrno checkIntegrity() const override;
    bool isThreadSafe() const override { return false; }
    bool isAddressInRange(const void* address) const override;
    VOerrno handleError(VOerrno code, const char* file, int line, const char* context, const char* format,
                        ...) override;

    void dumpStats(const char* label) const { m_heap.dumpStats(label); }

private:
    bool ready();
    void afterChange();

    VoHeap m_heap;
};

}  // namespace vorn
