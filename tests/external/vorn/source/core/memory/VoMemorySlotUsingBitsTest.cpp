#include "core/memory/VoMemorySlotUsingBits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoVirtualAllocator.h"
#include "core/memory/VoVirtualMemoryManager.h"

namespace vorn {
namespace {

// Slots and table for a pool; the table has one guard word after it.
struct Slots {
    Slots(std::uint64_t count, std::uint64_t slotSize)
        : count(count), slotSize(slotSize), memory(count * slotSize / 8 + 1),
          bits(VoMemorySlotUsingBits::getTableBytes(count) / 4 + 1, 0xA5A5A5A5u) {}
    VoMemorySlotUsingBits::VoSlotInitialiser describe(std::uint32_t flags = 0) {
        return VoMemorySlotUsingBits::VoSlotInitialiser(flags, "slots", nullptr, count, slotSize, bits.data(),
                                                        (bits.size() - 1) * 4);
    }
    std::uint8_t* buffer() { return reinterpret_cast<std::uint8_t*>(memory.data()); }
    std::uint64_t size() const { return count * slotSize; }
    std::uint64_t count;
    std::uint64_t slotSize;
    std::vector<std::uint64_t> memory;
    std::vector<std::uint32_t> bits;
};

// Reference: bit by bit, lowest clear bit via std::countr_zero of the
// inverted word.
std::uint32_t referenceNextClear(const std::vector<std::uint32_t>& bits, std::uint32_t start, std::uint32_t count) {
    for (std::uint32_t i = start; i < count; ++i) {
        const std::uint32_t inverted = ~bits[i / 32] >> (i % 32);
        if (inverted & 1u) return i;
        const std::uint32_t skip = static_cast<std::uint32_t>(std::countr_zero(inverted));
        if (skip < 32) {
            const std::uint32_t found = i + skip;
            return found < count ? found : 0xFFFFFFFFu;
        }
        i = (i / 32) * 32 + 31;
    }
    return 0xFFFFFFFFu;
}

TEST(VoFindNextClearBit, AgreesWithCountrZeroOnRandomTables) {
    std::mt19937 random(2024);
    for (int round = 0; round < 400; ++round) {
        const std::uint32_t count = 1 + static_cast<std::uint32_t>(random() % 300);
        std::vector<std::uint32_t> bits((count + 33) / 32);
        const int density = static_cast<int>(random() % 4);  // sparse .. nearly full
        for (std::uint32_t i = 0; i < count; ++i)
            if (density == 3 ? random() % 50 != 0 : random() % 4 < static_cast<unsigned>(density + 1))
                bits[i / 32] |= 1u << (i % 32);
        bits[count / 32] &= ~(1u << (count % 32));
        bits[(count + 1) / 32] |= 1u << ((count + 1) % 32);
        for (std::uint32_t start = 0; start <= count + 2; ++start)
            ASSERT_EQ(voFindNextClearBit(bits.data(), start, count), referenceNextClear(bits, start, count))
                << "count " << count << " start " << start;
    }
}

TEST(VoMemorySlotUsingBits, TableLayoutAfterReset) {
    Slots forty(40, 16);
    VoMemorySlotUsingBits pool(forty.buffer(), forty.size(), forty.describe());
    EXPECT_EQ(forty.bits[0], 0u);
    EXPECT_EQ(forty.bits[1], 1u << 9) << "bit 40 clear, bit 41 set";
    EXPECT_EQ(forty.bits[2], 0xA5A5A5A5u);

    Slots thirtyTwo(32, 16);
    VoMemorySlotUsingBits exact(thirtyTwo.buffer(), thirtyTwo.size(), thirtyTwo.describe());
    ASSERT_EQ(thirtyTwo.bits.size() - 1, 2u);
    EXPECT_EQ(thirtyTwo.bits[0], 0u);
    EXPECT_EQ(thirtyTwo.bits[1], 2u);
    for (int i = 0; i < 32; ++i) ASSERT_NE(exact.allocate(16, 1), nullptr);
    EXPECT_EQ(thirtyTwo.bits[0], 0xFFFFFFFFu);
    EXPECT_EQ(exact.getFirstFree(), VoMemorySlotUsingBits::kNoFreeSlot);
}

TEST(VoMemorySlotUsingBits, SlotsInAddressOrderAndLowestFreeFirst) {
    Slots s(40, 16);
    VoMemorySlotUsingBits pool(s.buffer(), s.size(), s.describe());
    std::vector<std::uint8_t*> slots;
    for (int i = 0; i < 40; ++i) {
        slots.push_back(static_cast<std::uint8_t*>(pool.allocate(i % 2 ? 16 : 1, 64)));
        ASSERT_EQ(slots.back(), s.buffer() + i * 16);
    }
    EXPECT_EQ(pool.getFirstFree(), VoMemorySlotUsingBits::kNoFreeSlot);
    EXPECT_EQ(pool.getLargestFreeBlock(1), 0u);
    EXPECT_EQ(pool.allocate(1, 1), nullptr);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.failedCount, 1u);
    EXPECT_EQ(stats.peakUsed, 40u * 16);
    EXPECT_EQ(stats.averageSize, 16u);

    EXPECT_EQ(pool.deallocate(slots[7]), VO_EOK);
    EXPECT_EQ(pool.deallocate(slots[3], 16), VO_EOK);
    EXPECT_EQ(pool.allocate(8, 1), slots[3]);
    EXPECT_EQ(pool.allocate(8, 1), slots[7]);
    EXPECT_EQ(pool.getSizeUsed(), 40u * 16);
    EXPECT_EQ(pool.getSizeFree(), 0u);
}

TEST(VoMemorySlotUsingBits, RefusedRequestsAndAddresses) {
    Slots s(8, 16);
    VoMemorySlotUsingBits pool(s.buffer(), s.size(), s.describe());
    EXPECT_EQ(pool.allocate(17, 1), nullptr);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.failedCount, 0u) << "too large is not a failure";
    EXPECT_EQ(stats.averageSize, 0u);
    EXPECT_EQ(pool.getLargestFreeBlock(16), 0u);
    EXPECT_EQ(pool.getLargestFreeBlock(1), 16u);
    auto* slot = static_cast<std::uint8_t*>(pool.allocate(16, 1));
    EXPECT_EQ(pool.deallocate(nullptr), VO_EOK);
    EXPECT_EQ(pool.deallocate(slot + 8), VO_EINVAL);
    EXPECT_EQ(pool.deallocate(slot - 16), VO_EINVAL);
    EXPECT_EQ(pool.deallocate(slot + s.size()), VO_EINVAL);
    EXPECT_EQ(pool.reallocDown(slot, 4), VO_EPERM);
    {
        VoErrnoCatch caught;
        EXPECT_EQ(pool.getAllocationSize(slot), 0u);
        EXPECT_EQ(caught.m_errno, VO_EPERM);
    }
    EXPECT_TRUE(pool.isAddressInRange(slot + 15));
    EXPECT_FALSE(pool.isAddressInRange(s.buffer() + s.size()));
    EXPECT_FALSE(pool.isThreadSafe());
}

// Freed twice, a slot would go to two owners: the second free is refused
// and leaves the pool as it was.
TEST(VoMemorySlotUsingBits, FreeingASlotTwiceIsRefused) {
    Slots s(8, 16);
    VoMemorySlotUsingBits pool(s.buffer(), s.size(), s.describe(kPoolFlagPatternFree));
    void* a = pool.allocate(16, 1);
    void* b = pool.allocate(16, 1);
    std::memset(b, 0x42, 16);
    EXPECT_EQ(pool.deallocate(a), VO_EOK);
    VoErrnoCatch caught;
    EXPECT_EQ(pool.deallocate(a), VO_EINVAL);
    EXPECT_EQ(caught.m_errno, VO_EINVAL);
    EXPECT_EQ(pool.deallocate(s.buffer() + 5 * 16), VO_EINVAL) << "never handed out";
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.freeCount, 1u);
    EXPECT_EQ(stats.liveCount, 1u);
    EXPECT_EQ(pool.allocate(16, 1), a);
    EXPECT_NE(pool.allocate(16, 1), a);
    EXPECT_EQ(static_cast<std::uint8_t*>(b)[0], 0x42);
}

TEST(VoMemorySlotUsingBits, FillsAndReinitialise) {
    Slots s(4, 16);
    VoMemorySlotUsingBits pool(s.buffer(), s.size(),
                               s.describe(kPoolFlagZeroFill | kPoolFlagPatternFill | kPoolFlagPatternFree));
    std::memset(s.buffer(), 0x11, s.size());
    auto* a = static_cast<std::uint8_t*>(pool.allocate(6, 1));
    EXPECT_EQ(std::vector<std::uint8_t>(a, a + 7), (std::vector<std::uint8_t>{0xDC, 0xDC, 0xDC, 0xDC, 0xDC, 0xDC, 0x11}));
    EXPECT_EQ(pool.deallocate(a), VO_EOK);
    EXPECT_EQ(std::vector<std::uint8_t>(a, a + 16), std::vector<std::uint8_t>(16, 0xFE));
    for (int i = 0; i < 4; ++i) pool.allocate(1, 1);
    EXPECT_EQ(pool.reinitialise(), VO_EOK);
    EXPECT_EQ(pool.getFirstFree(), 0u);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    EXPECT_EQ(pool.allocate(1, 1), s.buffer());
}

// Model: the set of free slots; every allocation takes the lowest.
TEST(VoMemorySlotUsingBits, RandomTracesTakeTheLowestFreeSlot) {
    for (std::uint64_t count : {1u, 31u, 32u, 33u, 64u, 200u}) {
        std::mt19937 random(static_cast<unsigned>(77 + count));
        Slots s(count, 24);  // not a power of two
        VoMemorySlotUsingBits pool(s.buffer(), s.size(), s.describe());
        std::set<std::uint64_t> free;
        for (std::uint64_t i = 0; i < count; ++i) free.insert(i);
        std::vector<std::uint64_t> live;
        for (int step = 0; step < 5000; ++step) {
            if (random() % 2 && !free.empty()) {
                const std::uint64_t expected = *free.begin();
                free.erase(free.begin());
                ASSERT_EQ(pool.allocate(24, 1), s.buffer() + expected * 24) << "count " << count << " step " << step;
                live.push_back(expected);
            } else if (free.empty() && random() % 2) {
                ASSERT_EQ(pool.allocate(1, 1), nullptr);
            } else if (!live.empty()) {
                const std::size_t pick = random() % live.size();
                ASSERT_EQ(pool.deallocate(s.buffer() + live[pick] * 24), VO_EOK);
                free.insert(live[pick]);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
            }
            ASSERT_EQ(pool.getFirstFree(), free.empty() ? VoMemorySlotUsingBits::kNoFreeSlot : *free.begin());
            ASSERT_EQ(pool.getSizeUsed(), live.size() * 24);
        }
        EXPECT_EQ(s.bits.back(), 0xA5A5A5A5u);
    }
}

// The table and block given are the limits, whatever count is described.
TEST(VoMemorySlotUsingBits, SlotCountKeptInsideTableAndBlock) {
    Slots s(40, 16);
    VoMemorySlotUsingBits shortBlock(s.buffer(), 10 * 16, s.describe());
    EXPECT_EQ(shortBlock.getSlotCount(), 10u);
    std::vector<std::uint32_t> oneWord(2, 0xA5A5A5A5u);
    VoMemorySlotUsingBits shortTable(s.buffer(), s.size(),
                                     VoMemorySlotUsingBits::VoSlotInitialiser(0, "t", nullptr, 40, 16, oneWord.data(), 4));
    EXPECT_EQ(shortTable.getSlotCount(), 30u) << "one word: 30 slots and the two end markers";
    for (int i = 0; i < 30; ++i) ASSERT_NE(shortTable.allocate(1, 1), nullptr);
    EXPECT_EQ(shortTable.allocate(1, 1), nullptr);
    EXPECT_EQ(oneWord[0], 0xBFFFFFFFu);
    EXPECT_EQ(oneWord[1], 0xA5A5A5A5u);
    std::uint32_t untouched = 0x5A5A5A5Au;
    VoMemorySlotUsingBits noRoom(s.buffer(), s.size(),
                                 VoMemorySlotUsingBits::VoSlotInitialiser(0, "t", nullptr, 40, 16, &untouched, 3));
    EXPECT_EQ(noRoom.allocate(1, 1), nullptr);
    EXPECT_EQ(untouched, 0x5A5A5A5Au);
    VoMemorySlotUsingBits noTable(s.buffer(), s.size(),
                                  VoMemorySlotUsingBits::VoSlotInitialiser(0, "t", nullptr, 40, 16, nullptr, 0));
    EXPECT_EQ(noTable.allocate(1, 1), nullptr);
}

// Over reserved address space each slot is committed while handed out.
TEST(VoMemorySlotUsingBits, VirtualSlotsCommitAndDecommit) {
    VoVirtualMemoryManager manager(nullptr, 64 * 4096, 4096);
    ASSERT_TRUE(manager.isValid());
    std::vector<std::uint32_t> bits(VoMemorySlotUsingBits::getTableBytes(64) / 4);
    VirtualAllocator<VoMemorySlotUsingBits> pool(
        &manager, manager.getBase(), manager.getSize(),
        VoMemorySlotUsingBits::VoSlotInitialiser(0, "virtual", nullptr, 64, 4096, bits.data(), bits.size() * 4));
    EXPECT_EQ(pool.m_committer, &pool.getOwnCommitter());
    EXPECT_EQ(manager.getCommittedPages(), 0);
    auto* a = static_cast<std::uint8_t*>(pool.allocate(4096, 1));
    auto* b = static_cast<std::uint8_t*>(pool.allocate(4096, 1));
    std::memset(a, 1, 4096);
    std::memset(b, 2, 4096);
    EXPECT_EQ(manager.getCommittedPages(), 2);
    EXPECT_EQ(pool.deallocate(a), VO_EOK);
    EXPECT_EQ(manager.getCommittedPages(), 1);
    EXPECT_EQ(pool.deallocate(a), VO_EINVAL) << "a second free must not drop a page reference";
    EXPECT_EQ(manager.getCommittedPages(), 1);
    EXPECT_EQ(manager.getPageReferences(1), 1);
    EXPECT_EQ(pool.deallocate(b), VO_EOK);
    EXPECT_EQ(manager.getCommittedPages(), 0);
}

TEST(VoMemorySlotUsingBitsShared, LockedFormAndTheFreeWithASize) {
    Slots s(8, 16);
    VoMemorySlotUsingBits plain(s.buffer(), s.size(), s.describe());
    VoMemoryShared<VoMemorySlotUsingBits> shared(s.buffer(), s.size(), s.describe());
    EXPECT_FALSE(plain.isThreadSafe());
    EXPECT_TRUE(shared.isThreadSafe());
    void* a = shared.allocate(16, 1);
    EXPECT_EQ(shared.deallocate(a, 16), VO_EOK);
    EXPECT_EQ(shared.getSizeUsed(), 0u);
    // Destroyed through its second base.
    VoIVirtualPool* asVirtual = new VoMemoryShared<VoMemorySlotUsingBits>(s.buffer(), s.size(), s.describe());
    delete asVirtual;
}

TEST(VoMemorySlotUsingBitsShared, TwoThreadsTakeEverySlotOnce) {
    Slots s(1000, 16);
    VoMemoryShared<VoMemorySlotUsingBits> pool(s.buffer(), s.size(), s.describe());
    std::vector<void*> taken[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) taken[t].push_back(pool.allocate(16, 1));
        });
    for (auto& thread : threads) thread.join();
    std::set<void*> distinct(taken[0].begin(), taken[0].end());
    distinct.insert(taken[1].begin(), taken[1].end());
    EXPECT_EQ(distinct.size(), 1000u);
    EXPECT_EQ(distinct.count(nullptr), 0u);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.liveCount, 1000u);
    // And back, interleaved with new requests.
    threads.clear();
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (void* slot : taken[t]) {
                EXPECT_EQ(pool.deallocate(slot), VO_EOK);
                void* again = pool.allocate(16, 1);
                EXPECT_NE(again, nullptr);
                EXPECT_EQ(pool.deallocate(again, 16), VO_EOK);
            }
        });
    for (auto& thread : threads) thread.join();
    pool.getStats(stats);
    EXPECT_EQ(stats.liveCount, 0u);
    EXPECT_EQ(pool.getFirstFree(), 0u);
}

}  // namespace
}  // namespace vorn
