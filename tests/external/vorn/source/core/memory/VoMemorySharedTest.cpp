#include "core/memory/VoMemoryShared.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/VoMemoryChild.h"
#include "core/memory/VoMemoryCyclic.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemorySlot.h"
#include "core/memory/VoMemorySystem.h"

namespace vorn {
namespace {

using SharedSlots = VoMemoryShared<VoMemorySlot>;

TEST(VoMemoryShared, SlotPoolServesManyThreads) {
    constexpr std::uint64_t kSlots = 256;
    std::vector<std::uint64_t> buffer(kSlots * 4);  // 32-byte slots
    std::vector<std::uint32_t> indices(kSlots);
    SharedSlots pool(buffer.data(), buffer.size() * sizeof(std::uint64_t),
                     VoMemorySlot::VoSlotInitialiser(0, "shared", nullptr, kSlots, 32, indices.data()));
    EXPECT_TRUE(pool.isThreadSafe());
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::uint64_t*> mine;
            for (int step = 0; step < 3000; ++step) {
                if (mine.size() < 20 && step % 3 != 2) {
                    auto* slot = static_cast<std::uint64_t*>(pool.allocate(32, 8));
                    if (!slot) continue;
                    for (int w = 0; w < 4; ++w) slot[w] = static_cast<std::uint64_t>(t);
                    mine.push_back(slot);
                } else if (!mine.empty()) {
                    std::uint64_t* slot = mine.back();
                    mine.pop_back();
                    for (int w = 0; w < 4; ++w)
                        if (slot[w] != static_cast<std::uint64_t>(t)) overlaps.fetch_add(1);
                    pool.deallocate(slot, 32);
                }
            }
            for (auto* slot : mine) pool.deallocate(slot);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    VoAllocStats stats;
    pool.getStats(stats);
    EXPECT_EQ(stats.allocationCount, stats.freeCount);
    EXPECT_EQ(stats.liveCount, 0u);
}

// Records what the wrapped pool's error scheme was given.
class RecordingSlots : public VoMemorySlot {
public:
    using VoMemorySlot::VoMemorySlot;
    std::string lastText;
    bool heldLock = false;
    VOerrno handleError(VOerrno code, const char* file, int line, const char* context, const char* format,
                        ...) override {
        va_list arguments;
        va_start(arguments, format);
        char text[2048];
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        lastText = text;
        return VoMemorySlot::handleError(code, file, line, context, "%s", text);
    }
};

TEST(VoMemoryShared, HandleErrorFormatsOnceAndRecords) {
    std::uint32_t indices[2];
    char buffer[64];
    VoMemoryShared<RecordingSlots> pool(buffer, sizeof buffer,
                                        VoMemorySlot::VoSlotInitialiser(0, "err", nullptr, 2, 32, indices));
    VoErrnoCatch catcher;
    // A caller that does not hold the lock is fine too.
    EXPECT_EQ(pool.handleError(VO_ENOMEM, __FILE__, __LINE__, "ctx", "%d%% of %s", 100, "pool"), VO_ENOMEM);
    EXPECT_EQ(pool.lastText, "100% of pool");
    EXPECT_EQ(catcher.m_errno, VO_ENOMEM);
    const std::string longText(1500, 'x');
    pool.handleError(VO_EINVAL, __FILE__, __LINE__, "ctx", "%s", longText.c_str());
    EXPECT_EQ(pool.lastText.size(), 1023u);
    // The lock is free again afterwards, from another thread.
    bool entered = false;
    std::thread([&] {
        entered = pool.getLock().tryEnter();
        if (entered) pool.getLock().leave();
    }).join();
    EXPECT_TRUE(entered);
}

// A parent that counts what it hands out and takes back.
class CountingParent : public VoMemorySystem {
public:
    CountingParent() : VoMemorySystem(VoAllocInitialiser(0, "parent", nullptr)) {}
    int allocations = 0;
    int frees = 0;
    bool refuse = false;
    void* allocateAligned(std::size_t size, std::size_t alignment) override {
        if (refuse) return nullptr;
        ++allocations;
        return VoMemorySystem::allocateAligned(size, alignment);
    }
    VOerrno deallocate(void* address) override {
        ++frees;
        return VoMemorySystem::deallocate(address);
    }
};

struct CallbackLog {
    static std::vector<std::string> events;
    static CountingParent* parent;
    static void created(VoIAllocPool* p, VoIAllocPool* child) {
        events.push_back(std::string("create ") + child->getName() + (p == parent ? " parent" : " other"));
    }
    static void destroyed(VoIAllocPool* p, VoIAllocPool*) {
        events.push_back("destroy frees=" + std::to_string(parent->frees) + (p == parent ? " parent" : " other"));
    }
};
std::vector<std::string> CallbackLog::events;
CountingParent* CallbackLog::parent;

TEST(VoMemoryChild, TakesItsBufferFromTheParentAndGivesItBackOnce) {
    CountingParent parent;
    CallbackLog::parent = &parent;
    CallbackLog::events.clear();
    VoAllocPoolBase::s_childCreateCB = &CallbackLog::created;
    VoAllocPoolBase::s_childDestroyCB = &CallbackLog::destroyed;
    std::uint32_t indices[16];
    {
        VoMemoryChild<SharedSlots> child(&parent, 16 * 64, 64,
                                         VoMemorySlot::VoSlotInitialiser(0, "child", nullptr, 16, 64, indices));
        EXPECT_EQ(parent.allocations, 1);
        EXPECT_EQ(parent.getSizeUsed() >= 16u * 64u, true);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(child.getBuffer()) % 64, 0u);
        EXPECT_TRUE(child.isThreadSafe());
        EXPECT_EQ(child.getParent(), &parent);
        void* slot = child.allocate(64, 64);
        ASSERT_NE(slot, nullptr);
        EXPECT_TRUE(parent.isAddressInRange(slot) == false);  // the root pool knows no ranges
    }
    VoAllocPoolBase::s_childCreateCB = nullptr;
    VoAllocPoolBase::s_childDestroyCB = nullptr;
    EXPECT_EQ(parent.frees, 1);
    EXPECT_EQ(parent.getSizeUsed(), 0u);
    ASSERT_EQ(CallbackLog::events.size(), 2u);
    EXPECT_EQ(CallbackLog::events[0], "create child parent");
    EXPECT_EQ(CallbackLog::events[1], "destroy frees=1 parent");
}

TEST(VoMemoryChild, ParentWithoutRoomLeavesAnEmptyChild) {
    CountingParent parent;
    parent.refuse = true;
    std::uint32_t indices[4];
    {
        VoMemoryChild<SharedSlots> child(&parent, 4 * 32, 16,
                                         VoMemorySlot::VoSlotInitialiser(0, "child", nullptr, 4, 32, indices));
        EXPECT_EQ(child.getBuffer(), nullptr);
        EXPECT_EQ(child.getSize(), 0u);
        EXPECT_EQ(child.allocate(8, 1), nullptr);
        EXPECT_EQ(child.getSizeFree(), 0u);
        EXPECT_FALSE(child.isAddressInRange(nullptr));
    }
    EXPECT_EQ(parent.frees, 0);
}

// The memory map nests shared pools of every type in the root pool.
TEST(VoMemoryChild, SharedHeapAndRingInsideTheRootPool) {
    VoIAllocPool* root = VoMemorySystem::getSingleton();
    const std::size_t before = root->getSizeUsed();
    {
        VoMemoryChild<VoMemoryShared<VoMemoryHeap>> heap(root, 1 << 16, 32,
                                                         VoMemoryHeap::VoHeapInitialiser(0, "heap", nullptr, 64));
        VoMemoryChild<VoMemoryShared<VoMemoryCyclic>> ring(root, 4096, 16, VoAllocInitialiser(0, "ring", nullptr));
        EXPECT_GT(root->getSizeUsed(), before + (1 << 16));
        void* a = heap.allocate(100, 64);
        void* b = ring.allocate(__FILE__, __LINE__, 100, 16);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 64, 0u);
        EXPECT_TRUE(heap.isAddressInRange(a));
        EXPECT_TRUE(ring.isThreadSafe());
        EXPECT_EQ(heap.deallocate(a, 100), VO_EOK);
        EXPECT_EQ(ring.deallocate(b), VO_EOK);
    }
    EXPECT_EQ(root->getSizeUsed(), before);
}

}  // namespace
}  // namespace vorn
