#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../kernel/VoCaptureLog.h"
#include "core/kernel/VoLog.h"
#include "core/memory/VoHeap.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoVirtualMemoryCommitter.h"
#include "core/memory/VoVirtualMemoryManager.h"

using namespace vorn;

namespace {

constexpr std::uint64_t kPage = 4096;

std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
std::uint64_t round32(std::uint64_t n) { return (std::max<std::uint64_t>(n, 1) + 31) & ~31ull; }

// Over a reserved range; pages at or beyond `failFrom` bytes cannot be committed.
class LimitedManager : public VoVirtualMemoryManager {
public:
    LimitedManager(std::uint64_t size, std::uint64_t failFrom)
        : VoVirtualMemoryManager(nullptr, size, kPage), m_failFrom(failFrom) {}

protected:
    bool commitPage(void* address, std::uint64_t size) override {
        if (addr(address) - addr(getBase()) >= m_failFrom) return false;
        return VoVirtualMemoryManager::commitPage(address, size);
    }

private:
    std::uint64_t m_failFrom;
};

struct Range {
    std::size_t size;
    std::size_t rounded;
    unsigned char tag;
};

struct TraceConfig {
    const char* name;
    std::uint32_t flags;
    std::uint64_t minFreeSize;
    bool committer;
    std::uint64_t failFrom;  // commit limit in bytes; 0 for none
};

// Drives a heap pool with a random trace against a model of the live ranges.
void runTrace(const TraceConfig& config, unsigned seed) {
    SCOPED_TRACE(config.name);
    constexpr std::uint64_t kSize = 8u << 20;
    std::unique_ptr<unsigned char[]> plain;
    std::unique_ptr<LimitedManager> manager;
    VoVirtualMemoryCommitter committer;
    void* buffer;
    if (config.committer) {
        manager = std::make_unique<LimitedManager>(kSize, config.failFrom ? config.failFrom : kSize);
        ASSERT_TRUE(manager->isValid());
        committer.m_manager = manager.get();
        buffer = manager->getBase();
    } else {
        plain.reset(new unsigned char[kSize]);
        buffer = plain.get() + 8;  // not 32-aligned: the heap rounds its start
    }
    const std::uint64_t size = config.committer ? kSize : kSize - 8;
    VoMemoryHeap pool(buffer, size, VoMemoryHeap::VoHeapInitialiser(config.flags, config.name, nullptr, config.minFreeSize));
    if (config.committer) pool.m_committer = &committer;
    const std::uint64_t marker = (config.flags & kPoolFlagBoundsCheck) ? 32 : 0;

    std::mt19937 random(seed);
    std::map<std::uintptr_t, Range> live;
    std::vector<std::uintptr_t> order;
    std::uint64_t peak = 0, allocations = 0, frees = 0, failures = 0;
    const std::size_t alignments[] = {1, 8, 16, 32, 64, 128, 256, 4096};

    auto checkRange = [&](std::uintptr_t p, const Range& r) {
        auto it = live.find(p);
        if (it != live.begin()) {
            auto before = std::prev(it);
            ASSERT_LE(before->first + before->second.rounded + marker, p - marker) << "overlap";
        }
        auto after = std::next(it);
        if (after != live.end()) { ASSERT_LE(p + r.rounded + marker, after->first - marker) << "overlap"; }
    };
    auto verifyContent = [&](std::uintptr_t p, const Range& r) {
        auto* bytes = reinterpret_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < r.size; i += 97) ASSERT_EQ(bytes[i], r.tag) << "block overwritten";
        if (r.size) { ASSERT_EQ(bytes[r.size - 1], r.tag); }
    };
    auto freeAt = [&](std::size_t index) {
        std::uintptr_t p = order[index];
        order[index] = order.back();
        order.pop_back();
        verifyContent(p, live[p]);
        ASSERT_EQ(pool.deallocate(reinterpret_cast<void*>(p)), VO_EOK);
        live.erase(p);
        ++frees;
    };

    for (int op = 0; op < 100000; ++op) {
        unsigned choice = random() % 100;
        if (choice < 55 || order.empty()) {
            unsigned kind = random() % 100;
            std::size_t request = kind < 70 ? random() % 256 : kind < 97 ? random() % 16384 : random() % (512 << 10);
            std::size_t alignment = alignments[random() % 8];
            void* p = pool.allocate(request, alignment);
            if (!p) {
                ++failures;
                continue;
            }
            ++allocations;
            std::uintptr_t a = addr(p);
            ASSERT_EQ(a % std::max<std::size_t>(alignment, 32), 0u);
            ASSERT_TRUE(pool.isAddressInRange(p));
            ASSERT_LE(a + request, addr(buffer) + size);
            Range r{request, round32(request), static_cast<unsigned char>(random())};
            ASSERT_TRUE(live.emplace(a, r).second) << "address handed out twice";
            order.push_back(a);
            checkRange(a, r);
            ASSERT_EQ(pool.getAllocationSize(p), r.rounded);
            std::memset(p, r.tag, request);
        } else if (choice < 95) {
            freeAt(random() % order.size());
        } else {
            std::uintptr_t p = order[random() % order.size()];
            Range& r = live[p];
            std::size_t smaller = r.size ? random() % r.size : 0;
            ASSERT_EQ(pool.reallocDown(reinterpret_cast<void*>(p), smaller), VO_EOK);
            std::size_t now = pool.getAllocationSize(reinterpret_cast<void*>(p));
            ASSERT_TRUE(now == r.rounded || now == round32(smaller));
            r.size = smaller;
            r.rounded = now;
        }
        peak = std::max<std::uint64_t>(peak, pool.getSizeUsed());
        if (op % 5000 == 0) {
            ASSERT_EQ(pool.checkIntegrity(), VO_EOK) << "op " << op;
            if (manager) { ASSERT_GT(manager->getCommittedPages(), live.empty() ? -1 : 0); }
        }
    }
    ASSERT_EQ(pool.checkIntegrity(), VO_EOK);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.allocationCount, allocations);
    EXPECT_EQ(stats.freeCount, frees);
    EXPECT_EQ(stats.liveCount, live.size());
    EXPECT_EQ(stats.failedCount, failures);
    EXPECT_EQ(stats.peakUsed, peak);
    EXPECT_EQ(stats.averageSize, live.empty() ? 0 : pool.getSizeUsed() / live.size());
    if (config.failFrom) { EXPECT_GT(failures, 0u) << "the commit limit was never reached"; }

    // Everything but one block freed: the heap is one used block between
    // at most two free blocks, so all the rest merged back.
    while (order.size() > 1) freeAt(order.size() - 1);
    ASSERT_EQ(pool.checkIntegrity(), VO_EOK);
    std::uintptr_t last = order[0];
    const std::uint64_t lastBlock = pool.getSizeUsed();
    EXPECT_LE(lastBlock, live[last].rounded + 2 * marker + 32 + config.minFreeSize + 4096);
    freeAt(0);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    if (manager) {
        EXPECT_EQ(manager->getReferenceTotal(), 0) << "every page reference given back";
        EXPECT_EQ(manager->getCommittedPages(), 0);
    }
    // The largest free block after a fresh start can really be had.
    ASSERT_EQ(pool.reinitialise(), VO_EOK);
    if (!config.failFrom) { EXPECT_NE(pool.allocate(pool.getLargestFreeBlock(32), 32), nullptr); }
}

}  // namespace

TEST(VoMemoryHeap, RandomTraces) {
    const TraceConfig configs[] = {
        {"plain", 0, 0, false, 0},
        {"checked", kPoolFlagBoundsCheck | kPoolFlagVerifyFree, 64, false, 0},
        // Absorbs gaps up to 1 KiB as asked, except those the 8-bit gap field cannot hold.
        {"filled big minimum", kPoolFlagZeroFill | kPoolFlagPatternFill | kPoolFlagPatternFree, 1024, false, 0},
        {"committed", kPoolFlagBoundsCheck, 96, true, 0},
        {"commit fails", 0, 128, true, 3u << 20},
    };
    unsigned seed = 1234;
    for (const TraceConfig& config : configs) runTrace(config, seed++);
}

namespace {

// The buffer starts on a page: tests place blocks at offsets aligned up to 4 KiB.
struct HeapFixture : ::testing::Test {
    static constexpr std::size_t kSize = 1 << 20;
    HeapFixture() : storage(new unsigned char[kSize + kPage]) {}
    void* buffer() { return reinterpret_cast<void*>((addr(storage.get()) + kPage - 1) & ~(kPage - 1)); }
    std::unique_ptr<unsigned char[]> storage;
};

}  // namespace

TEST_F(HeapFixture, BlockLayout) {
    VoHeap plain(buffer(), kSize, 0, 0);
    ASSERT_EQ(plain.initialise(nullptr), VO_EOK);
    EXPECT_EQ(plain.initialise(nullptr), VO_EPERM);
    void* p = plain.allocateAligned(1, 1);
    EXPECT_EQ(plain.getUsed(), 64u) << "header and 32 payload bytes";
    EXPECT_EQ(plain.getAllocationSize(p), 32u);
    EXPECT_EQ(plain.deallocate(p), VO_EOK);
    EXPECT_EQ(plain.getUsed(), 0u);
    EXPECT_EQ(plain.getLargestFreeBlock(32), kSize - 64);
    EXPECT_EQ(plain.allocateAligned(0xFFFFFE1, 32), nullptr);
    EXPECT_EQ(plain.checkIntegrity(), VO_EOK);

    VoHeap checked(buffer(), kSize, kPoolFlagBoundsCheck | kPoolFlagVerifyFree, 0);
    ASSERT_EQ(checked.initialise(nullptr), VO_EOK);
    auto* q = static_cast<char*>(checked.allocateAligned(1, 1));
    EXPECT_EQ(checked.getUsed(), 128u) << "header, start marker, payload, end marker";
    EXPECT_EQ(std::string(q - 32, 31), "[BLOCKSTART] Bound checked mem.");
    EXPECT_EQ(std::string(q + 32, 31), "[BLOCKEND] Bound checked mem.  ");
    EXPECT_EQ(checked.checkIntegrity(), VO_EOK) << "one used and one free block";
    q[32 + 5] ^= 1;
    VoErrnoCatch caught;
    EXPECT_EQ(checked.checkIntegrity(), VO_EAUTH);
    EXPECT_EQ(caught.m_errno, VO_EOK) << "a damaged marker is not recorded";
    q[32 + 5] ^= 1;
    EXPECT_EQ(checked.deallocate(q), VO_EOK);
    EXPECT_EQ(checked.deallocate(q), VO_EINVAL) << "second free of the same payload";
    EXPECT_EQ(checked.deallocate(static_cast<unsigned char*>(buffer()) + kSize), VO_EINVAL);
    EXPECT_EQ(checked.deallocate(static_cast<unsigned char*>(buffer()) + kSize - 32), VO_EINVAL);
}

TEST_F(HeapFixture, ShrinkInPlace) {
    VoHeap heap(buffer(), kSize, kPoolFlagBoundsCheck, 128);
    ASSERT_EQ(heap.initialise(nullptr), VO_EOK);
    void* p = heap.allocateAligned(1000, 32);
    void* guard = heap.allocateAligned(10, 32);
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(heap.reallocDown(p, 1025), VO_EFBIG);
    const std::uint64_t used = heap.getUsed();
    EXPECT_EQ(heap.reallocDown(p, 1000 - 96), VO_EOK);
    EXPECT_EQ(heap.getUsed(), used) << "frees less than the minimum free size";
    EXPECT_EQ(heap.getAllocationSize(p), 1024u);
    EXPECT_EQ(heap.reallocDown(p, 100), VO_EOK);
    EXPECT_EQ(heap.getAllocationSize(p), 128u);
    EXPECT_EQ(heap.getUsed(), used - (1024 - 128));
    EXPECT_EQ(heap.checkIntegrity(), VO_EOK) << "end marker rewritten after the new payload";
    // The released tail is free space that a new block can take.
    void* r = heap.allocateAligned(500, 32);
    EXPECT_LT(addr(r), addr(guard));
    EXPECT_EQ(heap.deallocate(p), VO_EOK);
    EXPECT_EQ(heap.deallocate(r), VO_EOK);
    EXPECT_EQ(heap.deallocate(guard), VO_EOK);
    EXPECT_EQ(heap.getUsed(), 0u);
    EXPECT_EQ(heap.checkIntegrity(), VO_EOK);
}

TEST_F(HeapFixture, AlignedGaps) {
    struct Case {
        std::uint64_t minFree;
        bool gapAbsorbed;
    };
    // A gap of 4000 bytes: absorbing it below a minimum of 8 KiB would
    // overflow the gap field, so it is split off all the same.
    for (Case c : {Case{0, false}, Case{64, false}, Case{8192, false}}) {
        VoHeap heap(buffer(), kSize, 0, c.minFree);
        ASSERT_EQ(heap.initialise(nullptr), VO_EOK);
        void* first = heap.allocateAligned(1, 32);
        void* p = heap.allocateAligned(100, 4096);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(addr(p) % 4096, 0u);
        EXPECT_EQ(heap.getAllocationSize(p), 128u);
        EXPECT_EQ(heap.getUsed(), 64u + 160u);
        EXPECT_EQ(heap.checkIntegrity(), VO_EOK);
        // The gap is free space again.
        void* small = heap.allocateAligned(32, 32);
        EXPECT_LT(addr(small), addr(p));
        EXPECT_EQ(heap.deallocate(p), VO_EOK);
        EXPECT_EQ(heap.deallocate(first), VO_EOK);
        EXPECT_EQ(heap.deallocate(small), VO_EOK);
        EXPECT_EQ(heap.getUsed(), 0u);
        EXPECT_EQ(heap.checkIntegrity(), VO_EOK);
    }
    // A small gap below the minimum is absorbed and found through its redirect record.
    VoHeap heap(buffer(), kSize, kPoolFlagVerifyFree, 256);
    ASSERT_EQ(heap.initialise(nullptr), VO_EOK);
    void* first = heap.allocateAligned(1, 32);  // next block starts at offset 64
    void* p = heap.allocateAligned(100, 256);   // payload at 256: gap 160 absorbed
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(addr(p) - addr(buffer()), 256u);
    EXPECT_EQ(heap.getAllocationSize(p), 128u);
    EXPECT_EQ(heap.getOverhead(), (64u - 32u) + (32u + 160u));
    EXPECT_EQ(heap.checkIntegrity(), VO_EOK);
    EXPECT_EQ(heap.deallocate(p), VO_EOK);
    EXPECT_EQ(heap.deallocate(first), VO_EOK);
    EXPECT_EQ(heap.getUsed(), 0u);
    EXPECT_EQ(heap.getOverhead(), 0u);
}

TEST_F(HeapFixture, FailedCommitLeavesTheHeapAsItWas) {
    // Pages from 64 KiB on cannot be committed.
    LimitedManager manager(kSize, 64 << 10);
    VoVirtualMemoryCommitter committer(&manager);
    VoMemoryHeap pool(manager.getBase(), kSize, VoMemoryHeap::VoHeapInitialiser(0, "limited", nullptr, 0));
    pool.m_committer = &committer;
    void* a = pool.allocate(40 << 10, 32);
    ASSERT_NE(a, nullptr);
    const std::size_t used = pool.getSizeUsed();
    const std::int32_t references = manager.getReferenceTotal();
    EXPECT_EQ(pool.allocate(40 << 10, 32), nullptr);
    EXPECT_EQ(pool.getSizeUsed(), used);
    EXPECT_EQ(manager.getReferenceTotal(), references) << "nothing left committed by the failed call";
    EXPECT_EQ(pool.checkIntegrity(), VO_EOK);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.failedCount, 1u);
    EXPECT_EQ(stats.liveCount, 1u);
    void* b = pool.allocate(10 << 10, 32);
    EXPECT_NE(b, nullptr) << "what fits in committable pages still works";
    EXPECT_EQ(pool.deallocate(a), VO_EOK);
    EXPECT_EQ(pool.deallocate(b), VO_EOK);
    EXPECT_EQ(manager.getReferenceTotal(), 0);
    EXPECT_EQ(manager.getCommittedPages(), 0);
}

TEST_F(HeapFixture, PoolCallbackAndLifecycle) {
    static std::vector<std::string> messages;
    messages.clear();
    VoMemoryHeap::s_memoryErrorCallback = [](const char* text) { messages.emplace_back(text); };
    VoMemoryHeap pool(buffer(), kSize, VoMemoryHeap::VoHeapInitialiser(kPoolFlagAssertOnFail, "cb", nullptr, 0));
    EXPECT_EQ(pool.allocate(kSize + 1, 16), nullptr);
    VoMemoryHeap::s_memoryErrorCallback = nullptr;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "out of memory.");
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.failedCount, 1u);

    EXPECT_EQ(pool.deallocate(nullptr), VO_EOK);
    EXPECT_EQ(pool.reallocDown(nullptr, 5), VO_EOK);
    void* p = pool.allocate(100, 16);
    EXPECT_EQ(pool.deallocate(static_cast<char*>(p) + 32), VO_EINVAL);
    pool.getStats(stats);
    EXPECT_EQ(stats.liveCount, 1u) << "a refused free changes no count";
    EXPECT_FALSE(pool.isAddressInRange(static_cast<char*>(buffer()) + kSize));
    EXPECT_TRUE(pool.isAddressInRange(buffer()));
    EXPECT_EQ(pool.getSizeFree() + pool.getSizeUsed(), kSize);
    EXPECT_EQ(pool.reinitialise(), VO_EOK);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    EXPECT_EQ(pool.getLargestFreeBlock(32), kSize - 64);
}

using vorn::test::CaptureLog;

TEST_F(HeapFixture, StatisticsDumpOnNoMemory) {
    CaptureLog log;
    VoILog* previous = voGetGlobalTraceLog();
    voSetGlobalTraceLog(&log);
    VoMemoryHeap pool(buffer(), kSize, VoMemoryHeap::VoHeapInitialiser(kPoolFlagDumpOnNoMem, "dump", nullptr, 0));
    void* p = pool.allocate(3000, 32);
    ASSERT_NE(p, nullptr);
    VoErrnoCatch caught;
    EXPECT_EQ(pool.handleError(VO_EINVAL, __FILE__, __LINE__, "test", "bad"), VO_EINVAL);
    EXPECT_EQ(log.text, "") << "only VO_ENOMEM dumps";
    EXPECT_EQ(pool.handleError(VO_ENOMEM, __FILE__, __LINE__, "test", "no room for %d bytes", 5), VO_ENOMEM);
    voSetGlobalTraceLog(previous);
    EXPECT_EQ(caught.m_errno, VO_ENOMEM);
    // 3000 bytes: a block of 3008 + 32; the rest of the 1 MiB (0x100000 bytes:
    // shown in mb) is one free block, counted less its header.
    EXPECT_EQ(log.text,
              "\n\n--- Ozu VoHeap Statistics ----------------------------------\n"
              "Heap Name:\t\t\t\t'VoMemoryHeap'\n"
              "Capacity:\t\t\t\t1.0mb\n"
              "Usage:\t\t\t\t\t0.29% (3.0kb allocated)\n"
              "Wasted:\t\t\t\t\t32bytes (1.05% of usage)\n"
              "Block Count:\t\t\t1 used blocks, 1 free blocks\n"
              "Largest free block:\t\t1021.0kb\n"
              "Smallest free block:\t1021.0kb\n"
              "Average free size:\t\t1021.0kb\n"
              "Largest used block:\t\t3.0kb\n"
              "Smallest used block:\t3.0kb\n"
              "Average used size:\t\t3.0kb\n"
              "-------------------------------------------------------------------\n\n");
}

// The raw heap stays initialised when empty: the tree is checked after
// every step, and at the end everything has merged back into one block.
TEST_F(HeapFixture, EveryStepKeepsTheTree) {
    VoHeap heap(buffer(), kSize, 0, 0);
    ASSERT_EQ(heap.initialise(nullptr), VO_EOK);
    std::mt19937 random(5);
    std::vector<void*> live;
    for (int op = 0; op < 30000; ++op) {
        if (random() % 100 < 55 || live.empty()) {
            void* p = heap.allocateAligned(random() % 300, std::size_t{1} << (random() % 9));
            if (p) live.push_back(p);
        } else if (random() % 10 < 9) {
            std::size_t i = random() % live.size();
            ASSERT_EQ(heap.deallocate(live[i]), VO_EOK);
            live[i] = live.back();
            live.pop_back();
        } else {
            void* p = live[random() % live.size()];
            ASSERT_EQ(heap.reallocDown(p, random() % heap.getAllocationSize(p)), VO_EOK);
        }
        ASSERT_EQ(heap.checkIntegrity(), VO_EOK) << "op " << op;
    }
    for (void* p : live) ASSERT_EQ(heap.deallocate(p), VO_EOK);
    EXPECT_EQ(heap.getUsed(), 0u);
    EXPECT_EQ(heap.getLargestFreeBlock(32), kSize - 64) << "one free block again";
    EXPECT_EQ(heap.checkIntegrity(), VO_EOK);
}

// A free block of 128 bytes at offset 64 holds a 64-byte request aligned to
// 128 exactly (header at 96, payload at 128): it is the lowest block that
// fits and must be chosen, although its own alignment is only 32.
TEST_F(HeapFixture, LowestFitIsFoundForOverAlignedRequests) {
    auto* base = reinterpret_cast<unsigned char*>((addr(storage.get()) + 127) & ~127ull);
    VoHeap heap(base, kSize - 128, 0, 0);
    ASSERT_EQ(heap.initialise(nullptr), VO_EOK);
    void* a = heap.allocateAligned(1, 32);    // block 0..64
    void* b = heap.allocateAligned(96, 32);   // block 64..192
    void* c = heap.allocateAligned(1, 32);    // block 192..256
    ASSERT_EQ(addr(c), addr(base) + 224);
    ASSERT_EQ(heap.deallocate(b), VO_EOK);
    void* p = heap.allocateAligned(64, 128);
    EXPECT_EQ(addr(p), addr(base) + 128);
    EXPECT_EQ(heap.checkIntegrity(), VO_EOK);
    for (void* q : {a, c, p}) EXPECT_EQ(heap.deallocate(q), VO_EOK);
    EXPECT_EQ(heap.getUsed(), 0u);
}

// Used blocks keep their size in 28 bits: a block of 256 MiB is refused, and
// a tail that would push a block to that size becomes a free block even
// below the minimum free size.
TEST(VoHeapLimits, UsedBlocksStayBelow256MiB) {
    constexpr std::uint64_t kLargest = 0xFFFFFE0;  // header + request of 0xFFFFFC0
    VoVirtualMemoryManager reserved(nullptr, kLargest + 4096, 4096);  // address space only
    ASSERT_TRUE(reserved.isValid());
    VoHeap heap(reserved.getBase(), kLargest + 4096, 0, 1 << 20);
    ASSERT_EQ(heap.initialise(nullptr), VO_EOK);
    EXPECT_EQ(heap.allocateAligned(VoHeap::kMaxRequest, 32), nullptr) << "header and request reach 256 MiB";
    EXPECT_EQ(heap.allocateAligned(VoHeap::kMaxRequest + 1, 32), nullptr);
    EXPECT_EQ(heap.getUsed(), 0u);
    void* p = heap.allocateAligned(kLargest - 32, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap.getUsed(), kLargest) << "the 4 KiB tail stays free";
    EXPECT_EQ(heap.getAllocationSize(p), kLargest - 32);
    EXPECT_EQ(heap.checkIntegrity(), VO_EOK);
    void* q = heap.allocateAligned(1000, 32);
    EXPECT_NE(q, nullptr);
    EXPECT_EQ(heap.deallocate(p), VO_EOK);
    EXPECT_EQ(heap.deallocate(q), VO_EOK);
    EXPECT_EQ(heap.getUsed(), 0u);
}

// Without kPoolFlagVerifyFree a freed header keeps a plausible size; its
// list neighbours no longer point back at it, so a second free is refused
// however the block was merged, and nothing changes. With a committer the
// freed header's page may be gone: the check must not touch it.
TEST(VoHeapDoubleFree, ASecondFreeIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        bool committed;
        int firstFreed;  // freed before `middle`: -1 none, 0 the lower block, 2 the upper one
    };
    const Case cases[] = {
        {"merged into the lower block", false, 0},
        {"merged with the upper block", false, 2},
        {"a free block of its own", false, -1},
        {"merged into the lower block, pages given back", true, 0},
    };
    constexpr std::uint64_t kSize = 64 * kPage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoVirtualMemoryManager manager(nullptr, kSize, kPage);
        ASSERT_TRUE(manager.isValid());
        VoVirtualMemoryCommitter committer(&manager);
        std::unique_ptr<unsigned char[]> plain(new unsigned char[kSize + kPage]);
        void* base = c.committed ? manager.getBase()
                                 : reinterpret_cast<void*>((addr(plain.get()) + kPage - 1) & ~(kPage - 1));
        VoHeap heap(base, kSize, 0, 0);
        ASSERT_EQ(heap.initialise(c.committed ? &committer : nullptr), VO_EOK);
        // Blocks of two pages and more, so that a freed header can sit alone on its page.
        void* blocks[4];
        for (void*& p : blocks) {
            p = heap.allocateAligned(3 * kPage, 32);
            ASSERT_NE(p, nullptr);
        }
        void* middle = blocks[1];
        if (c.firstFreed >= 0) { ASSERT_EQ(heap.deallocate(blocks[c.firstFreed]), VO_EOK); }
        ASSERT_EQ(heap.deallocate(middle), VO_EOK);
        const std::uint64_t used = heap.getUsed();
        const std::uint64_t overhead = heap.getOverhead();
        const std::uint64_t largest = heap.getLargestFreeBlock(32);
        EXPECT_EQ(heap.deallocate(middle), VO_EINVAL);
        EXPECT_EQ(heap.getAllocationSize(middle), 0u);
        EXPECT_EQ(heap.reallocDown(middle, 32), VO_EINVAL);
        EXPECT_EQ(heap.getUsed(), used);
        EXPECT_EQ(heap.getOverhead(), overhead);
        EXPECT_EQ(heap.getLargestFreeBlock(32), largest);
        EXPECT_EQ(heap.checkIntegrity(), VO_EOK);
        // The freed room is handed out once: two new blocks do not overlap.
        auto* x = static_cast<unsigned char*>(heap.allocateAligned(3 * kPage, 32));
        auto* y = static_cast<unsigned char*>(heap.allocateAligned(3 * kPage, 32));
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        EXPECT_TRUE(x + 3 * kPage <= y || y + 3 * kPage <= x);
        for (void* p : {static_cast<void*>(x), static_cast<void*>(y)}) EXPECT_EQ(heap.deallocate(p), VO_EOK);
        for (int i : {0, 2, 3}) {
            if (i != c.firstFreed) { EXPECT_EQ(heap.deallocate(blocks[i]), VO_EOK); }
        }
        EXPECT_EQ(heap.getUsed(), 0u);
        EXPECT_EQ(heap.checkIntegrity(), VO_EOK);
        heap.releaseAll();
        if (c.committed) { EXPECT_EQ(manager.getReferenceTotal(), 0); }
    }
}

// Alignment classes stop at 1 MiB: a block whose payload already lies on a
// larger boundary must still be found when it holds the request exactly.
TEST(VoHeapLimits, AlignmentsAbove1MiBFindAnExactBlock) {
    constexpr std::uint64_t kReserve = 16u << 20;
    VoVirtualMemoryManager manager(nullptr, kReserve, kPage);
    ASSERT_TRUE(manager.isValid());
    VoVirtualMemoryCommitter committer(&manager);
    struct Case {
        std::uint64_t alignment;
        std::uint64_t spare;  // bytes beyond header and request
        bool fits;
    };
    const Case cases[] = {
        {1u << 20, 0, true}, {2u << 20, 0, true}, {4u << 20, 0, true}, {2u << 20, 32, true}, {2u << 20, -32ull, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        SCOPED_TRACE(c.spare);
        const std::uintptr_t boundary = (addr(manager.getBase()) + c.alignment) & ~(c.alignment - 1);
        auto* start = reinterpret_cast<unsigned char*>(boundary - 32);
        VoHeap heap(start, 32 + kPage + c.spare, 0, 0);
        ASSERT_EQ(heap.initialise(&committer), VO_EOK);
        void* p = heap.allocateAligned(kPage, c.alignment);
        if (!c.fits) {
            EXPECT_EQ(p, nullptr);
        } else {
            EXPECT_EQ(addr(p), boundary);
            EXPECT_EQ(heap.checkIntegrity(), VO_EOK);
            EXPECT_EQ(heap.deallocate(p), VO_EOK);
        }
        heap.releaseAll();
    }
    EXPECT_EQ(manager.getReferenceTotal(), 0);
}
