#include "ZNDX/Core/PFreeList.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace ZNDX {

PElement PFreeList::s_element(nullptr);

PFreeList::PFreeList(unsigned itemSize, unsigned itemsPerBlock, const char* name)
    : m_itemSize(itemSize < 8 ? 8 : (itemSize + 7u) & ~7u), m_itemsPerBlock(itemsPerBlock), m_name(name) {}

PFreeList::~PFreeList() {
    for (unsigned i = 0; i < m_blockCount; ++i) PFree(m_blocks[i]);
    PFree(m_blocks);
    m_blocks = nullptr;
    m_blockCount = 0;
    m_freeHead = nullptr;
}

bool PFreeList::allocateNewBlock() {
    if (m_itemsPerBlock == 0 || m_itemSize == 0) return false;
    const std::uint64_t bytes = std::uint64_t(m_itemSize) * m_itemsPerBlock;
    if (bytes > 0xFFFFFFFFu) return false;
    auto* block = static_cast<unsigned char*>(PMALLOC(std::size_t(bytes)));
    if (!block) return false;
    for (unsigned i = 0; i < m_itemsPerBlock; ++i) {
        void* next = i + 1 < m_itemsPerBlock ? block + std::size_t(i + 1) * m_itemSize : m_freeHead;
        std::memcpy(block + std::size_t(i) * m_itemSize, &next, sizeof next);
    }
    auto** blocks = static_cast<void**>(PMALLOC(sizeof(void*) * (m_blockCount + 1)));
    // A block that cannot be recorded could never be freed: give it back.
    if (!blocks) {
        PFree(block);
        return false;
    }
    m_freeHead = block;
    if (m_blockCount) std::memcpy(blocks, m_blocks, sizeof(void*) * m_blockCount);
    blocks[m_blockCount++] = block;
    PFree(m_blocks);
    m_blocks = blocks;
    return true;
}

void* PFreeList::allocate() {
    if (!m_freeHead && !allocateNewBlock()) return nullptr;
    void* item = m_freeHead;
    if (!item) return nullptr;
    std::memcpy(&m_freeHead, item, sizeof m_freeHead);
    return item;
}

void PFreeList::deallocate(void* item) {
    if (!item) return;
    std::memcpy(item, &m_freeHead, sizeof m_freeHead);
    m_freeHead = item;
}

void PFreeList::purgeFreeBlocks() {
    if (m_blockCount == 0) return;
    struct Entry {
        void* chain;
        unsigned freeCount;
        unsigned char* start;
        unsigned char* end;
    };
    auto* table = static_cast<Entry*>(PMALLOC(sizeof(Entry) * m_blockCount));
    if (!table) return;
    const std::size_t blockBytes = std::size_t(m_itemSize) * m_itemsPerBlock;
    for (unsigned i = 0; i < m_blockCount; ++i) {
        auto* start = static_cast<unsigned char*>(m_blocks[i]);
        table[i] = {nullptr, 0, start, start + blockBytes};
    }
    while (void* item = m_freeHead) {
        std::memcpy(&m_freeHead, item, sizeof m_freeHead);
        auto* address = static_cast<unsigned char*>(item);
        for (unsigned i = 0; i < m_blockCount; ++i)
            if (address >= table[i].start && address < table[i].end) {
                std::memcpy(item, &table[i].chain, sizeof(void*));
                table[i].chain = item;
                ++table[i].freeCount;
                break;
            }
    }
    for (unsigned i = m_blockCount; i-- > 0;) {
        if (table[i].freeCount == m_itemsPerBlock) {
            PFree(m_blocks[i]);
            m_blocks[i] = m_blocks[m_blockCount - 1];
            --m_blockCount;
        } else if (table[i].chain) {
            void* last = table[i].chain;
            for (void* next; std::memcpy(&next, last, sizeof next), next;) last = next;
            std::memcpy(last, &m_freeHead, sizeof m_freeHead);
            m_freeHead = table[i].chain;
        }
    }
    PFree(table);
}

PFreeListThreadSafe::PFreeListThreadSafe(unsigned itemSize, unsigned itemsPerBlock, const char* name)
    : PFreeList(itemSize, itemsPerBlock, name) {
    PSemaphore::create(m_semaphore, 1, 1);
}

PFreeListThreadSafe::~PFreeListThreadSafe() {
    if (m_semaphore) PSemaphore::close(m_semaphore);
    m_semaphore = nullptr;
}

void* PFreeListThreadSafe::allocate() {
    if (m_semaphore) PSemaphore::wait(m_semaphore);
    void* item = PFreeList::allocate();
    if (m_semaphore) PSemaphore::signal(m_semaphore);
    return item;
}

void PFreeListThreadSafe::deallocate(void* item) {
    if (m_semaphore) PSemaphore::wait(m_semaphore);
    PFreeList::deallocate(item);
    if (m_semaphore) PSemaphore::signal(m_semaphore);
}

unsigned PScratchMemoryManager::binIndex(unsigned x) {
    unsigned k = 0;
    while (k < 32 && (std::uint64_t(1) << k) < x) ++k;
    return k;
}

PScratchMemoryManager::PScratchMemoryManager(unsigned minimumBlockSize, unsigned alignment)
    : m_minimumBlockSize(minimumBlockSize),
      m_minimumBlockBits(binIndex(minimumBlockSize)),
      m_alignment(alignment ? alignment : 1),
      m_cursor(&m_chain) {}

PScratchMemoryManager::~PScratchMemoryManager() {
    while (Block* block = m_chain) {
        m_chain = block->nextInChain;
        PFree(block->start);
    }
}

unsigned PScratchMemoryManager::getBlockCount() const {
    unsigned count = 0;
    for (const Block* block = m_chain; block; block = block->nextInChain) ++count;
    return count;
}

void PScratchMemoryManager::unbin(Block& block, unsigned bin) {
    if (bin >= 32) return;
    for (Block** link = &m_bins[bin]; *link; link = &(*link)->nextInBin)
        if (*link == &block) {
            *link = block.nextInBin;
            break;
        }
    block.nextInBin = nullptr;
    block.bin = 32;
}

unsigned PScratchMemoryManager::binOfFree(const Block& block) const { return binIndex(block.capacity - block.used); }

void* PScratchMemoryManager::get(unsigned size) {
    if (size > 0x80000000u) return nullptr;
    const unsigned b = binIndex(size);
    Block* found = nullptr;
    for (unsigned bin = b; bin < 32 && !found; ++bin)
        for (Block* block = m_bins[bin]; block && !found; block = block->nextInBin)
            if (block->capacity - block->used >= size) found = block;
    auto putInBin = [this](Block& block, unsigned bin) {
        block.nextInBin = m_bins[bin];
        block.bin = bin;
        m_bins[bin] = &block;
    };
    if (!found && *m_cursor) {
        Block** link = m_cursor;
        while (*link && (*link)->capacity < size) link = &(*link)->nextInChain;
        if (Block* reuse = *link) {
            if (link != m_cursor) {
                *link = reuse->nextInChain;
                reuse->nextInChain = *m_cursor;
                *m_cursor = reuse;
            }
            reuse->used = 0;
            putInBin(*reuse, binIndex(reuse->capacity));
            m_cursor = &reuse->nextInChain;
            found = reuse;
        }
    }
    if (!found) {
        const unsigned bits = b > m_minimumBlockBits ? b : m_minimumBlockBits;
        if (bits > 31) return nullptr;
        const std::size_t capacity = std::size_t(1) << bits;
        // The header after the capacity bytes, on a pointer boundary.
        const std::size_t headerAt = (capacity + alignof(Block) - 1) & ~(alignof(Block) - 1);
        auto* memory = static_cast<unsigned char*>(PMALLOC_ALIGNED(headerAt + sizeof(Block), m_alignment));
        if (!memory) return nullptr;
        auto* block = new (memory + headerAt) Block{memory, *m_cursor, nullptr, 0, unsigned(capacity), 32};
        *m_cursor = block;
        m_cursor = &block->nextInChain;
        putInBin(*block, bits);
        found = block;
    }
    void* result = found->start + found->used;
    const std::uint64_t rounded = (std::uint64_t(size) + m_alignment - 1) / m_alignment * m_alignment;
    const std::uint64_t used = std::uint64_t(found->used) + rounded;
    found->used = used >= found->capacity ? found->capacity : unsigned(used);
    if (found->capacity <= found->used) {
        unbin(*found, found->bin);
    } else if (binOfFree(*found) != found->bin) {
        unbin(*found, found->bin);
        putInBin(*found, binOfFree(*found));
    }
    return result;
}

void PScratchMemoryManager::reset() {
    if (m_chain) m_chain->used = 0;
    for (Block*& bin : m_bins) bin = nullptr;
    for (Block* block = m_chain; block; block = block->nextInChain) {
        block->nextInBin = nullptr;
        block->bin = 32;
    }
    m_cursor = &m_chain;
}

PExtendingIntArray::~PExtendingIntArray() {
    PExtendingIntArrayBlock* block = m_first.m_next;
    while (block) {
        PExtendingIntArrayBlock* next = block->m_next;
        delete block;
        block = next;
    }
    m_first.m_next = nullptr;
}

unsigned* PExtendingIntArray::at(unsigned index) {
    PExtendingIntArrayBlock* block = &m_first;
    for (unsigned n = index / PExtendingIntArrayBlock::kEntries; n > 0; --n) {
        if (!block->m_next) {
            block->m_next = new PExtendingIntArrayBlock;
            if (!block->m_next) return nullptr;
        }
        block = block->m_next;
    }
    return &block->m_entries[index % PExtendingIntArrayBlock::kEntries];
}

const unsigned* PExtendingIntArray::find(unsigned index) const {
    const PExtendingIntArrayBlock* block = &m_first;
    for (unsigned n = index / PExtendingIntArrayBlock::kEntries; n > 0 && block; --n) block = block->m_next;
    return block ? &block->m_entries[index % PExtendingIntArrayBlock::kEntries] : nullptr;
}

}  // namespace ZNDX
