#pragma once
// Bump pool: blocks carry no header and are only ever given back as a whole.

#include "core/memory/VoAllocPoolBase.h"

namespace vorn {

class VoMemoryAllocOnly : public VoAllocPoolBase, public VoIVirtualPool {
public:
    VoMemoryAllocOnly(void* buffer, std::size_t size, const VoAllocInitialiser& initialiser);

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    VOerrno reallocDown(void* address, std::size_t newSize) override;
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t size) override;
    VOerrno reinitialise() override;
    void* getBuffer() const override { return m_buffer; }
    std::size_t getSize() const override { return m_size; }
    std::size_t getSizeFree() const override { return getSize() - getSizeUsed(); }
    std::size_t getSizeUsed() const override { return static_cast<std::size_t>(m_top - m_buffer); }
    std::size_t getLargestFreeBlock(std::size_t alignment) const override;
    std::size_t getAllocationSize(const void* address) const override;
    VOerrno checkIntegrity() const override;
    bool isThreadSafe() const override { return false; }
    bool isAddressInRange(const void* address) const override;

private:
    std::uint8_t* m_buffer;
    std::uint64_t m_size;
    std::uint8_t* m_top;
    bool m_initialised = false;
};

}  // namespace vorn
