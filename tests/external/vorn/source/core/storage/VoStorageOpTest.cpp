#include "core/storage/VoStorageOp.h"

#include <gtest/gtest.h>

#include <new>

#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoFileStreamSlotPool.h"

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

void destroySpare(void* spare) {
    auto* op = static_cast<VoStorageOp*>(spare);
    VoIAllocPool* pool = op->getPool();
    op->~VoStorageOp();
    pool->deallocate(op);
}

// An ended record that its slot pool keeps has let go of its parent and its
// device data; renewed, it is what construction gives. A retired pool keeps
// nothing: the record is destroyed and the pool goes with it.
TEST(VoStorageOpTest, ARecycledRecordStartsAfresh) {
    VoIAllocPool* pool = VoMemorySystem::getSingleton();
    VoFileStreamSlotPool* spares = VoFileStreamSlotPool::create(*pool, 2, 256, &destroySpare);
    ASSERT_NE(spares, nullptr);
    ASSERT_GE(spares->getSlotSize(), sizeof(VoStorageOp));
    int destroyed = 0;
    VoStorageOpRef parent = makeOp();
    VoStorageOp* built = nullptr;
    {
        VoStorageOpRef op(built = new (spares->allocate(sizeof(VoStorageOp), 8)) VoStorageOp(nullptr, spares, ~0u, parent));
        op->m_sparePool = spares;
        op->m_deviceData = new (pool->allocate(sizeof(CountedData), 8)) CountedData(destroyed);
        op->m_deviceDataPool = pool;
        op->complete(VO_EFBIG, 99);
        EXPECT_EQ(parent->getRefCount(), 2);
    }
    auto* kept = static_cast<VoStorageOp*>(spares->takeSpare());
    ASSERT_EQ(kept, built);
    EXPECT_EQ(spares->getSlotsInUse(), 1u) << "a kept record holds its slot";
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(parent->getRefCount(), 1);
    VoStorageOp& op = *kept;
    op.renew(nullptr, 7);
    EXPECT_EQ(op.m_result, VO_EINPROGRESS);
    EXPECT_EQ(op.m_byteCount, 0u);
    EXPECT_EQ(op.m_value, 7u);
    EXPECT_EQ(op.wait(0), VO_ETIMEDOUT);
    EXPECT_EQ(op.m_deviceData, nullptr);
    spares->retire();
    { VoStorageOpRef last(&op); }  // destroyed into its pool, which goes with it
}

}  // namespace
