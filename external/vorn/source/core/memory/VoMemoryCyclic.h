#pragma once
// Ring pool for short-lived data freed roughly in allocation order. Every
// block starts with a 16-byte header {next, alignment}; live blocks are the
// chain from the tail to the head, oldest first.

#include "core/memory/VoAllocPoolBase.h"

namespace vorn {

class VoMemoryCyclic : public VoAllocPoolBase, public VoIVirtualPool {
public:
    VoMemoryCyclic(void* buffer, std::size_t size, const VoAllocInitialiser& initialiser);

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    VOerrno reallocDown(void* address, std::size_t newSize) override;
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t size) override;
    VOerrno reinitialise() override;
    void* getBuffer() const override { return m_buffer; }
    std::size_t getSize() const override { return m_size; }
    std::size_t getSizeFree() const override { return getSize() - getSizeUsed(); }
    std::size_t getSizeUsed() const override;
    std::size_t getLargestFreeBlock(std::size_t alignment) const override;
    std::size_t getAllocationSize(const void* address) const override;
    VOerrno checkIntegrity() const override;
    bool isThreadSafe() const override { return false; }
    bool isAddressInRange(const void* address) const override;

private:
    // Headers sit on 4-byte boundaries, so they are read and written bytewise.
    static constexpr std::uint64_t kHeaderSize = 16;
    static std::uint8_t* nextOf(const std::uint8_t* header);
    static void setNext(std::uint8_t* header, const std::uint8_t* next);
    static std::uint64_t alignmentOf(const std::uint8_t* header);
    static void setAlignment(std::uint8_t* header, std::uint64_t alignment);

    bool ready();
    std::uint8_t* ringEnd() const { return m_ringStart + m_ringSize; }
    bool isEmpty() const { return !nextOf(m_tail); }
    static std::uint8_t* payloadOf(std::uint8_t* header);
    void computeRing();
    void writeEmptyMarker();
    // Moves the committed used region from (oldTail, oldHead) to (newTail,
    // newHead); on failure nothing changes.
    VOerrno moveRegion(std::uint8_t* oldTail, std::uint8_t* oldHead, bool oldEmpty, std::uint8_t* newTail,
                       std::uint8_t* newHead, bool newEmpty);
    VOerrno regionPages(std::uint8_t* tail, std::uint8_t* head, bool empty, bool take);
    void* createBlock(std::uint8_t* payload, std::size_t size, std::size_t alignment);

    std::uint8_t* m_buffer;
    std::uint64_t m_size;
    std::uint8_t* m_head = nullptr;
    std::uint8_t* m_tail = nullptr;
    bool m_initialised = false;
    std::uint8_t* m_ringStart = nullptr;
    std::uint64_t m_ringSize = 0;
};

}  // namespace vorn
