#include "core/memory/VoMemorySystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "core/memory/VoMemoryShared.h"

namespace vorn {
namespace {

TEST(VoMemorySystem, SingletonIsTheRootPool) {
    VoIAllocPool* pool = VoMemorySystem::getSingleton();
    ASSERT_NE(pool, nullptr);
    EXPECT_STREQ(pool->getName(), "system_mem");
    EXPECT_EQ(pool->getSize(), std::numeric_limits<std::size_t>::max());
    EXPECT_TRUE(pool->isThreadSafe());
    EXPECT_EQ(VoMemorySystem::getSingleton(), pool);
    EXPECT_EQ(voPoolOrSystem(nullptr), pool);
    void* block = pool->allocate(__FILE__, __LINE__, 100, 8);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 100);
    EXPECT_EQ(pool->deallocate(block, 100), VO_EOK);
}

// The first call may come from many threads at once; run it in a fresh
// process so that it really is the first.
TEST(VoMemorySystemDeathTest, FirstGetSingletonRacedFromManyThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> go{false};
            std::vector<VoIAllocPool*> seen(32, nullptr);
            std::vector<std::thread> threads;
            for (std::size_t t = 0; t < seen.size(); ++t)
                threads.emplace_back([&, t] {
                    while (!go.load()) std::this_thread::yield();
                    seen[t] = VoMemorySystem::getSingleton();
                    void* block = seen[t]->allocate(64, 16);
                    seen[t]->deallocate(block);
                });
            go.store(true);
            for (auto& thread : threads) thread.join();
            for (VoIAllocPool* pool : seen)
                if (pool != seen[0] || std::strcmp(pool->getName(), "system_mem") != 0) std::exit(1);
            // Static initialisers (creator registrations) may hold blocks of
            // their own: the counts must agree, and every thread's block was
            // given back.
            VoAllocStats stats{};
            seen[0]->getStats(stats);
            const bool counted = stats.freeCount >= seen.size() &&
                                 stats.liveCount == stats.allocationCount - stats.freeCount;
            std::exit(counted ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

using SharedSystem = VoMemoryShared<VoMemorySystem>;

TEST(VoMemorySystem, CapacityLimitsAndCounts) {
    SharedSystem pool(VoAllocInitialiser(0, "limited", nullptr), 100);
    EXPECT_EQ(pool.allocate(200, 8), nullptr);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    void* block = pool.allocate(20, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);  // 20 bytes at alignment 4 become 16-aligned
    const std::size_t used = pool.getSizeUsed();
    EXPECT_GE(used, 28u);
    EXPECT_EQ(pool.getSizeFree(), 100 - used);
    EXPECT_EQ(pool.getLargestFreeBlock(64), 100 - used);
    VoErrnoCatch catcher;
    EXPECT_EQ(pool.setSize(used - 1), VO_EDOOFUS);
    EXPECT_EQ(catcher.m_errno, VO_EOK);
    EXPECT_EQ(pool.getSize(), 100u);
    EXPECT_EQ(pool.setSize(used), VO_EOK);
    EXPECT_EQ(pool.getSizeFree(), 0u);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.allocationCount, 1u);
    EXPECT_EQ(stats.liveCount, 1u);
    EXPECT_EQ(stats.peakUsed, used);
    EXPECT_EQ(stats.averageSize, used);
    EXPECT_EQ(pool.deallocate(block), VO_EOK);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

TEST(VoMemorySystem, LargeAlignmentsAreKept) {
    SharedSystem pool(VoAllocInitialiser(0, "aligned", nullptr));
    for (std::size_t alignment : {1u, 8u, 32u, 256u, 4096u}) {
        void* block = pool.allocate(40, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u) << alignment;
        pool.deallocate(block);
    }
}

TEST(VoMemorySystem, FreeingMoreThanCountedIsRefused) {
    SharedSystem pool(VoAllocInitialiser(0, "count", nullptr));
    void* foreign = voAllocAligned(256, 16);
    VoErrnoCatch catcher;
    EXPECT_EQ(pool.deallocate(foreign), VO_EDOOFUS);
    EXPECT_EQ(catcher.m_errno, VO_EOK);
    voFreeAligned(foreign);  // still allocated: ours to free
    EXPECT_EQ(pool.deallocate(nullptr), VO_EOK);
}

TEST(VoMemorySystem, ReinitialiseClearsOnlyStatistics) {
    SharedSystem pool(VoAllocInitialiser(kPoolFlagZeroFill | kPoolFlagPatternFill, "stats", nullptr));
    auto* block = static_cast<std::uint8_t*>(pool.allocate(6, 1));
    const std::uint8_t expected[] = {0xEF, 0xBE, 0x80, 0x7F, 0xEF, 0xBE};
    EXPECT_EQ(std::memcmp(block, expected, sizeof expected), 0);
    const std::size_t used = pool.getSizeUsed();
    VoErrnoCatch catcher;
    EXPECT_EQ(pool.reinitialise(), VO_EPERM);
    EXPECT_EQ(catcher.m_errno, VO_EPERM);
    EXPECT_EQ(pool.getSizeUsed(), used);
    EXPECT_EQ(pool.reallocDown(block, 1), VO_EOK);
    EXPECT_EQ(pool.getAllocationSize(block), 1u);
    EXPECT_FALSE(pool.isAddressInRange(block));
    EXPECT_EQ(pool.getBuffer(), nullptr);
    EXPECT_EQ(pool.deallocate(block), VO_EOK);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.liveCount, 0u);  // never below zero
    EXPECT_EQ(stats.freeCount, 1u);
}

TEST(VoMemorySystem, CountsStayExactUnderEightThreads) {
    SharedSystem pool(VoAllocInitialiser(0, "threads", nullptr));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::vector<void*> mine;
            for (int step = 0; step < 2000; ++step) {
                if (step % 3 != 2) {
                    mine.push_back(pool.allocate(16 + (step + t) % 200, 16));
                } else {
                    pool.deallocate(mine.back());
                    mine.pop_back();
                }
                if (step % 50 == 0) {
                    (void)pool.getSizeFree();
                    (void)pool.setSize(VoMemorySystem::kNoLimit);
                }
            }
            for (void* block : mine) pool.deallocate(block);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.allocationCount, 8u * 1334u);
    EXPECT_EQ(stats.freeCount, stats.allocationCount);
}

}  // namespace
}  // namespace vorn
