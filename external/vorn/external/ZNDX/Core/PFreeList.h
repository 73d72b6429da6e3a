#pragma once
// Block free lists for fixed-size records: items are carved from blocks of
// `itemsPerBlock`, handed out and returned by a pointer pop and push, and
// wholly free blocks go back to the allocator only on purgeFreeBlocks.

#include "ZNDX/Core/PElement.h"
#include "ZNDX/Core/PMemory.h"
#include "ZNDX/Core/PSemaphore.h"

namespace ZNDX {

class PFreeList : public PBase {
public:
    static PElement s_element;

    PFreeList() = default;
    // Items of at least 8 bytes; nothing is allocated before the first item.
    PFreeList(unsigned itemSize, unsigned itemsPerBlock, const char* name);
    ~PFreeList() override;
    PFreeList(const PFreeList&) = delete;
    PFreeList& operator=(const PFreeList&) = delete;

    const PElement& getType() const override { return s_element; }

    // Null when no block can be allocated or recorded.
    void* allocate();
    void deallocate(void* item);
    bool allocateNewBlock();
    void purgeFreeBlocks();

    unsigned getBlockCount() const { return m_blockCount; }
    const char* getName() const { return m_name; }

    void* m_freeHead = nullptr;
    unsigned m_itemSize = 0;
    unsigned m_itemsPerBlock = 0;
    const char* m_name = nullptr;
    void** m_blocks = nullptr;
    unsigned m_blockCount = 0;
};

// allocate and deallocate under a semaphore (none: no locking).
class PFreeListThreadSafe : public PFreeList {
public:
    PFreeListThreadSafe() = default;
    // Creates its semaphore; a failed one leaves the list unlocked-unusable:
    // check getSemaphore().
    PFreeListThreadSafe(unsigned itemSize, unsigned itemsPerBlock, const char* name);
    ~PFreeListThreadSafe() override;

    void* allocate();
    void deallocate(void* item);
    PListElement* getSemaphore() const { return m_semaphore; }

    PListElement* m_semaphore = nullptr;
};

// Its users count the items they hold and the peak.
class PCheckedFreeList : public PFreeList {
public:
    using PFreeList::PFreeList;

    unsigned m_inUseCount = 0;
    unsigned m_peakCount = 0;
};

// Frame-lifetime memory: bump allocation inside power-of-two blocks that
// are kept and reused in order after every reset.
class PScratchMemoryManager {
public:
    PScratchMemoryManager(unsigned minimumBlockSize, unsigned alignment);
    ~PScratchMemoryManager();
    PScratchMemoryManager(const PScratchMemoryManager&) = delete;
    PScratchMemoryManager& operator=(const PScratchMemoryManager&) = delete;

    // size bytes valid until the next reset; null when a block cannot be
    // had (nothing changes then) or size is past 2^31.
    void* get(unsigned size);
    void reset();

    unsigned getBlockCount() const;

    // The smallest k with 2^k >= x (0 for x <= 1).
    static unsigned binIndex(unsigned x);

private:
    struct Block {
        unsigned char* start;
        Block* nextInChain;
        Block* nextInBin;
        unsigned used;
        unsigned capacity;
        unsigned bin;  // 32 while in no bin
    };

    unsigned m_minimumBlockSize;
    unsigned m_minimumBlockBits;
    unsigned m_alignment;
    Block* m_bins[32] = {};
    Block* m_chain = nullptr;
    Block** m_cursor;

    void unbin(Block& block, unsigned bin);
    unsigned binOfFree(const Block& block) const;
};

class PExtendingIntArrayBlock : public PBase {
public:
    static constexpr unsigned kEntries = 16384;
    PExtendingIntArrayBlock* m_next = nullptr;
    unsigned m_entries[kEntries];
};

// Integers by index in chained blocks of 16384.
class PExtendingIntArray : public PBase {
public:
    PExtendingIntArray() = default;
    ~PExtendingIntArray() override;
    PExtendingIntArray(const PExtendingIntArray&) = delete;
    PExtendingIntArray& operator=(const PExtendingIntArray&) = delete;

    // The entry's slot, chaining blocks as needed; null when one cannot be
    // allocated.
    unsigned* at(unsigned index);
    // Null past the blocks held.
    const unsigned* find(unsigned index) const;

    PExtendingIntArrayBlock m_first;
    int m_count = 0;
};

}  // namespace ZNDX
