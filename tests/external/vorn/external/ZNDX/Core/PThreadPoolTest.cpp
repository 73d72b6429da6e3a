#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ZNDX/Core/PProfile.h"
#include "ZNDX/Core/PThread.h"
#include "ZNDX/Core/PThreadPool.h"

using namespace ZNDX;

namespace {

// Records which worker ran it (by its workspace slice) and in what order.
class RecordingJob : public PThreadPoolJob {
public:
    void doWork(unsigned char* workspace, unsigned int size) override {
        m_workspace = workspace;
        m_size = size;
        // Touch the whole slice: it must be this worker's own.
        for (unsigned i = 0; i < size; i += 4096) workspace[i] = static_cast<unsigned char>(i);
        if (m_sleep) std::this_thread::sleep_for(std::chrono::milliseconds(m_sleep));
        m_runs.fetch_add(1);
    }
    unsigned char* m_workspace = nullptr;
    unsigned m_size = 0;
    unsigned m_sleep = 0;
    std::atomic<int> m_runs{0};
};

std::unique_ptr<PThreadPoolQueued> MakePool(unsigned threads, unsigned capacity, unsigned workspace = 8192) {
    std::unique_ptr<PThreadPoolQueued> pool(new PThreadPoolQueued(threads, capacity));
    EXPECT_TRUE(pool->isValid());
    EXPECT_EQ(pool->startWorkers(workspace, PThreadPoolBase::s_preferredStackSize), PRESULT_OK);
    return pool;
}

TEST(PThreadPool, WorkersTakeEveryNthJobInTheirOwnWorkspace) {
    auto pool = MakePool(4, 16);
    std::vector<RecordingJob> jobs(10);
    for (auto& job : jobs) EXPECT_EQ(pool->enqueueJob(job), PRESULT_OK);
    pool->startProcessing();
    pool->waitCompleted(jobs[0]);
    unsigned char* base = jobs[0].m_workspace;
    for (unsigned j = 0; j < jobs.size(); ++j) {
        EXPECT_EQ(jobs[j].m_runs.load(), 1) << j;
        EXPECT_EQ(jobs[j].m_size, 8192u);
        // Worker j % 4 ran job j: worker 0 jobs 0, 4, 8; worker 3 jobs 3, 7.
        EXPECT_EQ(jobs[j].m_workspace, base + (j % 4) * 8192) << j;
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % 128, 0u);
}

TEST(PThreadPool, BuffersAlternateAndFillWhileTheOtherRuns) {
    auto pool = MakePool(3, 64);
    const unsigned rounds = 200;
    std::vector<std::vector<RecordingJob>> batches(rounds);
    for (auto& batch : batches) batch = std::vector<RecordingJob>(1 + (&batch - batches.data()) % 9);
    for (unsigned r = 0; r < rounds; ++r) {
        for (auto& job : batches[r]) ASSERT_EQ(pool->enqueueJob(job), PRESULT_OK);
        EXPECT_EQ(batches[r][0].m_bufferIndex, r % 2);
        if (r) pool->waitCompleted(batches[r - 1][0]);
        pool->startProcessing();
    }
    pool->waitCompleted(batches.back()[0]);
    for (auto& batch : batches)
        for (auto& job : batch) EXPECT_EQ(job.m_runs.load(), 1);
}

TEST(PThreadPool, QueueEdges) {
    auto pool = MakePool(2, 2048);
    std::vector<RecordingJob> jobs(2049);
    for (unsigned i = 0; i < 2048; ++i) ASSERT_EQ(pool->enqueueJob(jobs[i]), PRESULT_OK);
    EXPECT_EQ(pool->enqueueJob(jobs[2048]), PRESULT_UNAVAILABLE);
    pool->startProcessing();
    pool->waitCompleted(jobs[0]);
    EXPECT_EQ(jobs[2047].m_runs.load(), 1);
    EXPECT_EQ(jobs[2048].m_runs.load(), 0);

    // A job queued but never started: its buffer's last batch was waited
    // for, so the wait returns at once.
    RecordingJob waiting;
    ASSERT_EQ(pool->enqueueJob(waiting), PRESULT_OK);
    EXPECT_EQ(waiting.m_bufferIndex, 1u);
    pool->waitCompleted(waiting);
    EXPECT_EQ(waiting.m_runs.load(), 0);
    pool->startProcessing();
    pool->waitCompleted(waiting);
    EXPECT_EQ(waiting.m_runs.load(), 1);

    // Starting an empty buffer changes nothing: the next job still goes to
    // the buffer that was being filled.
    pool->startProcessing();
    RecordingJob next;
    ASSERT_EQ(pool->enqueueJob(next), PRESULT_OK);
    EXPECT_EQ(next.m_bufferIndex, 0u);
    pool->startProcessing();
    pool->waitCompleted(next);
    EXPECT_EQ(next.m_runs.load(), 1);
}

TEST(PThreadPool, StartingAgainWithoutWaitingWaitsForTheRunningBatch) {
    auto pool = MakePool(2, 8);
    RecordingJob slow[2], after[3];
    slow[0].m_sleep = slow[1].m_sleep = 30;
    for (auto& job : slow) pool->enqueueJob(job);
    pool->startProcessing();
    for (auto& job : after) pool->enqueueJob(job);
    pool->startProcessing();  // the first batch is done before this returns
    EXPECT_EQ(slow[0].m_runs.load() + slow[1].m_runs.load(), 2);
    pool->waitCompleted(after[0]);
    for (auto& job : after) EXPECT_EQ(job.m_runs.load(), 1);
}

TEST(PThreadPool, DestructionStopsAndJoinsTheWorkersAfterTheirBatch) {
    const unsigned threadsBefore = PThread::getCount();
    const unsigned poolsBefore = PThreadPoolBase::s_instanceCount;
    std::vector<RecordingJob> jobs(12);
    for (auto& job : jobs) job.m_sleep = 5;
    {
        auto pool = MakePool(4, 16, 65536);
        EXPECT_EQ(PThread::getCount(), threadsBefore + 4);
        EXPECT_EQ(PThreadPoolBase::s_instanceCount, poolsBefore + 1);
        for (auto& job : jobs) pool->enqueueJob(job);
        pool->startProcessing();
        // Destroyed with the batch running: the workers still use the job
        // buffer and their workspaces.
    }
    for (auto& job : jobs) EXPECT_EQ(job.m_runs.load(), 1);
    EXPECT_EQ(PThread::getCount(), threadsBefore);
    EXPECT_EQ(PThreadPoolBase::s_instanceCount, poolsBefore);

    // A pool whose workers were never started ends at once and takes no jobs.
    PThreadPoolQueued idle(3, 4);
    RecordingJob job;
    EXPECT_EQ(idle.enqueueJob(job), PRESULT_UNAVAILABLE);
    idle.startProcessing();
    idle.waitCompleted(job);
    EXPECT_EQ(job.m_runs.load(), 0);
}

TEST(PThreadPool, SingletonFollowsThePreferences) {
    const unsigned saved = PThreadPoolBase::s_preferredThreadCount;
    PThreadPoolBase::s_preferredThreadCount = 0;
    EXPECT_EQ(PThreadPoolQueued::getSingleton(), nullptr);
    PThreadPoolBase::s_preferredThreadCount = 2;
    const bool built = PThreadPoolQueued::s_singleton != nullptr;  // by start-up, in an earlier test
    PThreadPoolQueued* pool = PThreadPoolQueued::getSingleton();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(PThreadPoolQueued::getSingleton(), pool);
    EXPECT_EQ(PThreadPoolQueued::s_singleton, pool);
    if (!built) {
        EXPECT_EQ(pool->getThreadCount(), 2u);
    }
    EXPECT_EQ(pool->getWorkspaceSize(), PThreadPoolBase::s_preferredWorkspaceSize);
    RecordingJob job;
    ASSERT_EQ(pool->enqueueJob(job), PRESULT_OK);
    pool->startProcessing();
    pool->waitCompleted(job);
    EXPECT_EQ(job.m_runs.load(), 1);
    EXPECT_EQ(job.m_size, 262144u);
    PThreadPoolBase::s_preferredThreadCount = saved;
}

TEST(PThread, CreateRunsTheFunctionAndJoinWaitsForIt) {
    static std::atomic<int> ran{0};
    static int five = 5;
    ran = 0;
    PListElement* element = nullptr;
    void* handle = reinterpret_cast<void*>(1);
    const unsigned before = PThread::getCount();
    ASSERT_EQ(PThread::create(element, 10240, [](void* argument) -> unsigned {
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  ran.fetch_add(*static_cast<int*>(argument));
                  return 0;
              }, &five, &handle),
              PRESULT_OK);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(handle, element->handle);
    EXPECT_EQ(PThread::getCount(), before + 1);
    EXPECT_EQ(PThread::join(element), PRESULT_OK);
    EXPECT_EQ(ran.load(), 5);
    EXPECT_EQ(PThread::getCount(), before);
    EXPECT_EQ(PThread::join(nullptr), PRESULT_INVALID_ARGUMENT);
}

TEST(PProfile, StartFrameFilesTheCurrentTotalInTheRing) {
    PProfile::startFrame();  // no entries in use: nothing changes
    EXPECT_EQ(PProfile::s_profileEntries[0].ringIndex, 0u);
    PProfile::s_profileEntryCount = 2;
    for (unsigned frame = 0; frame < 12; ++frame) {
        PProfile::s_profileEntries[0].currentTotal = 100 + frame;
        PProfile::s_profileEntries[1].currentTotal = frame;
        PProfile::startFrame();
    }
    EXPECT_EQ(PProfile::s_profileEntries[0].ringIndex, 2u);
    EXPECT_EQ(PProfile::s_profileEntries[0].currentTotal, 0u);
    EXPECT_EQ(PProfile::s_profileEntries[0].frameTotals[0], 110u);
    EXPECT_EQ(PProfile::s_profileEntries[0].frameTotals[1], 111u);
    EXPECT_EQ(PProfile::s_profileEntries[0].frameTotals[2], 102u);
    EXPECT_EQ(PProfile::s_profileEntries[1].frameTotals[9], 9u);
    PProfile::s_profileEntryCount = 0;
    PProfile::s_profileEntries[0] = PProfile::s_profileEntries[1] = PProfileEntry{};
}

}  // namespace
