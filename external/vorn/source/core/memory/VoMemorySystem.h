#pragma once
// The root pool "system_mem": takes its memory straight from the process
// heap and only counts and limits it. Engine objects given no pool of their
// own allocate from it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/memory/VoAllocPoolBase.h"

namespace vorn {

class VoMemorySystem : public VoAllocPoolBase {
public:
    static constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

    explicit VoMemorySystem(const VoAllocInitialiser& initialiser, std::uint64_t capacity = kNoLimit);
    ~VoMemorySystem() override = default;

    // The process-wide shared instance, built on first use (from any number
    // of threads at once) and never destroyed.
    static VoIAllocPool* getSingleton();

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    VOerrno reallocDown(void* address, std::size_t newSize) override;
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t size) override;
    VOerrno reinitialise() override;
    void* getBuffer() const override { return nullptr; }
    std::size_t getSize() const override;
    VOerrno setSize(std::size_t size) override;
    std::size_t getSizeFree() const override;
    std::size_t getSizeUsed() const override;
    std::size_t getLargestFreeBlock(std::size_t alignment) const override;
    std::size_t getAllocationSize(const void* address) const override;
    VOerrno checkIntegrity() const override { return VO_EOK; }
    bool isThreadSafe() const override { return true; }
    bool isAddressInRange(const void* address) const override;

    // Called with the lock held when shared.
    virtual void* allocateAligned(std::size_t size, std::size_t alignment);

protected:
    // Atomic so that setSize and getSizeFree, which run without the lock,
    // read whole values.
    std::atomic<std::uint64_t> m_used{0};
    std::atomic<std::uint64_t> m_capacity;
};

// The pool an engine object uses: its own, else the root pool.
inline VoIAllocPool* voPoolOrSystem(VoIAllocPool* pool) { return pool ? pool : VoMemorySystem::getSingleton(); }

}  // namespace vorn
