#include "core/storage/VoStorageOp.h"

#include <gtest/gtest.h>

#include <new>

#include "core/memory/VoMemorySystem.h"

using namespace vorn;

namespace {

VoStorageOpRef makeOp(VoStorageOpRef parent = VoStorageOpRef()) {
    VoIAllocPool* pool = VoMemorySystem::getSingleton();
    return VoStorageOpRef(new (pool->allocate(sizeof(VoStorageOp), 8)) VoStorageOp(nullptr, pool, ~0u, parent));
}

TEST(VoStorageOpTest, CompletionDropsOnlyAnEndedParentWithoutAParent) {
    VoStorageOpRef running = makeOp();
    VoStorageOpRef child = makeOp(running);
    EXPECT_EQ(child->wait(0), VO_ETIMEDOUT);
    EXPECT_EQ(child->m_result, VO_EINPROGRESS);
    child->complete(VO_EOK, 12);
    EXPECT_EQ(child->m_parent, running) << "the parent is still in progress";
    EXPECT_EQ(child->wait(0), VO_EOK);
    EXPECT_EQ(child->m_byteCount, 12u);

    running->complete(VO_EOK, 0);
    VoStorageOpRef second = makeOp(running);
    second->complete(VO_EIO, 0);
    EXPECT_FALSE(second->m_parent) << "an ended parent without a parent goes";
    EXPECT_EQ(second->m_result, VO_EIO);

    VoStorageOpRef grandchild = makeOp(child);
    grandchild->complete(VO_EOK, 0);
    EXPECT_EQ(grandchild->m_parent, child) << "the ended parent has a parent of its own";

    const std::int32_t count = running->getRefCount();
    running = running;
    VoStorageOpRef& alias = running;
    running = alias.get();
    EXPECT_EQ(running->getRefCount(), count) << "assigning a reference to itself counts nothing";
}

struct CountedData : VoStorageOp::DeviceData {
    explicit CountedData(int& destroyed) : destroyed(destroyed) {}
    ~CountedData() override { ++destroyed; }
    int& destroyed;
};

struct KeepingRecycler : VoStorageOp::Recycler {
    void recycle(VoStorageOp& op) override { kept = &op; }
    VoStorageOp* kept = nullptr;
};

// An ended record that goes back to its recycler has let go of its parent
// and its device data; renewed, it is what construction gives.
TEST(VoStorageOpTest, ARecycledRecordStartsAfresh) {
    VoIAllocPool* pool = VoMemorySystem::getSingleton();
    KeepingRecycler recycler;
    int destroyed = 0;
    VoStorageOpRef parent = makeOp();
    {
        VoStorageOpRef op(new (pool->allocate(sizeof(VoStorageOp), 8)) VoStorageOp(nullptr, pool, ~0u, parent));
        op->m_recycler = &recycler;
        op->m_deviceData = new (pool->allocate(sizeof(CountedData), 8)) CountedData(destroyed);
        op->m_deviceDataPool = pool;
        op->complete(VO_EFBIG, 99);
        EXPECT_EQ(parent->getRefCount(), 2);
    }
    ASSERT_NE(recycler.kept, nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(parent->getRefCount(), 1);
    VoStorageOp& op = *recycler.kept;
    op.renew(nullptr, 7);
    EXPECT_EQ(op.m_result, VO_EINPROGRESS);
    EXPECT_EQ(op.m_byteCount, 0u);
    EXPECT_EQ(op.m_value, 7u);
    EXPECT_EQ(op.wait(0), VO_ETIMEDOUT);
    EXPECT_EQ(op.m_deviceData, nullptr);
    op.m_recycler = nullptr;
    { VoStorageOpRef last(&op); }  // now destroyed into its pool
}

}  // namespace
