#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <new>
#include <vector>

#include "core/memory/VoAllocPoolBase.h"
#include "core/memory/VoAllocSTL.h"
#include "core/memory/VoMemoryAccountingPool.h"
#include "core/memory/VoMemoryAllocOnly.h"
#include "core/memory/VoMemoryCyclic.h"
#include "core/memory/VoMemoryHeap.h"

using namespace vorn;

namespace {

struct Buffer {
    explicit Buffer(std::size_t n) : bytes(new unsigned char[n + 64]), size(n) {}
    void* aligned() { return reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(bytes.get()) + 63) & ~63ull); }
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size;
};

// Every pool kind over its own buffer, for the checks all pools share.
struct PoolSet {
    explicit PoolSet(std::uint32_t flags)
        : heapBuffer(1 << 16),
          cyclicBuffer(1 << 16),
          onlyBuffer(1 << 16),
          heap(heapBuffer.aligned(), 1 << 16, VoMemoryHeap::VoHeapInitialiser(flags, "heap", nullptr, 0)),
          cyclic(cyclicBuffer.aligned(), 1 << 16, VoAllocInitialiser(flags, "cyclic", nullptr)),
          only(onlyBuffer.aligned(), 1 << 16, VoAllocInitialiser(flags, "only", nullptr)),
          physical(VoAccountingInitialiser(flags, "physical", nullptr, 4096, false)),
          vram(VoAccountingInitialiser(flags, "vram", nullptr, 4096, true)) {}
    std::vector<VoIAllocPool*> all() { return {&heap, &cyclic, &only, &physical, &vram}; }
    std::vector<VoIAllocPool*> byte() { return {&heap, &cyclic, &only}; }

    Buffer heapBuffer, cyclicBuffer, onlyBuffer;
    VoMemoryHeap heap;
    VoMemoryCyclic cyclic;
    VoMemoryAllocOnly only;
    VoMemoryPhysicalAlloc physical;
    VoMemoryVramAlloc vram;
};

}  // namespace

TEST(VoAllocPool, DescriptionNames) {
    VoAllocInitialiser longName(0, "0123456789012345678901234567890123456789", nullptr);
    EXPECT_EQ(std::string(longName.m_name), "0123456789012345678901234567890");
    VoAllocInitialiser noName(0, nullptr, nullptr);
    EXPECT_STREQ(noName.m_name, "");

    VoAllocInitialiser::s_defaultFlags = kPoolFlagZeroFill;
    VoAllocInitialiser byName("named");
    VoAllocInitialiser::s_defaultFlags = 0;
    EXPECT_EQ(byName.m_flags, kPoolFlagZeroFill);
    EXPECT_EQ(byName.m_tracker, nullptr);

    PoolSet pools(0);
    for (VoIAllocPool* pool : pools.all()) {
        VoErrnoCatch caught;
        EXPECT_EQ(pool->setName("abcdefghijklmnopqrstuvwxyz0123456789"), VO_EOVERFLOW);
        EXPECT_EQ(caught.m_errno, VO_EOVERFLOW);
        EXPECT_EQ(std::string(pool->getName()), "abcdefghijklmnopqrstuvwxyz01234");
        EXPECT_EQ(pool->setName(nullptr), VO_EOK);
        EXPECT_STREQ(pool->getName(), "");
        EXPECT_EQ(pool->setName("short"), VO_EOK);
        EXPECT_STREQ(pool->getName(), "short");
    }
}

TEST(VoAllocPool, SetSizeIsRefusedAndStatsClearOnReinitialise) {
    PoolSet pools(0);
    for (VoIAllocPool* pool : pools.all()) {
        std::size_t before = pool->getSize();
        VoErrnoCatch caught;
        EXPECT_EQ(pool->setSize(12345), VO_EPERM);
        EXPECT_EQ(caught.m_errno, VO_EPERM);
        EXPECT_EQ(pool->getSize(), before);
    }
    for (VoIAllocPool* pool : pools.byte()) {
        void* a = pool->allocate(100, 16);
        ASSERT_NE(a, nullptr);
        pool->allocate(200, 64);
        pool->deallocate(a);
        pool->allocate(1 << 20, 16);  // fails: counted by the heap
        VoAllocStats stats;
        pool->getStats(stats);
        EXPECT_GT(stats.allocationCount, 0u);
        EXPECT_EQ(pool->reinitialise(), VO_EOK);
        pool->getStats(stats);
        EXPECT_EQ(stats.allocationCount, 0u);
        EXPECT_EQ(stats.freeCount, 0u);
        EXPECT_EQ(stats.liveCount, 0u);
        EXPECT_EQ(stats.peakUsed, 0u);
        EXPECT_EQ(stats.averageSize, 0u);
        EXPECT_EQ(stats.overhead, 0u);
        EXPECT_EQ(stats.failedCount, 0u);
        EXPECT_EQ(stats.failedWithRoomCount, 0u);
        EXPECT_EQ(pool->getSizeUsed(), 0u) << pool->getName();
    }
}

TEST(VoAllocPool, ZeroThenPatternFill) {
    PoolSet pools(kPoolFlagZeroFill | kPoolFlagPatternFill);
    const unsigned char expected[] = {0xEF, 0xBE, 0x80, 0x7F, 0xEF, 0xBE};
    for (VoIAllocPool* pool : pools.byte()) {
        auto* p = static_cast<unsigned char*>(pool->allocate(6, 1));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::memcmp(p, expected, 6), 0) << pool->getName();
    }
    PoolSet zero(kPoolFlagZeroFill);
    std::memset(zero.heapBuffer.bytes.get(), 0xAA, zero.heapBuffer.size);
    std::memset(zero.cyclicBuffer.bytes.get(), 0xAA, zero.cyclicBuffer.size);
    std::memset(zero.onlyBuffer.bytes.get(), 0xAA, zero.onlyBuffer.size);
    for (VoIAllocPool* pool : zero.byte()) {
        auto* p = static_cast<unsigned char*>(pool->allocate(40, 8));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 40; ++i) ASSERT_EQ(p[i], 0) << pool->getName() << " byte " << i;
    }
}

TEST(VoAllocPool, HandleErrorRecordsTheCode) {
    PoolSet pools(0);
    std::string longText(5000, 'x');
    for (VoIAllocPool* pool : pools.all()) {
        VoErrnoCatch caught;
        EXPECT_EQ(pool->handleError(VO_ENOMEM, __FILE__, __LINE__, "ctx", "failed %s after %d", longText.c_str(), 3),
                  VO_ENOMEM);
        EXPECT_EQ(caught.m_errno, VO_ENOMEM);
        EXPECT_EQ(pool->handleError(VO_EINVAL, __FILE__, __LINE__, "ctx", nullptr), VO_EINVAL);
    }
}

TEST(VoAllocPool, AlignedProcessAllocations) {
    for (std::size_t alignment : {1u, 4u, 8u, 64u, 4096u}) {
        void* p = voAllocAligned(100, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (alignment < 8 ? 8 : alignment), 0u);
        std::memset(p, 1, 100);
        voFreeAligned(p);
    }
}

TEST(VoAllocPool, StlAdaptor) {
    // Standard containers never test for null: no pool means bad_alloc.
    VoAllocSTL<int> none;
    EXPECT_THROW(none.allocate(1), std::bad_alloc);
    EXPECT_THROW(none.allocate(1000), std::bad_alloc);
    none.deallocate(nullptr, 0);

    Buffer buffer(1 << 16);
    VoMemoryHeap heap(buffer.aligned(), 1 << 16, VoMemoryHeap::VoHeapInitialiser(0, "stl", nullptr, 0));
    {
        std::vector<int, VoAllocSTL<int>> numbers{VoAllocSTL<int>(&heap)};
        for (int i = 0; i < 1000; ++i) numbers.push_back(i);
        EXPECT_EQ(numbers[999], 999);
        EXPECT_TRUE(heap.isAddressInRange(numbers.data()));
        EXPECT_EQ(heap.checkIntegrity(), VO_EOK);
    }
    EXPECT_EQ(heap.getSizeUsed(), 0u);
    VoAllocStats stats;
    heap.getStats(stats);
    EXPECT_EQ(stats.allocationCount, stats.freeCount);

    // Elements get their own alignment.
    struct alignas(256) Wide {
        unsigned char bytes[256];
    };
    VoAllocSTL<Wide> wide(&heap);
    Wide* w = wide.allocate(3);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 256, 0u);
    wide.deallocate(w, 3);
    EXPECT_THROW(wide.allocate(std::size_t(-1) / 16), std::bad_alloc) << "size overflow";

    // An exhausted pool throws, and the container keeps what it held.
    std::vector<int, VoAllocSTL<int>> numbers{VoAllocSTL<int>(&heap)};
    numbers.reserve(16);
    for (int i = 0; i < 16; ++i) numbers.push_back(i);
    void* rest = heap.allocate(heap.getLargestFreeBlock(16), 16);
    ASSERT_NE(rest, nullptr);
    EXPECT_THROW(numbers.push_back(16), std::bad_alloc);
    ASSERT_EQ(numbers.size(), 16u);
    EXPECT_EQ(numbers[15], 15);
    EXPECT_EQ(heap.deallocate(rest), VO_EOK);
}
