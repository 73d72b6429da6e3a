#pragma once
// A growable byte buffer whose data start can be aligned beyond the
// allocator's own 16 bytes. Running out of memory leaves it empty.

#include <cstddef>
#include <cstdint>

class CMemBuffer {
public:
    // Alignment 0 means 16; size 0 allocates nothing.
    explicit CMemBuffer(unsigned long size = 0, unsigned int alignment = 0);
    // Alignment 16 whatever the source's, with a copy of its bytes.
    CMemBuffer(const CMemBuffer& other);
    // Copies the bytes and keeps this buffer's alignment; empty when memory runs out.
    CMemBuffer& operator=(const CMemBuffer& other);
    ~CMemBuffer();

    // False (and the buffer empty) when memory runs out. With `zeroNewBytes`
    // the bytes a non-empty buffer grows by are zero.
    bool SetBufferSize(unsigned long size, bool zeroNewBytes);
    // Grows by `count` bytes, copied from `source` when given; where they start,
    // or null when memory runs out or the buffer is still empty.
    void* AddToBuffer(unsigned long count, const void* source);
    // The byte at `offset`; null when the offset is at or beyond the size.
    void* GetBufferData(unsigned long offset = 0) const;
    unsigned long GetBufferSize() const { return static_cast<unsigned long>(mSize); }
    unsigned int GetAlignment() const { return mAlignment; }

private:
    std::size_t DataOffset() const;
    std::size_t BlockSize(std::uint64_t size, bool& overflow) const;

    std::uint64_t mSize = 0;
    void* mBlock = nullptr;
    unsigned int mAlignment = 16;
};
