#include "core/memory/VoMemoryBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySystem.h"
#include "core/memory/VoVirtualMemoryManager.h"

namespace vorn {
namespace {

VoIAllocPool& system() { return *VoMemorySystem::getSingleton(); }

// A root pool that remembers the sizes asked of it.
struct RecordingPool : VoMemorySystem {
    RecordingPool() : VoMemorySystem(VoAllocInitialiser(0, "recording", nullptr)) {}
    void* allocate(std::size_t size, std::size_t alignment) override {
        requests.push_back(size);
        return VoMemorySystem::allocate(size, alignment);
    }
    std::vector<std::size_t> requests;
};

VoMemoryBlock::VoBlockInitialiser describe(std::int32_t blockSize, std::uint32_t flags = 0) {
    return VoMemoryBlock::VoBlockInitialiser(flags, "blocks", nullptr, &system(), blockSize);
}

TEST(VoMemoryBlock, WholeBlocksFromOneRange) {
    std::vector<std::uint8_t> range(1 << 20);
    RecordingPool storage;
    {
        VoMemoryBlock pool(range.data(), range.size(),
                           VoMemoryBlock::VoBlockInitialiser(0, "blocks", nullptr, &storage, 4096));
        EXPECT_EQ(pool.getBlockCount(), 256);
        EXPECT_EQ(storage.requests, std::vector<std::size_t>{64}) << "tracker storage, 2 bits a block";
        auto* one = static_cast<std::uint8_t*>(pool.allocate(1, 1));
        EXPECT_EQ(one, range.data());
        EXPECT_EQ(pool.getSizeUsed(), 4096u);
        auto* two = static_cast<std::uint8_t*>(pool.allocate(4097, 64));
        EXPECT_EQ(two, range.data() + 4096);
        EXPECT_EQ(pool.getSizeUsed(), 3u * 4096);
        EXPECT_EQ(pool.getAllocationSize(two), 8192u);
        EXPECT_EQ(pool.getSizeFree(), range.size() - 3 * 4096);
        EXPECT_EQ(pool.getLargestFreeBlock(16), pool.getSizeFree());
        EXPECT_EQ(pool.getBuffer(), nullptr);
        EXPECT_TRUE(pool.isAddressInRange(&pool));
        EXPECT_EQ(pool.reallocDown(two, 1), VO_EOPNOTSUPP);

        EXPECT_EQ(pool.deallocate(nullptr), VO_EOK);
        EXPECT_EQ(pool.deallocate(range.data() + range.size()), VO_EDOOFUS);
        EXPECT_EQ(pool.deallocate(range.data() - 1), VO_EDOOFUS);
        EXPECT_EQ(pool.deallocate(two), VO_EOK);
        EXPECT_EQ(pool.getSizeUsed(), 4096u);
        VoAllocStats stats;
        pool.getStats(stats);
        EXPECT_EQ(stats.allocationCount, 2u);
        EXPECT_EQ(stats.freeCount, 1u);
        EXPECT_EQ(stats.liveCount, 1u);
        EXPECT_EQ(stats.peakUsed, 3u * 4096);
        EXPECT_EQ(pool.allocate(range.size(), 1), nullptr) << "more blocks than are free";
    }
    EXPECT_EQ(storage.getSizeUsed(), 0u) << "storage given back";
}

TEST(VoMemoryBlock, FreeingTwiceOrInsideAnAllocationChangesNothing) {
    std::vector<std::uint8_t> range(64 * 16);
    VoMemoryBlock pool(range.data(), range.size(), describe(64));
    void* a = pool.allocate(100, 1);
    ASSERT_NE(a, nullptr);
    VoErrnoCatch caught;
    EXPECT_EQ(pool.deallocate(static_cast<std::uint8_t*>(a) + 64), VO_EINVAL);
    EXPECT_EQ(pool.deallocate(a), VO_EOK);
    EXPECT_EQ(pool.deallocate(a), VO_EINVAL);
    EXPECT_EQ(caught.m_errno, VO_EINVAL);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.freeCount, 1u);
    EXPECT_EQ(stats.liveCount, 0u);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

TEST(VoMemoryBlock, FillsUseSingleBytes) {
    std::vector<std::uint8_t> range(64 * 4, 0x11);
    VoMemoryBlock pool(range.data(), range.size(),
                       describe(64, kPoolFlagZeroFill | kPoolFlagPatternFill | kPoolFlagPatternFree));
    auto* a = static_cast<std::uint8_t*>(pool.allocate(6, 1));
    EXPECT_EQ(std::vector<std::uint8_t>(a, a + 7), (std::vector<std::uint8_t>{0xDC, 0xDC, 0xDC, 0xDC, 0xDC, 0xDC, 0x11}));
    EXPECT_EQ(pool.deallocate(a), VO_EOK);
    EXPECT_EQ(std::vector<std::uint8_t>(a, a + 64), std::vector<std::uint8_t>(64, 0xFE));
    EXPECT_EQ(range[64], 0x11);
}

TEST(VoMemoryBlock, ReinitialiseEmptiesThePool) {
    std::vector<std::uint8_t> range(64 * 4);
    VoMemoryBlock pool(range.data(), range.size(), describe(64));
    for (int i = 0; i < 4; ++i) ASSERT_NE(pool.allocate(64, 1), nullptr);
    EXPECT_EQ(pool.reinitialise(), VO_EOK);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    EXPECT_EQ(pool.allocate(256, 1), range.data());
}

// Block addresses beyond 2 GiB from the range start: the offset is a 64-bit
// product. The range is only reserved; nothing is written to it.
TEST(VoMemoryBlock, AddressesBeyondTwoGigabytes) {
    constexpr std::uint64_t kRange = 3ull << 30;
    constexpr std::int32_t kBlock = 1 << 20;
    VoVirtualMemoryManager manager(nullptr, kRange, 1 << 16);
    ASSERT_TRUE(manager.isValid());
    auto* base = static_cast<std::uint8_t*>(manager.getBase());
    VoMemoryBlock pool(base, kRange, describe(kBlock));
    ASSERT_EQ(pool.getBlockCount(), 3072);
    void* last = nullptr;
    for (std::uint64_t i = 0; i < 3072; ++i) {
        last = pool.allocate(kBlock, 1);
        ASSERT_EQ(last, base + i * kBlock) << "block " << i;
    }
    EXPECT_EQ(pool.getSizeUsed(), kRange);
    // The last block is real memory of the range.
    ASSERT_EQ(manager.commitAddressSpace(last, kBlock), VO_EOK);
    std::memset(last, 0x42, kBlock);
    EXPECT_EQ(manager.decommitAddressSpace(last, kBlock), VO_EOK);
    EXPECT_EQ(pool.deallocate(last), VO_EOK);
    EXPECT_EQ(pool.getSizeUsed(), kRange - kBlock);
}

template <class Pool>
struct DeviceBlock : ::testing::Test {};
using DeviceBlocks = ::testing::Types<VoMemoryPhysicalBlock, VoMemoryVramBlock, VoMemoryShared<VoMemoryPhysicalBlock>,
                                      VoMemoryShared<VoMemoryVramBlock>>;
TYPED_TEST_SUITE(DeviceBlock, DeviceBlocks);

// The accounting allocators give no memory here: the pools exist and fail
// every allocation, counting it as a failure with room.
TYPED_TEST(DeviceBlock, NoMemoryOnThisPlatform) {
    const std::size_t before = system().getSizeUsed();
    {
        TypeParam pool(VoDeviceBlockInitialiser(0, "device", nullptr, 1 << 20, true, &system(), 4096));
        EXPECT_EQ(pool.getSize(), 1u << 20);
        EXPECT_EQ(pool.getBuffer(), nullptr);
        EXPECT_EQ(pool.allocate(16, 16), nullptr);
        EXPECT_EQ(pool.allocate(__FILE__, __LINE__, 1 << 21, 16), nullptr);
        VoAllocStats stats;
        pool.getStats(stats);
        EXPECT_EQ(stats.failedCount, 2u);
        EXPECT_EQ(stats.failedWithRoomCount, 1u);
        EXPECT_EQ(pool.getSizeFree(), 1u << 20);
        EXPECT_EQ(pool.deallocate(nullptr), VO_EOK);
        EXPECT_EQ(pool.deallocate(&stats), VO_EDOOFUS);
        EXPECT_EQ(pool.getAllocationSize(&stats), 0u);
        constexpr bool kPlain =
            std::is_same_v<TypeParam, VoMemoryPhysicalBlock> || std::is_same_v<TypeParam, VoMemoryVramBlock>;
        EXPECT_EQ(pool.isThreadSafe(), !kPlain);
        EXPECT_GT(system().getSizeUsed(), before) << "allocator, inner pool and storage from the system pool";
    }
    EXPECT_EQ(system().getSizeUsed(), before);
}

// A root pool that refuses its n-th request.
struct RefusingPool : VoMemorySystem {
    explicit RefusingPool(int refused) : VoMemorySystem(VoAllocInitialiser(0, "refusing", nullptr)), refused(refused) {}
    void* allocate(std::size_t size, std::size_t alignment) override {
        return ++requests == refused ? nullptr : VoMemorySystem::allocate(size, alignment);
    }
    int refused;
    int requests = 0;
};

TEST(VoMemoryVramBlock, MissingPartsWhenTheSystemPoolRefuses) {
    {
        RefusingPool refusing(1);  // the allocator object
        {
            VoMemoryVramBlock pool(VoDeviceBlockInitialiser(0, "device", nullptr, 4096, false, &refusing, 64));
            EXPECT_EQ(pool.getAllocator(), nullptr);
            ASSERT_NE(pool.getBlockPool(), nullptr);
            EXPECT_EQ(pool.allocate(1, 1), nullptr);
        }
        EXPECT_EQ(refusing.getSizeUsed(), 0u);
    }
    {
        RefusingPool refusing(2);  // the inner block pool
        {
            VoMemoryVramBlock pool(VoDeviceBlockInitialiser(0, "device", nullptr, 4096, false, &refusing, 64));
            EXPECT_NE(pool.getAllocator(), nullptr);
            EXPECT_EQ(pool.getBlockPool(), nullptr);
            EXPECT_EQ(pool.allocate(1, 1), nullptr);
        }
        EXPECT_EQ(refusing.getSizeUsed(), 0u) << "the allocator object was given back";
    }
}

TEST(VoMemoryPhysicalBlock, WithoutASystemPoolThereIsNoInnerPool) {
    VoMemoryPhysicalBlock pool(VoDeviceBlockInitialiser(0, "device", nullptr, 4096, false, nullptr, 64));
    EXPECT_EQ(pool.getBlockPool(), nullptr);
    EXPECT_EQ(pool.allocate(1, 1), nullptr);
    int local = 0;
    EXPECT_EQ(pool.deallocate(&local), VO_EINVAL);
}

}  // namespace
}  // namespace vorn
