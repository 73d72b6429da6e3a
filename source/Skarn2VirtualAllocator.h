#pragma once
// The pool handed to every memory-map directory for its virtual pools: each
// block comes straight from the platform's aligned allocator, and the pool
// keeps no book of what it handed out.

#include "core/memory/VoIAllocPool.h"

class Skarn2VirtualAllocator : public vorn::VoIAllocPool {
public:
    ~Skarn2VirtualAllocator() override = default;

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    vorn::VOerrno reallocDown(void* address, std::size_t newSize) override;
    vorn::VOerrno deallocate(void* address) override;
    vorn::VOerrno deallocate(void* address, std::size_t size) override;
    vorn::VOerrno reinitialise() override;
    void* getBuffer() const override;
    std::size_t getSize() const override;
    vorn::VOerrno setSize(std::size_t size) override;
    std::size_t getSizeFree() const override;
    std::size_t getSizeUsed() const override;
    std::size_t getLargestFreeBlock(std::size_t alignment) const override;
    std::size_t getAllocationSize(const void* address) const override;
    vorn::VOerrno checkIntegrity() const override;
    vorn::VOerrno getStats(vorn::VoAllocStats& stats) const override;
    const char* getName() const override;
    vorn::VOerrno setName(const char* name) override;
    vorn::VoIAllocTracker* getTracker() const override;
    void setTracker(vorn::VoIAllocTracker* tracker) override;
    std::uint32_t getFlags() const override;
    bool isThreadSafe() const override;
    // True for every address: directories that ask treat any block as its.
    bool isAddressInRange(const void* address) const override;
    vorn::VOerrno handleError(vorn::VOerrno code, const char* file, int line, const char* context, const char* format,
                              ...) override;
};
