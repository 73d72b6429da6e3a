#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "architecture/high_level/save_system2/VoSaveSystem2SaveOp.h"
#include "core/memory/VoMemorySystem.h"
#include "external/vorn/source/core/storage/VoFileSystemTestSupport.h"

using namespace vorn;

namespace {

// Refuses once the given number of allocations has been made.
class LimitedPool : public vofstest::CountingPool {
public:
    int allowed = 1 << 30;
    void* allocate(std::size_t size, std::size_t alignment) override {
        if (allowed <= 0) return nullptr;
        --allowed;
        return CountingPool::allocate(size, alignment);
    }
};

VoSmartPointer<VoSaveSystem2SaveOp> makeOp(SaveSystem::Operation::Type type) {
    return VoSmartPointer<VoSaveSystem2SaveOp>::create(*VoMemorySystem::getSingleton(), nullptr, nullptr, type,
                                                       SaveSystem::AutoNotification::withList);
}

}  // namespace

TEST(SaveSystem2SaveOp, StartsInProgressAndCompletesOnce) {
    auto op = makeOp(SaveSystem::Operation::save);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->getResult(), VO_EINPROGRESS);
    EXPECT_EQ(op->m_workingResult, VO_EINPROGRESS);
    EXPECT_EQ(op->m_maxSaveCount, 2048u);
    EXPECT_EQ(op->m_flags, 0);
    EXPECT_EQ(op->m_serialiser, nullptr);
    EXPECT_TRUE(op->m_listSelectDelegate.isEmpty());
    EXPECT_EQ(op->m_saveName.getLength(), 0u);
    EXPECT_EQ(op->poll(), VO_ETIMEDOUT);

    std::thread saveThread([op]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        op->m_saveName = "SAVE0001";
        op->complete(VO_EILSEQ);
    });
    EXPECT_EQ(op->wait(VO_INFINITE), VO_EOK);
    saveThread.join();
    EXPECT_EQ(op->getResult(), VO_EILSEQ);
    EXPECT_STREQ(op->m_saveName.c_str(), "SAVE0001");
    // The signal stays raised: every later look sees the completion.
    EXPECT_EQ(op->poll(), VO_EOK);
    EXPECT_EQ(op->wait(0), VO_EOK);
    EXPECT_TRUE(*op == op->getWaitableHandle());
}

// A request that fails its checks is complete before anyone waits.
TEST(SaveSystem2SaveOp, CompletedAtOnceAndChained) {
    auto refused = makeOp(SaveSystem::Operation::enumerate);
    refused->complete(VO_EINVAL);
    EXPECT_EQ(refused->poll(), VO_EOK);
    EXPECT_EQ(refused->getResult(), VO_EINVAL);

    auto again = makeOp(SaveSystem::Operation::autoSave);
    again->m_previousOp = refused;
    refused.reset();
    // The previous operation lives while the later one holds it.
    ASSERT_TRUE(again->m_previousOp);
    EXPECT_EQ(again->m_previousOp->getResult(), VO_EINVAL);
}

TEST(SaveSystem2SaveInfo, ThumbnailBufferIsReplacedAndRefusedCleanly) {
    LimitedPool pool;
    {
        VoSaveSystem2SaveInfoExtra extra;
        void* first = extra.createNewThumbnailBuffer(pool);
        ASSERT_NE(first, nullptr);
        extra.setThumbnailSize(100);
        void* second = extra.createNewThumbnailBuffer(pool);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(extra.getThumbnailSize(), 0u);
        EXPECT_EQ(extra.getThumbnailBuffer()->getData(), second);
        EXPECT_EQ(extra.getThumbnailBuffer()->getSize(), 16384u);
        EXPECT_EQ(pool.live, 2);  // one buffer and its handle
        // No room for the buffer, then none for its handle.
        for (int allowed : {0, 1}) {
            extra.setThumbnailSize(5);
            pool.allowed = allowed;
            EXPECT_EQ(extra.createNewThumbnailBuffer(pool), nullptr);
            EXPECT_FALSE(extra.getThumbnailBuffer());
            EXPECT_EQ(extra.getThumbnailSize(), 0u);
            EXPECT_EQ(pool.live, 0);
        }
        pool.allowed = 1 << 30;
        ASSERT_NE(extra.createNewThumbnailBuffer(pool), nullptr);

        VoSaveSystem2SaveInfo info;
        info.name = "PROFILE";
        info.damaged = true;
        info.userValue = 7;
        extra = info;
        EXPECT_STREQ(extra.name.c_str(), "PROFILE");
        EXPECT_TRUE(extra.damaged);
        EXPECT_EQ(extra.userValue, 7u);
        EXPECT_TRUE(extra.getThumbnailBuffer());
    }
    EXPECT_EQ(pool.live, 0);
}

TEST(SaveSystem2Types, EnumerationValues) {
    using namespace SaveSystem;
    EXPECT_EQ(Operation::listDelete, 7u);
    EXPECT_EQ(Operation::autoSave, 3u);
    EXPECT_EQ(ListSelectResult::cancelled, 2u);
    EXPECT_EQ(UpdateResult::stop, 2u);
    EXPECT_EQ(Confirmation::retry, 5u);
    EXPECT_EQ(Notification::noSaves, 8u);
    EXPECT_EQ(Notification::incompatible, 10u);
    EXPECT_EQ(sizeof(Operation::Type), 4u);
    FileInfo file;
    EXPECT_EQ(file.type, 0u);
    EXPECT_EQ(file.size, 0u);
}
