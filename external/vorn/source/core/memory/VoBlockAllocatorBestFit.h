#pragma once
// Best-fit runs of equal-sized blocks. Free runs are indexed inside the free
// memory itself: a header in the first block of every run (a red-black tree
// node ordered by run length) and a footer with the length in its last
// block, so freed runs merge with their neighbours at once.

#include <cstdint>

#include "core/kernel/VoRedBlackTree.h"
#include "core/memory/VoBlockUsageTracker.h"

namespace vorn {

class VoBlockAllocatorBestFit {
public:
    struct Freeblock {
        Freeblock* parent;
        Freeblock* left;
        Freeblock* right;
        std::uint32_t sizeAndColour;  // run length x 2, + 1 when red
    };

    struct FreeblockTreeInterface {
        static Freeblock* getParent(Freeblock* n) { return n->parent; }
        static void setParent(Freeblock* n, Freeblock* p) { n->parent = p; }
        static Freeblock* getLeft(Freeblock* n) { return n->left; }
        static void setLeft(Freeblock* n, Freeblock* l) { n->left = l; }
        static Freeblock* getRight(Freeblock* n) { return n->right; }
        static void setRight(Freeblock* n, Freeblock* r) { n->right = r; }
        static std::uint32_t getKey(Freeblock* n) { return n->sizeAndColour >> 1; }
        static bool isRed(Freeblock* n) { return n->sizeAndColour & 1u; }
        static void setRed(Freeblock* n, bool red) { n->sizeAndColour = (n->sizeAndColour & ~1u) | (red ? 1u : 0u); }
    };

    using FreeblockTree = VoRedBlackTree<FreeblockTreeInterface, Freeblock*>;

    // Headers are written into the blocks: a block must hold one and keep
    // the next block's header aligned.
    static constexpr int kMinBlockSize = static_cast<int>(sizeof(Freeblock));

    VoBlockAllocatorBestFit();
    virtual ~VoBlockAllocatorBestFit();
    VoBlockAllocatorBestFit(const VoBlockAllocatorBestFit&) = delete;
    VoBlockAllocatorBestFit& operator=(const VoBlockAllocatorBestFit&) = delete;

    // trackerWords: VoBlockUsageTracker::getWordCount(blockCount) words.
    // The whole range becomes one free run. A block size below
    // kMinBlockSize or not a multiple of the header's alignment, a
    // misaligned base or a count beyond 32 bits leaves an empty range.
    void create(char* trackerWords, char* base, unsigned long blockCount, int blockSize);

    virtual void* allocate(int bytes);
    virtual void deallocate(void* address);

    // The shortest run below `node` with at least `count` blocks (the
    // earliest inserted of equal ones), or null.
    Freeblock* findFreeblock(Freeblock* node, int count);

    void destroy();

    const VoBlockUsageTracker& getTracker() const { return m_tracker; }
    Freeblock* getRoot() const { return m_tree.getRoot(); }
    Freeblock* getNil() const { return m_tree.getNil(); }
    const FreeblockTree& getTree() const { return m_tree; }
    char* getBase() const { return m_base; }
    int getBlockSize() const { return m_blockSize; }

private:
    Freeblock* blockAt(int index) const { return reinterpret_cast<Freeblock*>(m_base + static_cast<std::int64_t>(index) * m_blockSize); }
    // Writes footer and header of the free run [first, first + length) and
    // inserts it.
    void addRun(int first, int length);

    VoBlockUsageTracker m_tracker;
    Freeblock m_treeNodes[2];  // nil, header
    FreeblockTree m_tree;
    int m_blockSize = 0;
    char* m_base = nullptr;
};

}  // namespace vorn
