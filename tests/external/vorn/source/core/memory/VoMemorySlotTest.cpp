#include "core/memory/VoMemorySlot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "core/memory/VoVirtualMemoryCommitter.h"

namespace vorn {
namespace {

// Buffer and index array for a slot pool; the buffer starts `skew` bytes
// after a 64-byte boundary.
struct SlotStore {
    SlotStore(std::uint64_t count, std::uint64_t slotSize, std::size_t skew = 0)
        : raw(static_cast<std::uint8_t*>(std::aligned_alloc(64, (count * slotSize + skew + 63) / 64 * 64 + 64))),
          buffer(raw + skew), size(count * slotSize), indices(count) {}
    ~SlotStore() { std::free(raw); }
    SlotStore(const SlotStore&) = delete;
    SlotStore& operator=(const SlotStore&) = delete;

    std::uint8_t* raw;
    std::uint8_t* buffer;
    std::size_t size;
    std::vector<std::uint32_t> indices;
};

VoMemorySlot::VoSlotInitialiser describe(SlotStore& store, std::uint64_t count, std::uint64_t slotSize,
                                         std::uint32_t flags = 0) {
    return VoMemorySlot::VoSlotInitialiser(flags, "slots", nullptr, count, slotSize, store.indices.data());
}

std::uint64_t indexOf(const SlotStore& store, const void* address, std::uint64_t slotSize) {
    return static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(address) - store.buffer) / slotSize;
}

TEST(VoMemorySlot, HandsOutSlotsInOrderAndReusesTheLastFreed) {
    SlotStore store(8, 32);
    VoMemorySlot pool(store.buffer, store.size, describe(store, 8, 32));
    std::vector<void*> slots;
    for (int i = 0; i < 8; ++i) {
        slots.push_back(pool.allocate(32, 1));
        ASSERT_EQ(slots.back(), store.buffer + i * 32);
    }
    EXPECT_EQ(pool.allocate(1, 1), nullptr);
    EXPECT_EQ(pool.deallocate(slots[5]), VO_EOK);
    EXPECT_EQ(pool.deallocate(slots[2]), VO_EOK);
    EXPECT_EQ(pool.allocate(8, 1), slots[2]);
    EXPECT_EQ(pool.allocate(8, 1), slots[5]);
    EXPECT_EQ(pool.getSizeUsed(), 8u * 32u);
    EXPECT_EQ(pool.getSizeFree(), 0u);
}

TEST(VoMemorySlot, RefusesBadFreesWithoutRecording) {
    SlotStore store(4, 64);
    VoMemorySlot pool(store.buffer, store.size, describe(store, 4, 64));
    void* slot = pool.allocate(64, 1);
    ASSERT_NE(slot, nullptr);
    VoErrnoCatch catcher;
    EXPECT_EQ(pool.deallocate(nullptr), VO_EOK);
    EXPECT_EQ(pool.deallocate(static_cast<std::uint8_t*>(slot) + 8), VO_EINVAL);  // inside a slot
    EXPECT_EQ(pool.deallocate(store.buffer + 64), VO_EINVAL);                       // slot not in use
    EXPECT_EQ(pool.deallocate(store.buffer - 64), VO_EINVAL);                       // before the buffer
    EXPECT_EQ(pool.deallocate(store.buffer + 4 * 64), VO_EINVAL);                   // at the end
    EXPECT_EQ(pool.deallocate(slot, 12345), VO_EOK);
    EXPECT_EQ(pool.deallocate(slot), VO_EINVAL);  // twice
    EXPECT_EQ(catcher.m_errno, VO_EOK);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.freeCount, 1u);
    EXPECT_EQ(stats.liveCount, 0u);
}

TEST(VoMemorySlot, SizeAndAlignmentLimits) {
    SlotStore store(4, 48, 16);  // every slot starts on 16, not on 32
    VoMemorySlot pool(store.buffer, store.size, describe(store, 4, 48));
    EXPECT_EQ(pool.getSlotAlignment(), 16u);
    EXPECT_EQ(pool.allocate(49, 1), nullptr);
    EXPECT_EQ(pool.allocate(48, 32), nullptr);  // could not be honoured
    EXPECT_EQ(pool.allocate(48, 3), nullptr);   // not a power of two
    EXPECT_EQ(pool.getSlotsInUse(), 0u);
    void* slot = pool.allocate(48, 16);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot) % 16, 0u);
    EXPECT_NE(pool.allocate(0, 0), nullptr);
    EXPECT_EQ(pool.getLargestFreeBlock(1), 48u);
    EXPECT_EQ(pool.getLargestFreeBlock(16), 0u);
}

TEST(VoMemorySlot, RefusedOperations) {
    SlotStore store(2, 16);
    VoMemorySlot pool(store.buffer, store.size, describe(store, 2, 16));
    void* slot = pool.allocate(16, 1);
    struct Case {
        const char* what;
        VOerrno result;
    } cases[] = {
        {"reallocDown", pool.reallocDown(slot, 8)},
        {"setSize", pool.setSize(1000)},
        {"checkIntegrity", pool.checkIntegrity()},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, VO_EPERM) << c.what;
    VoErrnoCatch catcher;
    EXPECT_EQ(pool.getAllocationSize(slot), 0u);
    EXPECT_EQ(catcher.m_errno, VO_EPERM);
    EXPECT_FALSE(pool.isThreadSafe());
    EXPECT_TRUE(pool.isAddressInRange(store.buffer + 31));
    EXPECT_FALSE(pool.isAddressInRange(store.buffer + 32));
    EXPECT_EQ(pool.getSize(), 32u);
}

TEST(VoMemorySlot, SlotsThatDoNotFitTheBufferAreNotUsed) {
    SlotStore store(10, 32);
    VoMemorySlot pool(store.buffer, 3 * 32 + 5, describe(store, 10, 32));
    EXPECT_EQ(pool.getSlotCount(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NE(pool.allocate(32, 1), nullptr);
    EXPECT_EQ(pool.allocate(32, 1), nullptr);
}

TEST(VoMemorySlot, FillsAndReinitialise) {
    SlotStore store(4, 8);
    VoMemorySlot pool(store.buffer, store.size, describe(store, 4, 8, kPoolFlagZeroFill | kPoolFlagPatternFill));
    std::memset(store.buffer, 0x11, store.size);
    auto* slot = static_cast<std::uint8_t*>(pool.allocate(6, 1));
    const std::uint8_t expected[] = {0xEF, 0xBE, 0x80, 0x7F, 0xEF, 0xBE, 0x11, 0x11};
    EXPECT_EQ(std::memcmp(slot, expected, sizeof expected), 0);
    pool.allocate(8, 1);
    EXPECT_EQ(pool.reinitialise(), VO_EOK);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.allocationCount + stats.liveCount + stats.peakUsed, 0u);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    EXPECT_EQ(pool.allocate(8, 1), store.buffer);
}

// A manager whose commits fail on demand.
class FailingManager : public VoVirtualMemoryManager {
public:
    using VoVirtualMemoryManager::VoVirtualMemoryManager;
    bool fail = false;

protected:
    bool commitPage(void* address, std::uint64_t size) override {
        return fail ? false : VoVirtualMemoryManager::commitPage(address, size);
    }
};

TEST(VoMemorySlot, FailedCommitFailsTheAllocationAndChangesNothing) {
    FailingManager manager(nullptr, 8 * 4096, 4096);  // reserves the range
    SlotStore store(0, 4096);
    store.indices.resize(8);
    store.buffer = static_cast<std::uint8_t*>(manager.getBase());
    store.size = 8 * 4096;
    VoMemorySlot pool(store.buffer, store.size, describe(store, 8, 4096));
    VoVirtualMemoryCommitter committer(&manager);
    pool.m_committer = &committer;
    void* first = pool.allocate(100, 1);
    ASSERT_EQ(first, store.buffer);
    EXPECT_EQ(manager.getPageReferences(0), 1);

    manager.fail = true;
    EXPECT_EQ(pool.allocate(100, 1), nullptr);
    EXPECT_EQ(pool.getSlotsInUse(), 1u);
    EXPECT_EQ(store.indices[1], 1u);  // still free and next in line
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.allocationCount, 1u);
    EXPECT_EQ(stats.liveCount, 1u);
    EXPECT_EQ(manager.getReferenceTotal(), 1);

    manager.fail = false;
    EXPECT_EQ(pool.allocate(100, 1), store.buffer + 4096);
    EXPECT_EQ(pool.deallocate(first), VO_EOK);
    EXPECT_EQ(manager.getPageReferences(0), 0);
    EXPECT_EQ(pool.reinitialise(), VO_EOK);  // gives back the slot still in use
    EXPECT_EQ(manager.getReferenceTotal(), 0);
}

// The index array must hold exactly: bit 31 set on the live slots, and the
// free slots' indices, next one first, from the first free entry on.
void expectConsistent(const SlotStore& store, const VoMemorySlot& pool, const std::vector<std::uint32_t>& freeStack,
                      const std::map<std::uint64_t, std::uint8_t>& live) {
    const std::uint64_t count = pool.getSlotCount();
    ASSERT_EQ(pool.getSlotsInUse(), live.size());
    for (std::uint64_t i = 0; i < count; ++i)
        ASSERT_EQ((store.indices[i] & VoMemorySlot::kInUse) != 0, live.count(i) != 0) << "slot " << i;
    for (std::size_t k = 0; k < freeStack.size(); ++k)
        ASSERT_EQ(store.indices[live.size() + k] & VoMemorySlot::kIndexMask, freeStack[freeStack.size() - 1 - k]);
}

// Random traces against a model of the free stack: no two live slots
// overlap, every slot keeps the alignment asked for, the index array stays
// consistent and the statistics agree.
TEST(VoMemorySlot, RandomTracesAgreeWithAModel) {
    struct Shape {
        std::uint64_t count;
        std::uint64_t slotSize;
        std::size_t skew;
    } shapes[] = {{1, 16, 0}, {7, 24, 8}, {64, 48, 16}, {300, 64, 0}, {1000, 8, 4}};
    std::mt19937 random(12345);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(testing::Message() << "slots " << shape.count << " of " << shape.slotSize);
        SlotStore store(shape.count, shape.slotSize, shape.skew);
        VoMemorySlot pool(store.buffer, store.size, describe(store, shape.count, shape.slotSize));
        std::vector<std::uint32_t> freeStack;  // back = next to hand out
        for (std::uint64_t i = shape.count; i-- > 0;) freeStack.push_back(static_cast<std::uint32_t>(i));
        std::map<std::uint64_t, std::uint8_t> live;  // slot -> tag written over it
        std::uint32_t allocations = 0, frees = 0;
        std::uint64_t peak = 0;
        const std::size_t guaranteed = pool.getSlotAlignment();

        for (int step = 0; step < 4000; ++step) {
            const unsigned what = random() % 10;
            if (what < 5) {
                const std::size_t size = random() % (shape.slotSize + 2);
                const std::size_t alignment = std::size_t{1} << (random() % 7);
                void* address = pool.allocate(size, alignment);
                const bool expectSlot = size <= shape.slotSize && !freeStack.empty() && alignment <= guaranteed;
                ASSERT_EQ(address != nullptr, expectSlot) << "size " << size << " alignment " << alignment;
                if (!address) continue;
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(address) % alignment, 0u);
                const std::uint64_t index = indexOf(store, address, shape.slotSize);
                ASSERT_EQ(index, freeStack.back());
                freeStack.pop_back();
                const auto tag = static_cast<std::uint8_t>(random());
                std::memset(address, tag, shape.slotSize);
                live[index] = tag;
                ++allocations;
                peak = std::max<std::uint64_t>(peak, live.size());
            } else if (what < 9 && !live.empty()) {
                auto it = live.begin();
                std::advance(it, random() % live.size());
                std::uint8_t* address = store.buffer + it->first * shape.slotSize;
                for (std::uint64_t b = 0; b < shape.slotSize; ++b) ASSERT_EQ(address[b], it->second) << "overlap";
                ASSERT_EQ(pool.deallocate(address), VO_EOK);
                freeStack.push_back(static_cast<std::uint32_t>(it->first));
                live.erase(it);
                ++frees;
            } else {
                // A bad free: a free slot or an address inside a slot.
                const std::uint64_t index = random() % shape.count;
                std::uint8_t* address = store.buffer + index * shape.slotSize;
                if (live.count(index) && shape.slotSize > 1) address += 1 + random() % (shape.slotSize - 1);
                if (live.count(index) && address == store.buffer + index * shape.slotSize) continue;
                ASSERT_EQ(pool.deallocate(address), VO_EINVAL);
            }
            if (step % 97 == 0) expectConsistent(store, pool, freeStack, live);
        }
        expectConsistent(store, pool, freeStack, live);
        VoAllocStats stats;
        pool.getStats(stats);
        EXPECT_EQ(stats.allocationCount, allocations);
        EXPECT_EQ(stats.freeCount, frees);
        EXPECT_EQ(stats.liveCount, live.size());
        EXPECT_EQ(stats.peakUsed, peak);
        EXPECT_EQ(pool.getSizeUsed(), live.size() * shape.slotSize);
        EXPECT_EQ(pool.getSizeFree(), (shape.count - live.size()) * shape.slotSize);
    }
}

}  // namespace
}  // namespace vorn
