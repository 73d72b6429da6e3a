// The news coordinator's bookkeeping and its batched notices.

#include "news/VoNewsCoordinator.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/memory/VoMemorySystem.h"

namespace {

using namespace vorn;

struct Listener : VoNewsListener {
    void onNewsChange(const VoList<VoNewsItemHandle>& added, const VoList<VoNewsItemHandle>& removed) override {
        this->added.assign(added.begin(), added.end());
        this->removed.assign(removed.begin(), removed.end());
        ++calls;
    }
    std::vector<VoNewsItemHandle> added, removed;
    int calls = 0;
};

struct Supplier : VoNewsSupplier {
    VOerrno getMetaData(std::int32_t itemId, const VoValueDictionary*&) const override {
        return itemId == 7 ? VO_EOK : VO_EINVAL;
    }
};

TEST(VoNewsCoordinator, CapacitiesAndErrors) {
    VoNewsCoordinator coordinator(*VoMemorySystem::getSingleton(), nullptr, 2, 1);
    Listener first, second;
    EXPECT_EQ(coordinator.registerListener(nullptr), VO_EINVAL);
    EXPECT_EQ(coordinator.registerListener(&first), VO_EOK);
    EXPECT_EQ(coordinator.registerListener(&second), VO_ENOMEM);
    EXPECT_EQ(coordinator.deregisterListener(&second), VO_ENOENT);
    std::int32_t id = 0;
    Supplier supplier;
    EXPECT_EQ(coordinator.registerSupplier(nullptr, &id), VO_EINVAL);
    EXPECT_EQ(coordinator.registerSupplier(&supplier, nullptr), VO_EINVAL);
    ASSERT_EQ(coordinator.registerSupplier(&supplier, &id), VO_EOK);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(coordinator.registerNewsItem(id, 1), VO_EOK);
    EXPECT_EQ(coordinator.registerNewsItem(id, 2), VO_EOK);
    EXPECT_EQ(coordinator.registerNewsItem(id, 3), VO_ENOMEM);  // item capacity 2
    EXPECT_EQ(coordinator.getItems().size(), 2u);
    // Nothing registered under that handle: an error and nothing queued.
    EXPECT_EQ(coordinator.deregisterNewsItem(id, 3), VO_ENOENT);
    const VoValueDictionary* out = nullptr;
    EXPECT_EQ(coordinator.getMetaData({id, 7}, out), VO_EOK);
    EXPECT_EQ(coordinator.getMetaData({id + 1, 7}, out), VO_ENOENT);
    coordinator.notifyListenersOfChanges();
    EXPECT_EQ(first.added.size(), 2u);
    EXPECT_TRUE(first.removed.empty());
    coordinator.notifyListenersOfChanges();  // nothing pending: no call
    EXPECT_EQ(first.calls, 1);
}

TEST(VoNewsCoordinator, ItemAddedAndRemovedBetweenNoticesIsInBothLists) {
    VoNewsCoordinator coordinator(*VoMemorySystem::getSingleton(), nullptr, 100, 1);
    Listener listener;
    ASSERT_EQ(coordinator.registerListener(&listener), VO_EOK);
    Supplier supplier;
    {
        VoNewsCoordinatorSupplier link(coordinator);
        EXPECT_EQ(link.registerNewsItem(1), VO_EDOOFUS);  // not registered yet
        ASSERT_EQ(link.initialise(supplier), VO_EOK);
        EXPECT_EQ(link.initialise(supplier), VO_EALREADY);
        ASSERT_EQ(link.registerNewsItem(4), VO_EOK);
        ASSERT_EQ(link.deregisterNewsItem(4), VO_EOK);
        coordinator.notifyListenersOfChanges();
        ASSERT_EQ(listener.added.size(), 1u);
        ASSERT_EQ(listener.removed.size(), 1u);
        EXPECT_TRUE(listener.added[0] == listener.removed[0]);
        ASSERT_EQ(link.registerNewsItem(5), VO_EOK);
    }
    // The link's end removes its supplier and its items.
    EXPECT_TRUE(coordinator.getItems().empty());
    const VoValueDictionary* out = nullptr;
    EXPECT_EQ(coordinator.getMetaData({1, 7}, out), VO_ENOENT);
}

}  // namespace
