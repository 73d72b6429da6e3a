#include "core/memory/VoBlockAllocatorBestFit.h"

#include <climits>

namespace vorn {

VoBlockAllocatorBestFit::VoBlockAllocatorBestFit() : m_treeNodes{}, m_tree(&m_treeNodes[0]) { m_tree.initialise(); }

VoBlockAllocatorBestFit::~VoBlockAllocatorBestFit() { destroy(); }

void VoBlockAllocatorBestFit::destroy() {
    m_base = nullptr;
    m_blockSize = 0;
    m_tree.initialise();
    m_tracker.reset();
}

void VoBlockAllocatorBestFit::create(char* trackerWords, char* base, unsigned long blockCount, int blockSize) {
    destroy();
    const bool usable = trackerWords && base && blockCount > 0 && blockCount <= static_cast<unsigned long>(INT_MAX) &&
                        blockSize >= kMinBlockSize && blockSize % static_cast<int>(alignof(Freeblock)) == 0 &&
                        reinterpret_cast<std::uintptr_t>(base) % alignof(Freeblock) == 0;
    if (!usable) return;
    m_tracker.create(trackerWords, static_cast<int>(blockCount));
    m_base = base;
    m_blockSize = blockSize;
    addRun(0, static_cast<int>(blockCount));
}

void VoBlockAllocatorBestFit::addRun(int first, int length) {
    const std::uint32_t sizeWord = static_cast<std::uint32_t>(length) * 2;
    // Footer first: for a one-block run the header then overwrites it.
    Freeblock* footer = blockAt(first + length - 1);
    footer->parent = footer->left = footer->right = nullptr;
    footer->sizeAndColour = sizeWord;
    Freeblock* header = blockAt(first);
    header->sizeAndColour = sizeWord;
    m_tree.insert(header);
}

VoBlockAllocatorBestFit::Freeblock* VoBlockAllocatorBestFit::findFreeblock(Freeblock* node, int count) {
    Freeblock* nil = m_tree.getNil();
    while (node != nil && static_cast<std::int64_t>(FreeblockTreeInterface::getKey(node)) < count) node = node->right;
    if (node == nil) return nullptr;
    if (node->left == nil) return node;
    Freeblock* shorter = findFreeblock(node->left, count);
    return shorter ? shorter : node;
}

void* VoBlockAllocatorBestFit::allocate(int bytes) {
    if (!m_base || bytes <= 0) return nullptr;
    const std::int64_t needed = (static_cast<std::int64_t>(bytes) + m_blockSize - 1) / m_blockSize;
    const int count = static_cast<int>(needed);
    Freeblock* run = findFreeblock(m_tree.getRoot(), count);
    if (!run) return nullptr;
    const int length = static_cast<int>(FreeblockTreeInterface::getKey(run));
    const int first = static_cast<int>((reinterpret_cast<char*>(run) - m_base) / m_blockSize);
    m_tree.deleteNode(run);
    m_tracker.useRange(first, count);
    if (length > count) addRun(first + count, length - count);
    return run;
}

void VoBlockAllocatorBestFit::deallocate(void* address) {
    if (!address || !m_base) return;
    // Addresses below the base wrap to huge offsets and are ignored.
    const std::uint64_t offset =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(m_base));
    const std::uint64_t index = offset / static_cast<std::uint64_t>(m_blockSize);
    if (index >= static_cast<std::uint64_t>(m_tracker.getBlockCount())) return;
    const int first = static_cast<int>(index);
    const int count = m_tracker.getBlocksUsed(first);
    if (count == 0) return;
    m_tracker.freeRange(first, count);

    int start = first;
    int length = count;
    if (first > 0 && m_tracker.getBlockStatus(first - 1) == VoBlockUsageTracker::kBlockFree) {
        const int before = static_cast<int>(FreeblockTreeInterface::getKey(blockAt(first - 1)));
        start = first - before;
        m_tree.deleteNode(blockAt(start));
        length += before;
    }
    const int after = first + count;
    if (after < m_tracker.getBlockCount() && m_tracker.getBlockStatus(after) == VoBlockUsageTracker::kBlockFree) {
        Freeblock* next = blockAt(after);
        length += static_cast<int>(FreeblockTreeInterface::getKey(next));
        m_tree.deleteNode(next);
    }
    addRun(start, length);
}

}  // namespace vorn
