#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "../kernel/VoContainerTestPool.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoConcurrentQueue.h"
#include "core/parallel/VoIJob.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"

using namespace vorn;

namespace {

// A job as callers write them: its own signal, raised at its end.
class CountingJob : public VoIJob {
public:
    void doJob() override { doJob(nullptr); }
    void doJob(VoWorker* worker) override {
        ranBy = worker;
        ranOn = std::this_thread::get_id();
        runs.fetch_add(1);
        if (order) order->push_back(this);
        done.raise();
    }
    const char* getId() const override { return "CountingJob"; }
    std::uint32_t getSize() const override { return sizeof(*this); }

    std::atomic<int> runs{0};
    VoWorker* ranBy = nullptr;
    std::thread::id ranOn;
    std::vector<CountingJob*>* order = nullptr;  // only where one thread runs the jobs
    VoSignal done{false, false};
};

struct Fixture : ::testing::Test {
    VoMemorySystem pool{VoAllocInitialiser(0, "worker_test", nullptr)};
};

// A worker with its own thread; the worker goes first on destruction, the
// thread after (the worker waits for its loop to end).
struct RunningWorker {
    RunningWorker(VoIAllocPool& pool, const char* name) : thread(name), worker(pool, name, nullptr) {}
    VoThread thread;
    VoWorker worker;
};

void waitAll(std::vector<CountingJob*>& jobs) {
    for (std::size_t begin = 0; begin < jobs.size(); begin += 64) {
        const VoIWaitable* signals[64];
        std::size_t count = std::min<std::size_t>(64, jobs.size() - begin);
        for (std::size_t i = 0; i < count; ++i) signals[i] = &jobs[begin + i]->done;
        ASSERT_EQ(VO_EOK, voWaitForMultiple(signals, count, VO_INFINITE, true, nullptr));
    }
}

}  // namespace

using WorkerSetTest = Fixture;

TEST_F(WorkerSetTest, SetWithoutWorkersRunsTheJobInsidePush) {
    VoWorkerSet set(pool, 4424);
    CountingJob job;
    ASSERT_EQ(VO_EOK, set.pushJob(job));
    EXPECT_EQ(1, job.runs.load());
    EXPECT_EQ(nullptr, job.ranBy);
    EXPECT_EQ(std::this_thread::get_id(), job.ranOn);
    EXPECT_FALSE(job.isPending());
    EXPECT_EQ(VO_EOK, set.pushJobAsNext(job));
    EXPECT_EQ(2, job.runs.load());
    EXPECT_EQ(0u, set.getNumWorkers());
    EXPECT_EQ(nullptr, set.getWorker(0));

    DummyJob& dummy = DummyJob::getInstance();
    EXPECT_STREQ("DummyJob", dummy.getId());
    EXPECT_EQ(16u, dummy.getSize());
    EXPECT_EQ(&dummy, &DummyJob::getInstance());
    EXPECT_EQ(VO_EOK, set.pushJob(dummy));
}

TEST_F(WorkerSetTest, JobPoolSizePaysForTheQueueFirst) {
    struct Case {
        unsigned long jobPoolSize;
        std::size_t nodeMemory;
        VOerrno recorded;
    };
    const Case cases[] = {
        {4424, 4096, VO_EOK},
        {2048, 2048 - 328, VO_EOK},
        {328, 0, VO_EOK},       // exactly the queue's share: room for nothing
        {327, 0, VO_EINVAL},    // below it: no wrap-around to a huge size
        {0, 0, VO_EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobPoolSize);
        VoErrnoCatch caught;
        VoWorkerSet set(pool, c.jobPoolSize);
        EXPECT_EQ(c.nodeMemory, set.getNodeMemorySize());
        EXPECT_EQ(c.jobPoolSize, set.getJobPoolSize());
        EXPECT_EQ(c.recorded, caught.m_errno);
        if (c.nodeMemory == 0) {
            // Served by a worker, the set refuses queued jobs cleanly.
            VoWorker worker(pool, "w", nullptr);
            ASSERT_EQ(VO_EOK, set.addWorker(worker));
            CountingJob job;
            VoErrnoCatch pushCaught;
            EXPECT_EQ(VO_ENOMEM, set.pushJob(job));
            EXPECT_EQ(VO_ENOMEM, pushCaught.m_errno);
            EXPECT_EQ(0, job.runs.load());
            EXPECT_TRUE(job.isPending());  // refused: the caller must not wait for it
            EXPECT_EQ(nullptr, set.popJob());
        }
    }
}

TEST_F(WorkerSetTest, QueueOrderSignalAndFullQueue) {
    // The worker is never started: the test drains the set itself.
    VoWorker worker(pool, "idle", nullptr);
    VoWorkerSet set(pool, 328 + 4 * VoConcurrentQueue::ALLOCATION_SIZE_PER_NODE);
    ASSERT_EQ(VO_EOK, set.addWorker(worker));

    EXPECT_EQ(nullptr, set.popJob());
    EXPECT_EQ(VO_ETIMEDOUT, set.getSignal().poll());

    CountingJob a, b, c;
    ASSERT_EQ(VO_EOK, set.pushJob(a));
    EXPECT_TRUE(a.isPending());
    EXPECT_EQ(VO_EOK, set.getSignal().poll());
    EXPECT_EQ(VO_EOK, set.getSignal().poll());  // manual reset: a poll leaves it raised
    ASSERT_EQ(VO_EOK, set.pushJobAsNext(b));
    EXPECT_FALSE(b.isPending());
    ASSERT_EQ(VO_EOK, set.pushJob(c));
    EXPECT_EQ(&b, set.popJob());
    EXPECT_EQ(&a, set.popJob());
    EXPECT_EQ(&c, set.popJob());
    EXPECT_EQ(nullptr, set.popJob());
    EXPECT_EQ(VO_ETIMEDOUT, set.getSignal().poll());
    EXPECT_EQ(0, a.runs.load() + b.runs.load() + c.runs.load());

    // Fill the ring, refuse, then reuse the memory given back; in many rounds
    // so the ring wraps.
    std::vector<std::unique_ptr<CountingJob>> jobs;
    for (int i = 0; i < 8; ++i) jobs.push_back(std::make_unique<CountingJob>());
    for (int round = 0; round < 20; ++round) {
        std::size_t accepted = 0;
        while (accepted < jobs.size() && set.pushJob(*jobs[accepted]) == VO_EOK) ++accepted;
        ASSERT_GE(accepted, 3u);
        ASSERT_LT(accepted, jobs.size());
        for (std::size_t i = 0; i < accepted; ++i) ASSERT_EQ(jobs[i].get(), set.popJob());
        ASSERT_EQ(nullptr, set.popJob());
    }
}

TEST_F(WorkerSetTest, WorkersAreAddedOnceAndListedByAddress) {
    VoWorkerSet set(pool, 4424);
    VoWorker w1(pool, "w1", nullptr), w2(pool, "w2", nullptr), w3(pool, "w3", nullptr);
    for (VoWorker* w : {&w2, &w3, &w1, &w2}) ASSERT_EQ(VO_EOK, set.addWorker(*w));
    ASSERT_EQ(3u, set.getNumWorkers());
    std::vector<VoWorker*> expected{&w1, &w2, &w3};
    std::sort(expected.begin(), expected.end());
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(expected[i], set.getWorker(i));
    EXPECT_EQ(nullptr, set.getWorker(set.getNumWorkers()));
    EXPECT_EQ(2u, w2.getWaitableCount());
    EXPECT_EQ(1u, w2.getNumWorkerSets());
}

TEST_F(WorkerSetTest, AWorkerWaitsOnAtMostSixtyFourObjects) {
    VoWorker worker(pool, "busy", nullptr);
    std::vector<std::unique_ptr<VoWorkerSet>> sets;
    for (int i = 0; i < 63; ++i) {
        sets.push_back(std::make_unique<VoWorkerSet>(pool, 1024));
        ASSERT_EQ(VO_EOK, sets.back()->addWorker(worker));
    }
    EXPECT_EQ(64u, worker.getWaitableCount());
    VoWorkerSet extra(pool, 1024);
    VoErrnoCatch caught;
    EXPECT_EQ(VO_EDOM, extra.addWorker(worker));
    EXPECT_EQ(VO_EDOM, caught.m_errno);
    EXPECT_EQ(64u, worker.getWaitableCount());
    EXPECT_EQ(0u, extra.getNumWorkers());  // runs its jobs on the pushing thread
    EXPECT_EQ(64u, worker.getNumWorkerSets());
    CountingJob job;
    EXPECT_EQ(VO_EOK, extra.pushJob(job));
    EXPECT_EQ(1, job.runs.load());
}

// The lists of both sides take room from the pool: when it is exhausted the
// worker is not added and nothing changes on either side.
TEST_F(WorkerSetTest, AddingAWorkerFromAnExhaustedPoolChangesNothing) {
    vorn::test::FailingPool failing;
    VoWorker worker(failing, "starved", nullptr);
    VoWorkerSet served(failing, 1024), refused(failing, 1024);
    ASSERT_EQ(VO_EOK, served.addWorker(worker));
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        failing.failAfter(allowed);
        VoErrnoCatch caught;
        EXPECT_EQ(VO_ENOMEM, refused.addWorker(worker));
        EXPECT_EQ(VO_ENOMEM, caught.m_errno);
        EXPECT_EQ(0u, refused.getNumWorkers());
        EXPECT_EQ(1u, worker.getNumWorkerSets());
        EXPECT_EQ(2u, worker.getWaitableCount());
        failing.neverFail();
    }
    // With room again it is added once, and jobs of both sets reach the worker's loop.
    ASSERT_EQ(VO_EOK, refused.addWorker(worker));
    EXPECT_EQ(VO_EOK, refused.addWorker(worker));
    EXPECT_EQ(1u, refused.getNumWorkers());
    EXPECT_EQ(2u, worker.getNumWorkerSets());
    EXPECT_EQ(3u, worker.getWaitableCount());
    CountingJob job;
    ASSERT_EQ(VO_EOK, refused.pushJob(job));
    EXPECT_EQ(0, job.runs.load()) << "queued for the worker";
    EXPECT_EQ(&job, refused.popJob());
}

TEST_F(WorkerSetTest, WorkerTakesFromTheLowerAddressedSetFirst) {
    VoWorkerSet first(pool, 4424), second(pool, 4424);
    VoWorkerSet& low = &first < &second ? first : second;
    VoWorkerSet& high = &first < &second ? second : first;
    std::vector<CountingJob*> order;
    CountingJob fromHigh, fromLow;
    fromHigh.order = fromLow.order = &order;  // one worker thread appends
    RunningWorker w(pool, "pair");
    // Added high first: the order of service is by address, not by adding.
    ASSERT_EQ(VO_EOK, high.addWorker(w.worker));
    ASSERT_EQ(VO_EOK, low.addWorker(w.worker));
    ASSERT_EQ(VO_EOK, high.pushJob(fromHigh));
    ASSERT_EQ(VO_EOK, low.pushJob(fromLow));
    ASSERT_EQ(VO_EOK, w.worker.start(w.thread));
    std::vector<CountingJob*> all{&fromHigh, &fromLow};
    waitAll(all);
    ASSERT_EQ(2u, order.size());
    EXPECT_EQ(&fromLow, order[0]);
    EXPECT_EQ(&fromHigh, order[1]);
    EXPECT_EQ(&w.worker, fromLow.ranBy);
    EXPECT_NE(std::this_thread::get_id(), fromLow.ranOn);
}

namespace {

// Pushes a child job onto the set it runs from.
class ParentJob : public CountingJob {
public:
    void doJob(VoWorker* worker) override {
        pushed = set->pushJob(child);
        CountingJob::doJob(worker);
    }
    VoWorkerSet* set = nullptr;
    CountingJob child;
    VOerrno pushed = VO_EDOOFUS;
};

}  // namespace

TEST_F(WorkerSetTest, EveryJobRunsExactlyOnceUnderConcurrentPushersAndHelpers) {
    constexpr int kPushers = 3;
    constexpr int kJobsEach = 400;
    // Small enough that pushers meet a full queue and help by running jobs.
    VoWorkerSet set(pool, 328 + 64 * VoConcurrentQueue::ALLOCATION_SIZE_PER_NODE);
    std::vector<std::unique_ptr<RunningWorker>> workers;
    for (int i = 0; i < 4; ++i) {
        workers.push_back(std::make_unique<RunningWorker>(pool, "wk"));
        ASSERT_EQ(VO_EOK, set.addWorker(workers.back()->worker));
    }
    for (auto& w : workers) ASSERT_EQ(VO_EOK, w->worker.start(w->thread));

    std::vector<std::unique_ptr<ParentJob>> jobs;
    for (int i = 0; i < kPushers * kJobsEach; ++i) {
        jobs.push_back(std::make_unique<ParentJob>());
        jobs.back()->set = &set;
    }
    std::atomic<int> helped{0};
    std::vector<std::thread> pushers;
    for (int p = 0; p < kPushers; ++p) {
        pushers.emplace_back([&, p] {
            for (int i = 0; i < kJobsEach; ++i) {
                ParentJob& job = *jobs[static_cast<std::size_t>(p * kJobsEach + i)];
                while (set.pushJob(job) == VO_ENOMEM) {
                    // Full: help instead of waiting.
                    if (VoIJob* other = set.popJob()) {
                        other->doJob();
                        helped.fetch_add(1);
                    }
                }
            }
        });
    }
    for (auto& t : pushers) t.join();
    std::vector<CountingJob*> parents;
    for (auto& job : jobs) parents.push_back(job.get());
    waitAll(parents);
    // A child refused by a full queue is not waited for.
    std::vector<CountingJob*> children;
    for (auto& job : jobs) {
        if (job->pushed == VO_EOK) children.push_back(&job->child);
        else EXPECT_EQ(VO_ENOMEM, job->pushed);
    }
    waitAll(children);
    for (auto& job : jobs) {
        EXPECT_EQ(1, job->runs.load());
        EXPECT_EQ(job->pushed == VO_EOK ? 1 : 0, job->child.runs.load());
    }
    EXPECT_GT(children.size(), 0u);
    // The queue is empty and the set's signal falls again.
    EXPECT_EQ(nullptr, set.popJob());
    workers.clear();  // each worker stops its loop before its thread goes
}

TEST_F(WorkerSetTest, DestroyingAWorkerEndsItsThreadRun) {
    VoWorkerSet set(pool, 4424);
    VoThread thread("stopper");
    auto worker = std::make_unique<VoWorker>(pool, "stopper", nullptr);
    ASSERT_EQ(VO_EOK, set.addWorker(*worker));
    ASSERT_EQ(VO_EOK, worker->start(thread));
    ASSERT_EQ(VO_EOK, worker->getInitialisedSignal().wait(VO_INFINITE));
    EXPECT_EQ(VO_EALREADY, worker->start(thread));
    CountingJob job;
    ASSERT_EQ(VO_EOK, set.pushJob(job));
    ASSERT_EQ(VO_EOK, job.done.wait(VO_INFINITE));
    worker.reset();  // quit: returns once the loop has stopped
    EXPECT_EQ(VO_EOK, thread.wait(VO_INFINITE));
    EXPECT_EQ(1u, thread.getExitCode());
}

TEST_F(WorkerSetTest, NeverStartedWorkerIsDestroyedWithoutWaiting) {
    auto worker = std::make_unique<VoWorker>(pool, "never", nullptr);
    VoWorkerSet set(pool, 1024);
    ASSERT_EQ(VO_EOK, set.addWorker(*worker));
    worker.reset();  // must return: there is no loop to stop
    SUCCEED();
}
