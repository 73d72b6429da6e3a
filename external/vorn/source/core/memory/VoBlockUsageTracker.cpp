#include "core/memory/VoBlockUsageTracker.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vorn {

namespace {

constexpr std::uint32_t kLowBits = 0x55555555u;

}  // namespace

const std::uint32_t VoBlockUsageTracker::s_combinedStatus[4] = {0x00000000u, 0x55555555u, 0xAAAAAAAAu,
                                                                0xFFFFFFFFu};

const std::uint32_t VoBlockUsageTracker::s_mask[kBlocksPerWord + 1] = {
    0x00000000u, 0x00000003u, 0x0000000Fu, 0x0000003Fu, 0x000000FFu, 0x000003FFu, 0x00000FFFu,
    0x00003FFFu, 0x0000FFFFu, 0x0003FFFFu, 0x000FFFFFu, 0x003FFFFFu, 0x00FFFFFFu, 0x03FFFFFFu,
    0x0FFFFFFFu, 0x3FFFFFFFu, 0xFFFFFFFFu,
};

void VoBlockUsageTracker::create(void* words, int blockCount) {
    m_words = static_cast<std::uint32_t*>(words);
    m_blockCount = m_words && blockCount > 0 ? blockCount : 0;
    m_cyclicCursor = 0;
    if (m_blockCount) std::memset(m_words, 0, static_cast<std::size_t>(getWordCount(m_blockCount)) * 4);
}

void VoBlockUsageTracker::setBlockStatus(int first, int last, BlockStatus status) {
    if (first < 0 || last < first || last >= m_blockCount) return;
    const int firstWord = first / kBlocksPerWord;
    const int lastWord = last / kBlocksPerWord;
    for (int w = firstWord; w <= lastWord; ++w) {
        const int low = w == firstWord ? first % kBlocksPerWord : 0;
        const int high = w == lastWord ? last % kBlocksPerWord + 1 : kBlocksPerWord;
        const std::uint32_t mask = s_mask[high] & ~s_mask[low];
        m_words[w] = (m_words[w] & ~mask) | (s_combinedStatus[status] & mask);
    }
}

VoBlockUsageTracker::BlockStatus VoBlockUsageTracker::getBlockStatus(int block) const {
    if (block < 0 || block >= m_blockCount) return kBlockFree;
    return static_cast<BlockStatus>((m_words[block / kBlocksPerWord] >> (2 * (block % kBlocksPerWord))) & 3u);
}

// The three scans read whole words; slots past the last block are always
// free, which ends every scan there.
int VoBlockUsageTracker::findFree(int from) const {
    if (from >= m_blockCount) return m_blockCount;
    const int wordCount = getWordCount(m_blockCount);
    int w = from / kBlocksPerWord;
    std::uint32_t candidates = ~m_words[w] & kLowBits & ~s_mask[from % kBlocksPerWord];
    while (!candidates) {
        if (++w >= wordCount) return m_blockCount;
        candidates = ~m_words[w] & kLowBits;
    }
    return std::min(m_blockCount, w * kBlocksPerWord + std::countr_zero(candidates) / 2);
}

int VoBlockUsageTracker::findUsed(int from) const {
    if (from >= m_blockCount) return m_blockCount;
    const int wordCount = getWordCount(m_blockCount);
    int w = from / kBlocksPerWord;
    std::uint32_t candidates = m_words[w] & kLowBits & ~s_mask[from % kBlocksPerWord];
    while (!candidates) {
        if (++w >= wordCount) return m_blockCount;
        candidates = m_words[w] & kLowBits;
    }
    return std::min(m_blockCount, w * kBlocksPerWord + std::countr_zero(candidates) / 2);
}

int VoBlockUsageTracker::findNotContinued(int from) const {
    if (from >= m_blockCount) return m_blockCount;
    const int wordCount = getWordCount(m_blockCount);
    auto differing = [](std::uint32_t word) {
        const std::uint32_t x = word ^ kLowBits;  // status 1 gives 00
        return (x | (x >> 1)) & kLowBits;
    };
    int w = from / kBlocksPerWord;
    std::uint32_t candidates = differing(m_words[w]) & ~s_mask[from % kBlocksPerWord];
    while (!candidates) {
        if (++w >= wordCount) return m_blockCount;
        candidates = differing(m_words[w]);
    }
    return std::min(m_blockCount, w * kBlocksPerWord + std::countr_zero(candidates) / 2);
}

void VoBlockUsageTracker::raisePeaks() {
    m_peakAllocations = std::max(m_peakAllocations, m_allocations);
    m_peakBlocksUsed = std::max(m_peakBlocksUsed, m_blocksUsed);
    m_peakFreeRuns = std::max(m_peakFreeRuns, m_freeRuns);
}

void VoBlockUsageTracker::useRange(int first, int count) {
    if (count <= 0) return;
    setBlockStatus(first, first + count - 1, kBlockUsed);
    setBlockStatus(first, first, kBlockFirst);
    ++m_allocations;
    m_blocksUsed += count;
    --m_freeRuns;
    const int before = first - 1;
    const int after = first + count;
    if (before >= 0 && before < m_blockCount && isFree(before)) ++m_freeRuns;
    if (after >= 0 && after < m_blockCount && isFree(after)) ++m_freeRuns;
    raisePeaks();
    m_highestBlock = std::max(m_highestBlock, first + count - 1);
}

void VoBlockUsageTracker::freeRange(int first, int count) {
    if (count <= 0) return;
    setBlockStatus(first, first + count - 1, kBlockFree);
    --m_allocations;
    m_blocksUsed -= count;
    ++m_freeRuns;
    const int before = first - 1;
    const int after = first + count;
    if (before >= 0 && before < m_blockCount && isFree(before)) --m_freeRuns;
    if (after >= 0 && after < m_blockCount && isFree(after)) --m_freeRuns;
    raisePeaks();
}

int VoBlockUsageTracker::alloc(int count, int start) {
    if (count <= 0 || start < 0) return -1;
    // First fit over candidates that begin below `limit`.
    auto search = [this, count](int from, int limit) {
        int first = findFree(from);
        while (first < m_blockCount && first < limit) {
            if (count == 1) return first;
            const int end = findUsed(first + 1);
            if (end - first >= count) return first;
            if (end >= m_blockCount) break;
            first = findFree(end + 1);
        }
        return -1;
    };
    int first = start < m_blockCount ? search(start, m_blockCount) : -1;
    if (first < 0) {
        if (start == 0) return -1;
        first = search(0, start);
        if (first < 0) return -1;
    }
    useRange(first, count);
    return first;
}

int VoBlockUsageTracker::allocCyclic(int count) {
    // A failed zero-block request would leave the cursor at -1.
    if (m_cyclicCursor < 0 || m_cyclicCursor + count >= m_blockCount) m_cyclicCursor = 0;
    const int first = alloc(count, m_cyclicCursor);
    m_cyclicCursor = std::max(0, first + count);
    return first;
}

int VoBlockUsageTracker::getBlocksUsed(int first) const {
    if (first < 0 || first >= m_blockCount || getBlockStatus(first) != kBlockFirst) return 0;
    return findNotContinued(first + 1) - first;
}

int VoBlockUsageTracker::free(int first) {
    const int count = getBlocksUsed(first);
    if (count > 0) freeRange(first, count);
    return count;
}

}  // namespace vorn
