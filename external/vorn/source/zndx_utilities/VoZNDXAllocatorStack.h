#pragma once
// A pool that forwards to the pool pushed last on the calling thread: the
// scene graph's allocations made while a load runs can go to the pool the
// load was asked for. Frees go to whichever registered pool owns the block.

#include <cstdint>

#include "core/memory/VoAllocPoolBase.h"

namespace vorn {

class VoZNDXAllocatorStack : public VoAllocPoolBase {
public:
    // Makes the given pool the calling thread's top until the scope ends.
    // Scopes end in reverse order on the thread that made them.
    class PushToStack {
    public:
        PushToStack(VoZNDXAllocatorStack& stack, VoIAllocPool* pool);
        ~PushToStack();
        PushToStack(const PushToStack&) = delete;
        PushToStack& operator=(const PushToStack&) = delete;

        VoIAllocPool* getPool() const { return m_pool; }

    private:
        VoZNDXAllocatorStack& m_stack;
        VoIAllocPool* m_pool;
        PushToStack* m_previous;
        bool m_pushed = false;
    };

    VoZNDXAllocatorStack();
    ~VoZNDXAllocatorStack() override;

    // The process-wide stack, made on first use.
    static VoZNDXAllocatorStack& it();

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    VOerrno reallocDown(void* address, std::size_t newSize) override;
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t size) override;
    VOerrno reinitialise() override;
    void* getBuffer() const override;
    std::size_t getSize() const override;
    std::size_t getSizeFree() const override;
    std::size_t getSizeUsed() const override;
    std::size_t getLargestFreeBlock(std::size_t alignment) const override;
    std::size_t getAllocationSize(const void* address) const override;
    VOerrno checkIntegrity() const override;
    bool isThreadSafe() const override { return false; }
    bool isAddressInRange(const void* address) const override;
    VOerrno handleError(VOerrno code, const char* file, int line, const char* context, const char* format,
                        ...) override;

    // The calling thread's top scope, or null.
    PushToStack* getTop() const;
    // The pool allocations of the calling thread go to.
    VoIAllocPool* getCurrentPool() const;
    VoIAllocPool* getDefaultPool() const { return m_defaultPool; }
    bool hasThreadSlot() const { return m_slot != kNoSlot; }

private:
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

    // The registered pool that owns the address, or null.
    VoIAllocPool* findOwner(const void* address) const;

    VoIAllocPool** m_pools = nullptr;
    std::int32_t m_poolCount = 0;
    VoIAllocPool* m_defaultPool = nullptr;
    std::uint32_t m_slot;
};

}  // namespace vorn
