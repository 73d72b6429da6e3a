#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>

#include "core/memory/VoMemoryAccountingPool.h"
#include "core/memory/VoMemoryAllocOnly.h"
#include "core/memory/VoMemoryCyclic.h"
#include "core/memory/VoVirtualMemoryCommitter.h"
#include "core/memory/VoVirtualMemoryManager.h"

using namespace vorn;

namespace {

std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

struct Storage {
    explicit Storage(std::size_t n) : bytes(new unsigned char[n + 64]()), size(n) {}
    unsigned char* start() { return reinterpret_cast<unsigned char*>((addr(bytes.get()) + 63) & ~63ull); }
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size;
};

class LimitedManager : public VoVirtualMemoryManager {
public:
    LimitedManager(std::uint64_t size, std::uint64_t failFrom)
        : VoVirtualMemoryManager(nullptr, size, 4096), m_failFrom(failFrom) {}
    std::uint64_t m_failFrom;

protected:
    bool commitPage(void* address, std::uint64_t size) override {
        if (addr(address) - addr(getBase()) >= m_failFrom) return false;
        return VoVirtualMemoryManager::commitPage(address, size);
    }
};

}  // namespace

TEST(VoMemoryCyclic, FreeOrderAndEmptying) {
    Storage storage(1024);
    VoMemoryCyclic ring(storage.start(), 1024, VoAllocInitialiser(0, "ring", nullptr));
    void* one = ring.allocate(100, 4);
    void* two = ring.allocate(100, 4);
    void* three = ring.allocate(100, 4);
    ASSERT_TRUE(one && two && three);
    EXPECT_EQ(addr(one), addr(storage.start()) + 16);
    const std::size_t used = ring.getSizeUsed();
    EXPECT_EQ(used, 3u * 116u);
    EXPECT_EQ(ring.deallocate(two), VO_EOK);
    EXPECT_EQ(ring.getSizeUsed(), used) << "a middle block comes back with the older ones";
    EXPECT_EQ(ring.deallocate(one), VO_EOK);
    EXPECT_EQ(ring.getSizeUsed(), 116u) << "the tail moved past one and two to three";
    EXPECT_EQ(ring.deallocate(three), VO_EOK);
    EXPECT_EQ(ring.getSizeUsed(), 0u);
    VoAllocStats stats;
    ring.getStats(stats);
    EXPECT_EQ(stats.allocationCount, 3u) << "emptying keeps the statistics";
    EXPECT_EQ(stats.liveCount, 0u);
    EXPECT_EQ(stats.peakUsed, used);

    VoErrnoCatch caught;
    void* four = ring.allocate(10, 4);
    EXPECT_EQ(ring.deallocate(static_cast<char*>(four) + 4), VO_EINVAL);
    EXPECT_EQ(ring.deallocate(storage.start() - 1), VO_EFAULT);
    EXPECT_EQ(ring.deallocate(storage.start() + 1024), VO_EFAULT);
    EXPECT_EQ(caught.m_errno, VO_EOK) << "bad frees are returned, not recorded";
    EXPECT_EQ(ring.deallocate(nullptr), VO_EOK);
    EXPECT_EQ(ring.reallocDown(four, 1), VO_EPERM);
    EXPECT_EQ(ring.checkIntegrity(), VO_EPERM);
    EXPECT_EQ(ring.getAllocationSize(four), 0u);
}

TEST(VoMemoryCyclic, Wrapping) {
    Storage storage(1024);
    VoMemoryCyclic ring(storage.start(), 1024, VoAllocInitialiser(0, "ring", nullptr));
    void* a = ring.allocate(400, 4);
    void* b = ring.allocate(400, 4);
    ASSERT_TRUE(a && b);
    // Oldest block at the ring start: nothing to wrap into.
    EXPECT_EQ(ring.allocate(300, 4), nullptr);
    VoAllocStats stats;
    ring.getStats(stats);
    EXPECT_EQ(stats.allocationCount, 2u) << "a full ring counts nothing";
    EXPECT_EQ(ring.deallocate(a), VO_EOK);
    EXPECT_EQ(ring.getLargestFreeBlock(4), 416u - 16u) << "before the tail after wrapping";
    void* c = ring.allocate(300, 4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(addr(c), addr(storage.start()) + 16) << "wrapped to the ring start";
    EXPECT_EQ(ring.getSizeUsed(), 1024u - 416u + 316u);
    EXPECT_EQ(ring.allocate(200, 4), nullptr) << "does not fit before the tail";
    EXPECT_EQ(ring.deallocate(b), VO_EOK);
    EXPECT_EQ(ring.getSizeUsed(), 316u);
    EXPECT_EQ(ring.deallocate(c), VO_EOK);
    EXPECT_EQ(ring.getSizeUsed(), 0u);
}

// Random producer/consumer traces: mostly oldest-first, some out of order.
TEST(VoMemoryCyclic, RandomTrace) {
    for (bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "committed" : "plain");
        constexpr std::size_t kSize = 256 << 10;
        Storage storage(kSize);
        LimitedManager manager(kSize + 8, committed ? 160 << 10 : kSize + 8);
        VoVirtualMemoryCommitter committer(&manager);
        unsigned char* start = committed ? static_cast<unsigned char*>(manager.getBase()) + 2 : storage.start() + 2;
        const std::size_t size = kSize - 3;
        VoMemoryCyclic ring(start, size, VoAllocInitialiser(kPoolFlagPatternFill, "trace", nullptr));
        if (committed) ring.m_committer = &committer;
        std::mt19937 random(77);
        std::deque<std::pair<unsigned char*, std::size_t>> live;
        std::map<std::uintptr_t, std::size_t> ranges;
        std::uint32_t allocations = 0, frees = 0, failures = 0;
        std::uint64_t peak = 0;
        const std::size_t alignments[] = {1, 4, 8, 16, 64, 256};
        for (int op = 0; op < 100000; ++op) {
            unsigned choice = random() % 100;
            if (choice < 52 || live.empty()) {
                std::size_t n = random() % 100 < 90 ? random() % 512 : random() % 8192;
                std::size_t alignment = alignments[random() % 6];
                auto* p = static_cast<unsigned char*>(ring.allocate(n, alignment));
                if (!p) {
                    ++failures;
                    continue;
                }
                ++allocations;
                ASSERT_EQ(addr(p) % alignment, 0u);
                ASSERT_GE(p, start);
                ASSERT_LE(p + n, start + size);
                auto it = ranges.emplace(addr(p), n).first;
                ASSERT_TRUE(it == ranges.begin() || std::prev(it)->first + std::prev(it)->second + 16 <= addr(p))
                    << "overlap";
                ASSERT_TRUE(std::next(it) == ranges.end() || addr(p) + n + 16 <= std::next(it)->first) << "overlap";
                std::memset(p, static_cast<int>(n & 0xFF), n);
                live.emplace_back(p, n);
            } else {
                std::size_t index = random() % 100 < 85 ? 0 : random() % live.size();
                auto [p, n] = live[index];
                for (std::size_t i = 0; i < n; i += 61) ASSERT_EQ(p[i], n & 0xFF) << "block overwritten";
                live.erase(live.begin() + static_cast<long>(index));
                ranges.erase(addr(p));
                ASSERT_EQ(ring.deallocate(p), VO_EOK);
                ++frees;
            }
            peak = std::max<std::uint64_t>(peak, ring.getSizeUsed());
        }
        VoAllocStats stats;
        ring.getStats(stats);
        EXPECT_EQ(stats.allocationCount, allocations);
        EXPECT_EQ(stats.freeCount, frees);
        EXPECT_EQ(stats.liveCount, live.size());
        EXPECT_EQ(stats.peakUsed, peak);
        EXPECT_GT(failures, 0u);
        while (!live.empty()) {
            ASSERT_EQ(ring.deallocate(live.back().first), VO_EOK);
            live.pop_back();
        }
        EXPECT_EQ(ring.getSizeUsed(), 0u);
        if (committed) { EXPECT_EQ(manager.getReferenceTotal(), 1) << "only the empty-ring marker"; }
        EXPECT_EQ(ring.reinitialise(), VO_EOK);
    }
}

TEST(VoMemoryAllocOnly, BumpAndReset) {
    Storage storage(256);
    VoMemoryAllocOnly pool(storage.start(), 256, VoAllocInitialiser(0, "bump", nullptr));
    auto* a = static_cast<unsigned char*>(pool.allocate(10, 16));
    auto* b = static_cast<unsigned char*>(pool.allocate(10, 16));
    EXPECT_EQ(a, storage.start());
    EXPECT_EQ(b, storage.start() + 16);
    EXPECT_EQ(pool.getSizeUsed(), 26u);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.overhead, 6u);
    EXPECT_EQ(pool.deallocate(a), VO_EPERM);
    EXPECT_EQ(pool.deallocate(b, 10), VO_EPERM);
    EXPECT_EQ(pool.getLargestFreeBlock(64), 256u - 64u);
    EXPECT_EQ(pool.allocate(300, 1), nullptr);
    EXPECT_EQ(pool.allocate(256 - 26 + 1, 1), nullptr);
    EXPECT_NE(pool.allocate(256 - 26, 1), nullptr);
    EXPECT_EQ(pool.getSizeFree(), 0u);
    EXPECT_EQ(pool.reinitialise(), VO_EOK);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    EXPECT_EQ(pool.allocate(1, 1), storage.start());
}

TEST(VoMemoryAllocOnly, FailedCommitKeepsTheTop) {
    LimitedManager manager(64 << 10, 16 << 10);
    VoVirtualMemoryCommitter committer(&manager);
    VoMemoryAllocOnly pool(manager.getBase(), 64 << 10, VoAllocInitialiser(0, "bump", nullptr));
    pool.m_committer = &committer;
    ASSERT_NE(pool.allocate(10000, 8), nullptr);
    EXPECT_EQ(manager.getCommittedPages(), 3);
    EXPECT_EQ(pool.allocate(10000, 8), nullptr) << "its pages cannot be had";
    EXPECT_EQ(pool.getSizeUsed(), 10000u);
    EXPECT_EQ(manager.getCommittedPages(), 3);
    EXPECT_EQ(manager.getReferenceTotal(), 3) << "one reference per used page";
    ASSERT_NE(pool.allocate(2000, 8), nullptr);
    EXPECT_EQ(manager.getReferenceTotal(), 3);
    EXPECT_EQ(pool.reinitialise(), VO_EOK);
    EXPECT_EQ(manager.getReferenceTotal(), 0);
}

TEST(VoMemoryAccountingPool, NoMemoryOnlyCounts) {
    VoMemoryPhysicalAlloc physical(VoMemoryPhysicalAlloc::VoPhysicalAllocInitialiser(0, "phys", nullptr, 1000, false));
    VoMemoryVramAlloc vram(VoMemoryVramAlloc::VoVramAllocInitialiser(0, "vram", nullptr, 2000, true));
    int local = 0;
    for (VoIAllocPool* pool : {static_cast<VoIAllocPool*>(&physical), static_cast<VoIAllocPool*>(&vram)}) {
        EXPECT_EQ(pool->allocate(10, 16), nullptr);
        EXPECT_EQ(pool->getLargestFreeBlock(16), pool->getSizeFree());
        EXPECT_TRUE(pool->isAddressInRange(&local));
        EXPECT_TRUE(pool->isAddressInRange(nullptr));
        VoErrnoCatch caught;
        EXPECT_EQ(pool->reallocDown(&local, 1), VO_EOPNOTSUPP);
        EXPECT_EQ(caught.m_errno, VO_EOK);
        EXPECT_EQ(pool->deallocate(&local), VO_EOK);
        VoAllocStats stats;
        pool->getStats(stats);
        EXPECT_EQ(stats.freeCount, 1u);
        EXPECT_EQ(stats.liveCount, 0u);
        EXPECT_EQ(pool->checkIntegrity(), VO_EOK);
        EXPECT_EQ(pool->getBuffer(), nullptr);
    }
    EXPECT_EQ(physical.getSize(), 1000u);
    EXPECT_EQ(vram.getSizeFree(), 2000u);
}
