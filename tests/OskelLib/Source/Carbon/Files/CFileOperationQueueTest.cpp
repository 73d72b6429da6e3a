// The file operation queue releases operations one at a time, in the order
// they were added; removal of the current one releases the next.

#include <gtest/gtest.h>

#include "Carbon/Files/CFileOperation.h"
#include "Carbon/Files/CFileOperationQueue.h"
#include "OskelLib/Source/System/ForkedChild.h"

namespace {

// Long enough for a released operation's semaphore to be signalled; only
// the absence of a release is judged by it, never a duration.
constexpr NTime kSettle = 0.2;
constexpr NTime kGuard = 30.0;

TEST(CFileOperationQueue, ReleasesInOrderOneAtATime) {
    CFileOperationQueue queue;
    CFileOperation first, second, third;
    queue.Add(first.GetIdentity());
    queue.Add(second.GetIdentity());
    queue.Add(third.GetIdentity());

    ASSERT_TRUE(first.Wait(kGuard));
    EXPECT_EQ(queue.GetCurrent(), first.GetIdentity());
    EXPECT_FALSE(second.Wait(kSettle));
    EXPECT_EQ(queue.Get(second.GetIdentity()), second.GetIdentity());

    queue.Remove(first.GetIdentity());
    ASSERT_TRUE(second.Wait(kGuard));
    EXPECT_FALSE(third.Wait(kSettle));
    EXPECT_EQ(queue.Get(first.GetIdentity()), 0u);

    queue.Remove(second.GetIdentity());
    ASSERT_TRUE(third.Wait(kGuard));
    queue.Remove(third.GetIdentity());
    EXPECT_EQ(queue.GetCurrent(), 0u);

    // Run empty (its thread leaves), the queue serves the next one at once.
    CFileOperation later;
    queue.Add(later.GetIdentity());
    ASSERT_TRUE(later.Wait(kGuard));
    EXPECT_EQ(queue.GetCurrent(), later.GetIdentity());
    queue.Remove(later.GetIdentity());
}

TEST(CFileOperationQueue, RemovingAWaitingOrUnknownOperationReleasesNothingNew) {
    CFileOperationQueue queue;
    CFileOperation current, waiting, last, stranger;
    queue.Add(current.GetIdentity());
    ASSERT_TRUE(current.Wait(kGuard));
    queue.Add(waiting.GetIdentity());
    queue.Add(last.GetIdentity());

    queue.Remove(waiting.GetIdentity());
    queue.Remove(stranger.GetIdentity());
    EXPECT_FALSE(last.Wait(kSettle));
    EXPECT_FALSE(waiting.Wait(kNTimeNone));
    EXPECT_EQ(queue.GetCurrent(), current.GetIdentity());
    EXPECT_EQ(queue.Get(waiting.GetIdentity()), 0u);
    EXPECT_EQ(queue.Get(stranger.GetIdentity()), 0u);

    // The order of the others is kept: the last one is next.
    queue.Remove(current.GetIdentity());
    ASSERT_TRUE(last.Wait(kGuard));
    EXPECT_FALSE(waiting.Wait(kNTimeNone));
    queue.Remove(last.GetIdentity());
}

TEST(CFileOperationQueue, RetiredOperationIsNoLongerLiveNorQueued) {
    CFileOperationQueue queue;
    auto* operation = new CFileOperation;
    const unsigned long identity = operation->GetIdentity();
    queue.Add(identity);
    ASSERT_TRUE(operation->Wait(kGuard));
    EXPECT_TRUE(CFileOperation::WithLiveOperation(identity, [](CFileOperation&) {}));
    operation->Retire(&queue);
    EXPECT_FALSE(CFileOperation::WithLiveOperation(identity, [](CFileOperation&) {}));
    EXPECT_EQ(queue.Get(identity), 0u);
    delete operation;

    // The queue goes on with the next one.
    CFileOperation next;
    queue.Add(next.GetIdentity());
    ASSERT_TRUE(next.Wait(kGuard));
    queue.Remove(next.GetIdentity());
}

TEST(CFileOperationQueue, ProcessQueueIsOneObject) {
    EXPECT_EQ(CFileOperationQueue::GetInstance(), CFileOperationQueue::GetInstance());
}

TEST(CFileOperationQueue, ForkedChildExitsWithoutJoiningTheParentsThread) {
    // The process queue's thread runs when the child forks; the child has
    // no such thread, and its exit handlers must not wait for it.
    CFileOperationQueue* queue = CFileOperationQueue::GetInstance();
    CFileOperation operation;
    queue->Add(operation.GetIdentity());
    ASSERT_TRUE(operation.Wait(kGuard));

    const ForkedChildResult result = RunInForkedChild([] { std::exit(0); });
    queue->Remove(operation.GetIdentity());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
}

}  // namespace
