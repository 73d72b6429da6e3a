#include "core/memory/VoVirtualAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/VoMemoryAllocOnly.h"
#include "core/memory/VoMemoryCyclic.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySlotUsingBits.h"
#include "core/memory/VoVirtualMemoryManager.h"

namespace vorn {
namespace {

constexpr std::uint64_t kPage = 4096;
constexpr std::uint64_t kRange = 64 * kPage;

// Each kind of pool over reserved space commits what it hands out and gives
// every page back when emptied or destroyed.
template <class Pool>
void allocateTouchAndRelease(VoVirtualMemoryManager& manager, Pool& pool) {
    EXPECT_EQ(pool.m_committer, &pool.getOwnCommitter());
    EXPECT_EQ(pool.getOwnCommitter().m_manager, &manager);
    auto* a = static_cast<std::uint8_t*>(pool.allocate(3 * kPage, 16));
    ASSERT_NE(a, nullptr);
    std::memset(a, 0x33, 3 * kPage);  // committed, or this faults
    EXPECT_GE(manager.getCommittedPages(), 3);
    EXPECT_EQ(pool.deallocate(a), VO_EOK);
}

TEST(VirtualAllocator, HeapCommitsOnUseAndReleasesOnDestruction) {
    VoVirtualMemoryManager manager(nullptr, kRange, kPage);
    {
        VirtualAllocator<VoMemoryShared<VoMemoryHeap>> heap(&manager, manager.getBase(), kRange,
                                                            VoMemoryHeap::VoHeapInitialiser(0, "vheap", nullptr, 32));
        EXPECT_TRUE(heap.isThreadSafe());
        EXPECT_EQ(manager.getCommittedPages(), 0) << "nothing is touched before first use";
        allocateTouchAndRelease(manager, heap);
        // Destroyed through the second base.
    }
    EXPECT_EQ(manager.getCommittedPages(), 0);
    EXPECT_EQ(manager.getReferenceTotal(), 0);
}

TEST(VirtualAllocator, AllocOnlyAndCyclic) {
    VoVirtualMemoryManager manager(nullptr, kRange, kPage);
    {
        VirtualAllocator<VoMemoryAllocOnly> bump(&manager, manager.getBase(), kRange, VoAllocInitialiser(0, "vbump", nullptr));
        void* a = bump.allocate(3 * kPage, 16);
        ASSERT_NE(a, nullptr);
        std::memset(a, 1, 3 * kPage);
        EXPECT_EQ(bump.reinitialise(), VO_EOK);
        EXPECT_EQ(manager.getCommittedPages(), 0);
    }
    {
        VirtualAllocator<VoMemoryCyclic> ring(&manager, manager.getBase(), kRange, VoAllocInitialiser(0, "vring", nullptr));
        allocateTouchAndRelease(manager, ring);
        // The empty ring keeps only its marker's page.
        EXPECT_EQ(manager.getCommittedPages(), 1);
    }
}

TEST(VirtualAllocator, SharedSlotsDestroyedThroughEitherBase) {
    VoVirtualMemoryManager manager(nullptr, kRange, kPage);
    std::vector<std::uint32_t> bits(VoMemorySlotUsingBits::getTableBytes(16) / 4);
    auto* pool = new VirtualAllocator<VoMemoryShared<VoMemorySlotUsingBits>>(
        &manager, manager.getBase(), kRange,
        VoMemorySlotUsingBits::VoSlotInitialiser(0, "vslots", nullptr, 16, 4 * kPage, bits.data(), bits.size() * 4));
    allocateTouchAndRelease(manager, *pool);
    void* kept = pool->allocate(kPage, 1);
    std::memset(kept, 7, kPage);
    EXPECT_EQ(manager.getCommittedPages(), 4);
    EXPECT_EQ(pool->deallocate(kept, kPage), VO_EOK);
    EXPECT_EQ(manager.getCommittedPages(), 0);
    VoIVirtualPool* asVirtual = pool;
    delete asVirtual;
}

}  // namespace
}  // namespace vorn
