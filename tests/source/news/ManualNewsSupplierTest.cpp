// The hand-placed news supplier as the coordinator sees it.

#include "news/ManualNewsSupplier.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/memory/VoMemorySystem.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"

namespace {

using namespace vorn;

struct Listener : VoNewsListener {
    void onNewsChange(const VoList<VoNewsItemHandle>& added, const VoList<VoNewsItemHandle>& removed) override {
        ++calls;
        addedCount = added.size();
        removedCount = removed.size();
        if (!removed.empty()) lastRemoved = *removed.begin();
    }
    int calls = 0;
    std::uint64_t addedCount = 0, removedCount = 0;
    VoNewsItemHandle lastRemoved;
};

TEST(ManualNewsSupplier, EmptySupplierAnswersNoItem) {
    VoNewsCoordinator coordinator(*VoMemorySystem::getSingleton(), nullptr, 100, 1);
    game::ManualNewsSupplier supplier(*VoMemorySystem::getSingleton(), coordinator, 1, 1);
    const VoValueDictionary* untouched = reinterpret_cast<const VoValueDictionary*>(&coordinator);
    const VoValueDictionary* out = untouched;
    for (std::int32_t index : {-1, 0, 1, 0x7FFFFFFF}) {
        EXPECT_EQ(supplier.getMetaData(index, out), VO_EINVAL) << index;
        EXPECT_EQ(out, untouched);
    }
    // The coordinator forwards to the supplier by the id it gave it.
    ASSERT_NE(supplier.getCoordinatorLink(), nullptr);
    const std::int32_t id = supplier.getCoordinatorLink()->getSupplierId();
    EXPECT_EQ(id, 1);
    EXPECT_EQ(coordinator.getMetaData({id, 0}, out), VO_EINVAL);
    EXPECT_EQ(coordinator.getMetaData({id + 1, 0}, out), VO_ENOENT);
}

TEST(ManualNewsSupplier, RemoveAllAndDestructionDeregisterItsItems) {
    VoNewsCoordinator coordinator(*VoMemorySystem::getSingleton(), nullptr, 100, 1);
    Listener listener;
    ASSERT_EQ(coordinator.registerListener(&listener), VO_EOK);
    auto supplier = std::make_unique<game::ManualNewsSupplier>(*VoMemorySystem::getSingleton(), coordinator, 1, 1);
    VoNewsCoordinatorSupplier& link = *supplier->getCoordinatorLink();
    const std::int32_t id = link.getSupplierId();
    ASSERT_EQ(coordinator.registerNewsItem(99, 1), VO_EOK);  // another supplier's item stays
    ASSERT_EQ(link.registerNewsItem(5), VO_EOK);
    coordinator.notifyListenersOfChanges();
    EXPECT_EQ(listener.addedCount, 2u);

    // With nothing of its own to free, removeAll still clears the coordinator.
    supplier->removeAll();
    EXPECT_EQ(coordinator.getItems().size(), 1u);
    coordinator.notifyListenersOfChanges();
    EXPECT_EQ(listener.calls, 2);
    EXPECT_EQ(listener.removedCount, 1u);
    EXPECT_TRUE((listener.lastRemoved == VoNewsItemHandle{id, 5}));

    ASSERT_EQ(link.registerNewsItem(6), VO_EOK);
    supplier.reset();
    EXPECT_EQ(coordinator.getItems().size(), 1u);
    const VoValueDictionary* out = nullptr;
    EXPECT_EQ(coordinator.getMetaData({id, 6}, out), VO_ENOENT);
}

TEST(ManualNewsSupplier, NoMemoryLeavesAnEmptySupplier) {
    vorn::test::FailingPool pool;
    VoNewsCoordinator coordinator(*VoMemorySystem::getSingleton(), nullptr, 100, 1);
    pool.failAfter(0);
    {
        game::ManualNewsSupplier supplier(pool, coordinator, 1, 1);
        EXPECT_EQ(supplier.getNumItems(), 0u);
        EXPECT_EQ(supplier.getCoordinatorLink(), nullptr);
        supplier.removeAll();
        const VoValueDictionary* out = nullptr;
        EXPECT_EQ(supplier.getMetaData(0, out), VO_EINVAL);
    }
    pool.neverFail();
    EXPECT_EQ(pool.allocations(), 0);
}

}  // namespace
