#include "core/memory/VoMemoryBucket.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemorySlotUsingBits.h"
#include "core/memory/VoMemorySystem.h"

namespace vorn {
namespace {

// A bit-slot pool over its own memory that says who served a request.
struct SlotPool {
    SlotPool(std::uint64_t count, std::uint64_t slotSize)
        : memory(count * slotSize / 8), bits(VoMemorySlotUsingBits::getTableBytes(count) / 4),
          pool(memory.data(), count * slotSize,
               VoMemorySlotUsingBits::VoSlotInitialiser(0, "slots", nullptr, count, slotSize, bits.data(),
                                                        bits.size() * 4)) {}
    std::vector<std::uint64_t> memory;
    std::vector<std::uint32_t> bits;
    VoMemorySlotUsingBits pool;
};

struct HeapPool {
    explicit HeapPool(std::size_t bytes)
        : memory(bytes / 8), pool(memory.data(), bytes, VoMemoryHeap::VoHeapInitialiser(0, "heap", nullptr, 32)) {}
    std::vector<std::uint64_t> memory;
    VoMemoryHeap pool;
};

struct Buckets {
    Buckets(std::vector<std::tuple<VoIAllocPool*, std::uint64_t, std::uint64_t>> entries, VoIAllocPool* fallback,
            bool useDefault)
        : storage(VoMemoryBucket::getObjectSize(static_cast<std::uint32_t>(entries.size())) / 8 + 1) {
        pool = VoMemoryBucket::construct(storage.data(), VoAllocInitialiser("bucket"),
                                         static_cast<std::uint32_t>(entries.size()), fallback, useDefault);
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            auto [target, min, max] = entries[i];
            EXPECT_EQ(pool->setBucket(i, target, min, max), VO_EOK);
        }
    }
    ~Buckets() { pool->~VoMemoryBucket(); }
    std::vector<std::uint64_t> storage;
    VoMemoryBucket* pool;
};

TEST(VoMemoryBucket, RoutesBySizeInTableOrder) {
    SlotPool p(8, 64), q(8, 256);
    HeapPool d(1 << 16);
    Buckets b({{&p.pool, 0, 64}, {&q.pool, 65, 256}}, &d.pool, false);
    EXPECT_TRUE(p.pool.isAddressInRange(b.pool->allocate(64, 8)));
    EXPECT_TRUE(q.pool.isAddressInRange(b.pool->allocate(65, 8)));
    EXPECT_TRUE(d.pool.isAddressInRange(b.pool->allocate(300, 8)));
    EXPECT_TRUE(q.pool.isAddressInRange(b.pool->allocate(__FILE__, __LINE__, 100, 8)));

    SlotPool wide(8, 256);
    Buckets overlap({{&p.pool, 0, 128}, {&wide.pool, 64, 256}}, &d.pool, false);
    // P takes 100 bytes by order but cannot hold them: no retry without the option.
    EXPECT_EQ(overlap.pool->allocate(100, 8), nullptr);
    EXPECT_EQ(overlap.pool->setBucket(2, &p.pool, 0, 1), VO_EINVAL);
    EXPECT_EQ(overlap.pool->setBucket(0, &p.pool, 9, 8), VO_EINVAL);
}

TEST(VoMemoryBucket, DefaultPoolWhenABucketIsFull) {
    SlotPool p(2, 64);
    HeapPool d(1 << 16);
    for (bool useDefault : {true, false}) {
        p.pool.reinitialise();
        Buckets b({{&p.pool, 0, 64}}, &d.pool, useDefault);
        b.pool->allocate(32, 8);
        b.pool->allocate(32, 8);
        void* third = b.pool->allocate(32, 8);
        if (useDefault) {
            EXPECT_TRUE(d.pool.isAddressInRange(third));
            EXPECT_EQ(b.pool->deallocate(third), VO_EOK);
        } else {
            EXPECT_EQ(third, nullptr);
        }
    }
    Buckets none({}, nullptr, true);
    EXPECT_EQ(none.pool->allocate(8, 8), nullptr);
}

TEST(VoMemoryBucket, FreesGoToTheOwnerAndForeignAddressesAreRefused) {
    SlotPool p(4, 64);
    HeapPool d(1 << 16);
    Buckets b({{&p.pool, 1, 64}}, &d.pool, false);
    void* small = b.pool->allocate(10, 8);
    void* large = b.pool->allocate(1000, 8);
    EXPECT_EQ(b.pool->reallocDown(large, 500), VO_EOK);
    EXPECT_EQ(b.pool->deallocate(small, 10), VO_EOK);
    EXPECT_EQ(b.pool->deallocate(large), VO_EOK);
    EXPECT_EQ(b.pool->deallocate(nullptr), VO_EOK);
    int foreign = 0;
    VoErrnoCatch caught;
    EXPECT_EQ(b.pool->deallocate(&foreign), VO_ENXIO);
    EXPECT_EQ(b.pool->reallocDown(&foreign, 1), VO_ENXIO);
    EXPECT_EQ(caught.m_errno, VO_ENXIO);
    EXPECT_FALSE(b.pool->isAddressInRange(&foreign));
    EXPECT_TRUE(b.pool->isAddressInRange(p.memory.data()));
    EXPECT_EQ(b.pool->checkIntegrity(), VO_EOK);
}

TEST(VoMemoryBucket, SizeQueriesAreNotSupported) {
    HeapPool d(1 << 12);
    Buckets b({}, &d.pool, false);
    using Query = std::size_t (*)(const VoMemoryBucket&);
    const Query queries[] = {
        [](const VoMemoryBucket& pool) { return pool.getSize(); },
        [](const VoMemoryBucket& pool) { return pool.getSizeFree(); },
        [](const VoMemoryBucket& pool) { return pool.getSizeUsed(); },
        [](const VoMemoryBucket& pool) { return pool.getLargestFreeBlock(1); },
        [](const VoMemoryBucket& pool) { return pool.getAllocationSize(&pool); },
        [](const VoMemoryBucket& pool) { return static_cast<std::size_t>(pool.getBuffer() != nullptr); },
    };
    for (Query query : queries) {
        VoErrnoCatch caught;
        EXPECT_EQ(query(*b.pool), 0u);
        EXPECT_EQ(caught.m_errno, VO_EPERM);
    }
    EXPECT_EQ(b.pool->setSize(10), VO_EPERM);
    EXPECT_FALSE(b.pool->isThreadSafe());
    VoErrnoCatch caught;
    EXPECT_EQ(b.pool->handleError(VO_ENOMEM, __FILE__, __LINE__, "test", "%s %d", "no room", 5), VO_ENOMEM);
    EXPECT_EQ(caught.m_errno, VO_ENOMEM);
}

TEST(VoMemoryBucket, ReinitialiseReachesTheBucketsOnly) {
    SlotPool p(4, 64);
    HeapPool d(1 << 12);
    Buckets b({{&p.pool, 0, 64}}, &d.pool, false);
    b.pool->allocate(8, 8);
    void* fromDefault = b.pool->allocate(100, 8);
    EXPECT_EQ(b.pool->reinitialise(), VO_EOK);
    EXPECT_EQ(p.pool.getSizeUsed(), 0u);
    EXPECT_GT(d.pool.getSizeUsed(), 0u);
    EXPECT_EQ(d.pool.deallocate(fromDefault), VO_EOK);
    // The bounds of a bucket are inclusive at both ends.
    Buckets kb({{&d.pool, 0x10, 1024}}, nullptr, false);
    EXPECT_EQ(kb.pool->allocate(15, 8), nullptr);
    void* lowest = kb.pool->allocate(16, 8);
    void* highest = kb.pool->allocate(1024, 8);
    EXPECT_NE(lowest, nullptr);
    EXPECT_NE(highest, nullptr);
    EXPECT_EQ(kb.pool->allocate(1025, 8), nullptr);
    EXPECT_EQ(kb.pool->deallocate(lowest), VO_EOK);
    EXPECT_EQ(kb.pool->deallocate(highest), VO_EOK);
}

}  // namespace
}  // namespace vorn
