#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "TestSupport/ZNDXAllocationHooks.h"
#include "ZNDX/Core/PFreeList.h"

using namespace ZNDX;

TEST(PFreeList, HandsOutABlockBeforeTheNextAndPurgesFreeBlocks) {
    PFreeList list(24, 100, "test");
    std::vector<void*> items;
    std::set<void*> distinct;
    for (int i = 0; i < 100; ++i) {
        items.push_back(list.allocate());
        distinct.insert(items.back());
    }
    EXPECT_EQ(distinct.size(), 100u);
    EXPECT_EQ(list.getBlockCount(), 1u);
    for (void* item : items) std::memset(item, 0xAB, 24);  // the whole item is the caller's
    void* next = list.allocate();
    EXPECT_EQ(list.getBlockCount(), 2u);
    // All of the first block back: the purge frees it and keeps the second.
    for (void* item : items) list.deallocate(item);
    list.purgeFreeBlocks();
    EXPECT_EQ(list.getBlockCount(), 1u);
    std::set<void*> again;
    for (int i = 0; i < 99; ++i) again.insert(list.allocate());
    EXPECT_EQ(list.getBlockCount(), 1u);  // the kept block's 99 free items
    EXPECT_EQ(again.count(next), 0u);
    list.deallocate(next);
    for (void* item : again) list.deallocate(item);
    list.purgeFreeBlocks();
    EXPECT_EQ(list.getBlockCount(), 0u);
}

TEST(PFreeList, AnAllocationFailureGivesNullAndChangesNothing) {
    PFreeList list(8, 4, "starved");
    {
        testsupport::ZNDXFailAllocationsAfter fail(0);
        EXPECT_EQ(list.allocate(), nullptr);
    }
    EXPECT_EQ(list.getBlockCount(), 0u);
    {
        // The block but not the table that records it: given back.
        testsupport::ZNDXFailAllocationsAfter fail(1);
        EXPECT_EQ(list.allocate(), nullptr);
    }
    EXPECT_EQ(list.getBlockCount(), 0u);
    EXPECT_NE(list.allocate(), nullptr);
    EXPECT_EQ(list.getBlockCount(), 1u);
    PFreeList zero(8, 0, "none");
    EXPECT_EQ(zero.allocate(), nullptr);
}

TEST(PFreeList, ThreadSafeListServesThreadsAtOnce) {
    PFreeListThreadSafe list(16, 100, "PLinkRequests");
    ASSERT_NE(list.getSemaphore(), nullptr);
    std::vector<std::thread> threads;
    std::atomic<int> clashes{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&list, &clashes, t] {
            std::vector<std::uint64_t*> held;
            for (int round = 0; round < 50; ++round) {
                for (int i = 0; i < 20; ++i) {
                    auto* item = static_cast<std::uint64_t*>(list.allocate());
                    item[1] = std::uint64_t(t);
                    held.push_back(item);
                }
                for (std::uint64_t* item : held) {
                    if (item[1] != std::uint64_t(t)) ++clashes;
                    list.deallocate(item);
                }
                held.clear();
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(clashes, 0);
}

TEST(PScratchMemoryManager, BumpsInsidePowerOfTwoBlocksAndReusesThemAfterReset) {
    PScratchMemoryManager scratch(4096, 16);
    auto* first = static_cast<unsigned char*>(scratch.get(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(scratch.get(1), first + 16);
    EXPECT_EQ(scratch.getBlockCount(), 1u);
    // Larger than the minimum: a block of its own, the next power of two.
    auto* big = static_cast<unsigned char*>(scratch.get(5000));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(scratch.getBlockCount(), 2u);
    std::memset(big, 1, 5000);
    EXPECT_EQ(scratch.get(3000), big + 5008);  // 8192 - 5008 still free there
    scratch.reset();
    EXPECT_EQ(scratch.get(100), first);

    // A steady frame allocates nothing after the first.
    for (int frame = 0; frame < 5; ++frame) {
        scratch.reset();
        for (unsigned size : {100u, 4000u, 5000u, 64u, 3000u}) ASSERT_NE(scratch.get(size), nullptr);
        if (frame == 0) continue;
        EXPECT_EQ(scratch.getBlockCount(), 3u) << frame;
    }
    EXPECT_EQ(scratch.get(0x80000001u), nullptr);
    {
        testsupport::ZNDXFailAllocationsAfter fail(0);
        EXPECT_EQ(scratch.get(1u << 20), nullptr);  // nothing changes
    }
    EXPECT_NE(scratch.get(16), nullptr);
}

TEST(PScratchMemoryManager, BinIndexIsTheBitsOfXMinusOne) {
    const std::pair<unsigned, unsigned> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {4096, 12},
                                                   {4097, 13}, {0x80000000u, 31}, {0x80000001u, 32}};
    for (auto [x, k] : cases) EXPECT_EQ(PScratchMemoryManager::binIndex(x), k) << x;
}

TEST(PExtendingIntArray, EntriesPastABlockLiveInChainedBlocks) {
    auto* array = new PExtendingIntArray;
    ASSERT_NE(array, nullptr);
    *array->at(0) = 1;
    *array->at(16383) = 2;
    *array->at(16384) = 3;
    *array->at(3 * 16384 + 5) = 4;
    EXPECT_EQ(array->at(16384), &array->m_first.m_next->m_entries[0]);
    EXPECT_EQ(*array->find(16383), 2u);
    EXPECT_EQ(*array->find(3 * 16384 + 5), 4u);
    EXPECT_EQ(array->find(9 * 16384), nullptr);
    delete array;
}
