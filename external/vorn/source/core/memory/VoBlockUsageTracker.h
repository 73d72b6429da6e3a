#pragma once
// Which blocks of a range of equal-sized blocks are in use, two bits per
// block in caller storage, with first-fit and next-fit run allocation. The
// managed memory itself is never touched.

#include <cstdint>

namespace vorn {

class VoBlockUsageTracker {
public:
    // Bit 0 set marks a block in use.
    enum BlockStatus : std::uint32_t {
        kBlockFree = 0,
        kBlockUsed = 1,   // inside an allocation
        kBlockFirst = 3,  // first block of an allocation
    };

    static constexpr int kBlocksPerWord = 16;

    // Each status repeated over a whole word.
    static const std::uint32_t s_combinedStatus[4];
    // s_mask[n]: the bits of the first n block slots of a word (n = 0..16).
    static const std::uint32_t s_mask[kBlocksPerWord + 1];

    // Status words needed for `blockCount` blocks.
    static int getWordCount(int blockCount) { return blockCount > 0 ? (blockCount + kBlocksPerWord - 1) / kBlocksPerWord : 0; }

    // A new range is one free run.
    VoBlockUsageTracker() = default;

    // Takes the storage (getWordCount(blockCount) words) and clears it; the
    // counters are kept.
    void create(void* words, int blockCount);

    // Sets every block from `first` to `last` inclusive; nothing happens for
    // a range that is empty or not inside the blocks.
    void setBlockStatus(int first, int last, BlockStatus status);
    BlockStatus getBlockStatus(int block) const;

    void useRange(int first, int count);
    void freeRange(int first, int count);

    // First fit from `start` (not negative), wrapping once to block 0; the
    // first block of the run, or -1.
    int alloc(int count, int start);
    // Next fit from the cursor.
    int allocCyclic(int count);

    // Blocks of the allocation starting at `first`; 0 when no allocation
    // starts there.
    int getBlocksUsed(int first) const;
    // Frees the allocation starting at `first`; the blocks it spanned.
    int free(int first);

    std::uint32_t* getWords() const { return m_words; }
    int getBlockCount() const { return m_blockCount; }
    int getCyclicCursor() const { return m_cyclicCursor; }
    int getAllocationCount() const { return m_allocations; }
    int getUsedBlockCount() const { return m_blocksUsed; }
    int getFreeRunCount() const { return m_freeRuns; }
    int getPeakAllocationCount() const { return m_peakAllocations; }
    int getPeakUsedBlockCount() const { return m_peakBlocksUsed; }
    int getHighestBlock() const { return m_highestBlock; }
    int getPeakFreeRunCount() const { return m_peakFreeRuns; }

    // Forgets the storage and the blocks (counters kept).
    void reset() {
        m_words = nullptr;
        m_blockCount = 0;
        m_cyclicCursor = 0;
    }

private:
    bool isFree(int block) const { return ((m_words[block / kBlocksPerWord] >> (2 * (block % kBlocksPerWord))) & 1u) == 0; }
    // First free block at or after `from`, or m_blockCount.
    int findFree(int from) const;
    // First block in use at or after `from`, or m_blockCount.
    int findUsed(int from) const;
    // First block at or after `from` whose status is not kBlockUsed, or m_blockCount.
    int findNotContinued(int from) const;
    void raisePeaks();

    std::uint32_t* m_words = nullptr;
    int m_blockCount = 0;
    int m_cyclicCursor = 0;
    int m_allocations = 0;
    int m_blocksUsed = 0;
    int m_freeRuns = 1;
    int m_peakAllocations = 0;
    int m_peakBlocksUsed = 0;
    int m_highestBlock = 0;
    int m_peakFreeRuns = 1;
};

}  // namespace vorn
