// The pool of the memory maps' virtual pools: the platform's aligned
// allocator with no book-keeping of its own.

#include "Skarn2VirtualAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(Skarn2VirtualAllocator, BlocksComeFromTheAlignedAllocator) {
    Skarn2VirtualAllocator pool;
    for (std::size_t alignment : {1u, 8u, 16u, 64u, 4096u}) {
        SCOPED_TRACE(alignment);
        void* block = pool.allocate(__FILE__, __LINE__, 100, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
        std::memset(block, 0xA5, 100);  // the whole block is usable (ASan checks)
        EXPECT_EQ(pool.deallocate(block, 100), vorn::VO_EOK);
    }
    // The run-time library refuses alignments that are not powers of two.
    EXPECT_EQ(pool.allocate(100, 24), nullptr);
    EXPECT_EQ(pool.deallocate(nullptr), vorn::VO_EOK);
}

TEST(Skarn2VirtualAllocator, KeepsNoAccountsAndRefusesResizing) {
    Skarn2VirtualAllocator pool;
    void* block = pool.allocate(256, 16);
    ASSERT_NE(block, nullptr);
    int foreign = 0;
    // Any address counts as its own, even one it never handed out.
    EXPECT_TRUE(pool.isAddressInRange(&foreign));
    EXPECT_TRUE(pool.isAddressInRange(nullptr));
    EXPECT_TRUE(pool.isThreadSafe());
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    EXPECT_EQ(pool.getAllocationSize(block), 0u);
    EXPECT_EQ(pool.reallocDown(block, 8), vorn::VO_EOK);
    EXPECT_EQ(pool.setSize(1 << 20), 1);
    EXPECT_EQ(pool.getSize(), 0u);
    EXPECT_EQ(pool.setName("renamed"), vorn::VO_EOK);
    EXPECT_STREQ(pool.getName(), "Skarn2Virtual");
    vorn::VoAllocStats stats;
    stats.allocationCount = 7;
    EXPECT_EQ(pool.getStats(stats), vorn::VO_EOK);
    EXPECT_EQ(stats.allocationCount, 7u);  // not filled
    EXPECT_EQ(pool.handleError(vorn::VO_ENOMEM, __FILE__, __LINE__, "test", "%s", "x"), vorn::VO_EOK);
    EXPECT_EQ(pool.deallocate(block), vorn::VO_EOK);
}

}  // namespace
