#pragma once
// General-purpose heap over one address range given by its owner. Free
// blocks live in an AVL tree ordered by address; each node also knows the
// largest block and the best alignment below it, so one pruned descent finds
// the lowest-addressed block that holds a request. All bookkeeping lives in
// the managed range: the heap never allocates for itself.

#include <cstddef>
#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoVirtualMemoryCommitter;

class VoHeap {
public:
    static constexpr std::uint64_t kUnit = 32;
    static constexpr std::uint64_t kMaxRequest = 0xFFFFFE0;
    // Packed-word limits: used block bytes, absorbed gap bytes, free block units.
    static constexpr std::uint64_t kUsedSizeLimit = std::uint64_t{1} << 28;
    static constexpr std::uint64_t kGapLimit = 256;
    static constexpr std::uint64_t kFreeUnitLimit = std::uint64_t{1} << 28;
    // An AVL tree of at most 2^28 nodes is at most 40 levels deep.
    static constexpr int kMaxDepth = 64;

    // Header of every free block.
    struct FreeNode {
        FreeNode* left;
        FreeNode* right;
        std::uint64_t packed;  // size units | best class << 28 | largest units << 33 | balance << 61
        std::uint64_t reserved;
    };

    // Header of every used block; with equal non-null links it is a redirect
    // or tail record pointing at the real header.
    struct UsedHeader {
        UsedHeader* older;
        UsedHeader* newer;
        std::uint64_t packed;  // block bytes | absorbed gap << 28 | rounded request << 36
        std::uint64_t reserved;
    };

    VoHeap(void* start, std::uint64_t size, std::uint32_t flags, std::uint64_t minFreeSize);
    VoHeap(const VoHeap&) = delete;
    VoHeap& operator=(const VoHeap&) = delete;

    VOerrno initialise(VoVirtualMemoryCommitter* committer);
    void* allocateAligned(std::uint64_t size, std::uint64_t alignment);
    VOerrno reallocDown(void* address, std::uint64_t newSize);
    VOerrno deallocate(void* address);
    VOerrno checkIntegrity() const;
    void dumpStats(const char* label) const;

    std::uint64_t getLargestFreeBlock(std::uint64_t alignment) const;
    std::uint64_t getAllocationSize(const void* address) const;

    // Gives every page back (used blocks and free headers) and forgets all
    // blocks; the next operation initialises again.
    void releaseAll();

    bool hasBlocks() const { return m_freeRoot || m_usedHead; }
    void* getStart() const { return m_start; }
    std::uint64_t getSize() const { return m_size; }
    std::uint64_t getUsableSize() const { return m_usableSize; }
    std::uint64_t getUsed() const { return m_used; }
    std::uint64_t getOverhead() const { return m_overhead; }
    std::uint32_t getFlags() const { return m_flags; }
    VoVirtualMemoryCommitter* getCommitter() const { return m_committer; }

private:
    struct Located {
        UsedHeader* header;
        std::uint64_t gap;
        std::uint64_t tail;
    };

    // A descent towards one address: the link to every node passed, the
    // turn taken there and that node's subtree values before any change.
    struct Path {
        FreeNode** links[kMaxDepth];
        std::uint64_t before[kMaxDepth];
        int dirs[kMaxDepth];
        int depth;
        FreeNode** slot;  // link to the address's own node, or where it would go
    };

    FreeNode* getFreeBlock(std::uint64_t roundedSize, std::uint64_t alignment) const;
    // Adds a free block whose 32-byte header already holds one commit
    // reference, merging it with free neighbours.
    void createFreeBlock(std::uint8_t* address, std::uint64_t size);
    void search(const void* address, Path& path);
    void insertAt(Path& path, FreeNode* node, std::uint64_t units);
    void insertNode(FreeNode* node, std::uint64_t units);
    void detachAt(Path& path);
    void replaceAt(Path& path, FreeNode* node, std::uint64_t units);
    void resizeAt(Path& path, std::uint64_t units);
    void refreshFrom(Path& path, int level);
    static FreeNode* rotateLeft(FreeNode* node, FreeNode* child);
    static FreeNode* rotateRight(FreeNode* node, FreeNode* child);
    static FreeNode* rotateLeftRight(FreeNode* node, FreeNode* child);
    static FreeNode* rotateRightLeft(FreeNode* node, FreeNode* child);
    static FreeNode* rebalance(FreeNode* node);
    static void recompute(FreeNode* node);
    VOerrno releaseFreeBlockVirtualMemory(FreeNode* node);

    bool locate(const void* address, Located& found) const;
    // Whether a header can be read: with a committer, its page is committed.
    bool isReadable(const void* header) const;
    // Whether the used list still holds the header (constant time).
    bool isListed(const UsedHeader* header) const;
    bool fits(const FreeNode* node, std::uint64_t roundedSize, std::uint64_t alignment) const;
    void writeMarker(std::uint8_t* at, const char* text) const;

    VOerrno commit(void* address, std::uint64_t size);
    VOerrno decommit(void* address, std::uint64_t size);

    VOerrno checkTree() const;

    std::uint8_t* m_start;
    std::uint64_t m_size;
    VoVirtualMemoryCommitter* m_committer = nullptr;
    std::uint8_t* m_alignedStart;
    std::uint64_t m_usableSize;
    FreeNode* m_freeRoot = nullptr;
    UsedHeader* m_usedHead = nullptr;
    std::uint32_t m_flags;
    std::uint64_t m_markerSize = 0;
    std::uint64_t m_minFreeSize;
    std::uint64_t m_used = 0;
    std::uint64_t m_overhead = 0;
};

}  // namespace vorn
