#include "Carbon/System/CMemBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
constexpr unsigned int kAllocatorAlignment = 16;
}

CMemBuffer::CMemBuffer(unsigned long size, unsigned int alignment)
    : mAlignment(alignment == 0 ? kAllocatorAlignment : alignment) {
    if (size == 0) return;
    bool overflow = false;
    std::size_t blockSize = BlockSize(size, overflow);
    if (overflow) return;
    mBlock = std::malloc(blockSize);
    if (mBlock) mSize = size;
}

CMemBuffer::CMemBuffer(const CMemBuffer& other) : CMemBuffer(other.GetBufferSize(), kAllocatorAlignment) {
    if (mSize) std::memcpy(GetBufferData(0), other.GetBufferData(0), static_cast<std::size_t>(mSize));
}

CMemBuffer& CMemBuffer::operator=(const CMemBuffer& other) {
    if (this == &other) return *this;
    if (SetBufferSize(other.GetBufferSize(), false) && mSize) {
        std::memcpy(GetBufferData(0), other.GetBufferData(0), static_cast<std::size_t>(mSize));
    }
    return *this;
}

CMemBuffer::~CMemBuffer() { std::free(mBlock); }

std::size_t CMemBuffer::BlockSize(std::uint64_t size, bool& overflow) const {
    std::uint64_t extra = mAlignment > kAllocatorAlignment ? mAlignment : 0;
    overflow = size > std::numeric_limits<std::size_t>::max() - extra;
    return static_cast<std::size_t>(size + extra);
}

std::size_t CMemBuffer::DataOffset() const {
    if (mBlock == nullptr || mAlignment <= kAllocatorAlignment) return 0;
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(mBlock);
    return static_cast<std::size_t>((mAlignment - address % mAlignment) % mAlignment);
}

bool CMemBuffer::SetBufferSize(unsigned long size, bool zeroNewBytes) {
    std::uint64_t oldSize = mSize;
    std::size_t oldOffset = DataOffset();
    if (size == 0) {
        // realloc to nothing would look like a failure; an empty buffer holds no block.
        std::free(mBlock);
        mBlock = nullptr;
        mSize = 0;
        return true;
    }
    bool overflow = false;
    std::size_t blockSize = BlockSize(size, overflow);
    void* block = overflow ? nullptr : std::realloc(mBlock, blockSize);
    if (block == nullptr) {
        std::free(mBlock);
        mBlock = nullptr;
        mSize = 0;
        return false;
    }
    mBlock = block;
    mSize = size;
    std::size_t newOffset = DataOffset();
    if (newOffset != oldOffset && oldSize) {
        unsigned char* bytes = static_cast<unsigned char*>(mBlock);
        std::memmove(bytes + newOffset, bytes + oldOffset, static_cast<std::size_t>(oldSize < size ? oldSize : size));
    }
    // A buffer grown from empty is left as the allocator gave it.
    if (zeroNewBytes && oldSize != 0 && size > oldSize) {
        std::memset(static_cast<unsigned char*>(mBlock) + newOffset + oldSize, 0,
                    static_cast<std::size_t>(size - oldSize));
    }
    return true;
}

void* CMemBuffer::AddToBuffer(unsigned long count, const void* source) {
    std::uint64_t oldSize = mSize;
    if (count > std::numeric_limits<unsigned long>::max() - oldSize) {
        SetBufferSize(0, false);
        return nullptr;
    }
    if (count != 0 && !SetBufferSize(static_cast<unsigned long>(oldSize + count), false)) return nullptr;
    if (mSize == 0) return nullptr;
    unsigned char* start = static_cast<unsigned char*>(mBlock) + DataOffset() + oldSize;
    if (source && count) std::memcpy(start, source, count);
    return start;
}

void* CMemBuffer::GetBufferData(unsigned long offset) const {
    if (mBlock == nullptr || offset >= mSize) return nullptr;
    return static_cast<unsigned char*>(mBlock) + DataOffset() + offset;
}
