#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "../kernel/VoCaptureLog.h"
#include "../kernel/VoContainerTestPool.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoLog.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoIJob.h"
#include "core/parallel/VoJcJobChain.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/parallel/VoWorkerSet.h"

using namespace vorn;
using Priority = VoThread::Priority;

namespace {

class SignalJob : public VoIJob {
public:
    void doJob() override { doJob(nullptr); }
    void doJob(VoWorker* worker) override {
        ranBy.store(worker);
        done.raise();
    }
    const char* getId() const override { return "SignalJob"; }
    std::uint32_t getSize() const override { return sizeof(*this); }

    std::atomic<VoWorker*> ranBy{nullptr};
    VoSignal done{false, false};
};

struct WorkerMapTest : ::testing::Test {
    VoMemorySystem pool{VoAllocInitialiser(0, "WORKERS", nullptr)};
    VoMemorySystem temporary{VoAllocInitialiser(0, "APP_TEMPORARY", nullptr)};

    VoWorkerMap* build(const std::string& text) {
        return VoWorkerMap::createFromDocument(text.data(), text.size(), temporary, pool, this);
    }
    void TearDown() override {
        // Everything the maps made went back; the tree was temporary.
        EXPECT_EQ(0u, pool.getSizeUsed());
        EXPECT_EQ(0u, temporary.getSizeUsed());
    }
};

struct MapHolder {
    explicit MapHolder(VoWorkerMap* m) : map(m) {}
    ~MapHolder() { VoWorkerMap::destroy(map); }
    VoWorkerMap* operator->() const { return map; }
    VoWorkerMap* map;
};

}  // namespace

TEST(ParseThreadPriority, SevenNamesInAnyCaseElseNormal) {
    const struct {
        const char* text;
        Priority expected;
    } cases[] = {
        {"idle", Priority::idle},         {"LOWEST", Priority::lowest},
        {"belownormal", Priority::belowNormal}, {"Normal", Priority::normal},
        {"aboveNormal", Priority::aboveNormal}, {"HIGHEST", Priority::highest},
        {"timecritical", Priority::timeCritical}, {"realtime", Priority::normal},
        {"", Priority::normal},           {"highest ", Priority::normal},
        {nullptr, Priority::normal},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, parseThreadPriority(c.text)) << (c.text ? c.text : "(null)");
}

// The description's one set, found by name, with its worker running its jobs.
TEST_F(WorkerMapTest, OneThreadOneSetRunsJobsOnTheWorker) {
    // Outlives the map: the worker touches the job after raising its signal.
    SignalJob job;
    MapHolder map(build("<workers><workerThread name='w0'/>"
                        "<workerSet name='s' jobpoolsize='1024'><worker thread='w0'/></workerSet></workers>"));
    ASSERT_NE(nullptr, map.map);
    VoWorkerSet* set = map->getWorkerSet("s");
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(1u, set->getNumWorkers());
    EXPECT_EQ(2048u, set->getJobPoolSize());
    EXPECT_EQ(nullptr, map->getWorkerSet("S"));
    EXPECT_EQ(nullptr, map->getWorkerSet("w0"));
    EXPECT_EQ(nullptr, map->getWorkerSet(nullptr));
    EXPECT_EQ(this, map->getContext());

    VoWorker* worker = map->getWorker("w0");
    ASSERT_NE(nullptr, worker);
    EXPECT_EQ(worker, set->getWorker(0));
    VoThread* thread = map->getWorkerThread(worker);
    ASSERT_NE(nullptr, thread);
    EXPECT_STREQ("w0", thread->getThreadName());
    EXPECT_STREQ("w0", worker->getName());

    ASSERT_EQ(VO_EOK, set->pushJob(job));
    ASSERT_EQ(VO_EOK, job.done.wait(10000));
    EXPECT_EQ(worker, job.ranBy.load());
}

TEST_F(WorkerMapTest, ThreadAttributesAndDefaults) {
    MapHolder map(build("<m>"
                        "<workerThread name='hi' priority='HIGHEST' core='3' stacksize='0x20000'/>"
                        "<workerThread name='odd' priority='urgent' stacksize='big'/>"
                        "<workerThread name='neg' stacksize='-4096'/>"
                        "<workerThread/>"
                        "<workerSet name='plain'/>"
                        "<workerSet name='bad' jobpoolsize='lots'/>"
                        "</m>"));
    ASSERT_NE(nullptr, map.map);
    EXPECT_EQ(4u, map->getWorkersByThread().size());
    VoWorker* hi = map->getWorker("hi");
    ASSERT_NE(nullptr, hi);
    EXPECT_EQ(static_cast<std::int32_t>(Priority::highest), hi->getPriority());
    EXPECT_EQ(0x20000, hi->getStackSize());
    EXPECT_EQ(0x20000u, map->getWorkerThread(hi)->getStackSize());
    EXPECT_EQ(Priority::highest, map->getWorkerThread(hi)->getPriority());

    VoWorker* odd = map->getWorker("odd");
    ASSERT_NE(nullptr, odd);
    EXPECT_EQ(static_cast<std::int32_t>(Priority::normal), odd->getPriority());
    // No valid stack size: the thread's default.
    EXPECT_EQ(0, odd->getStackSize());
    EXPECT_EQ(VoThread::kDefaultStackSize, map->getWorkerThread(odd)->getStackSize());
    EXPECT_EQ(VoThread::kDefaultStackSize, map->getWorkerThread(map->getWorker("neg"))->getStackSize());
    // A thread without a name is known under the empty one.
    EXPECT_NE(nullptr, map->getWorker(""));

    const unsigned long defaultPool = 2ul * VoWorkerMap::kDefaultJobPoolSize;
    EXPECT_EQ(defaultPool, map->getWorkerSet("plain")->getJobPoolSize());
    EXPECT_EQ(defaultPool, map->getWorkerSet("bad")->getJobPoolSize());
    // Sets without workers run jobs on the pushing thread.
    SignalJob job;
    EXPECT_EQ(VO_EOK, map->getWorkerSet("plain")->pushJob(job));
    EXPECT_EQ(VO_EOK, job.done.poll());
    EXPECT_EQ(nullptr, job.ranBy.load());
}

TEST_F(WorkerMapTest, WorkerListsSkipUnknownThreadsAndRepeats) {
    MapHolder map(build("<m><workerSet name='early'><worker thread='a'/></workerSet>"
                        "<workerThread name='a'/><workerThread name='b'/>"
                        "<workerSet name='s'><worker thread='a'/><worker thread='nobody'/><worker/>"
                        "<worker thread='a'/><worker thread='b'/></workerSet></m>"));
    ASSERT_NE(nullptr, map.map);
    // Threads are read first, whatever the document order.
    EXPECT_EQ(1u, map->getWorkerSet("early")->getNumWorkers());
    EXPECT_EQ(2u, map->getWorkerSet("s")->getNumWorkers());
    EXPECT_EQ(2u, map->getWorker("a")->getNumWorkerSets());
    // Quit signal and one signal per served set.
    EXPECT_EQ(3u, map->getWorker("a")->getWaitableCount());
    EXPECT_EQ(2u, map->getWorker("b")->getWaitableCount());
}

TEST_F(WorkerMapTest, SixtyFourthSetOfOneWorkerIsRefusedWithEdom) {
    std::string text = "<m><workerThread name='w'/><workerThread name='v'/>";
    for (int i = 0; i < 64; ++i)
        text += "<workerSet name='s" + std::to_string(i) + "' jobpoolsize='512'><worker thread='w'/>" +
                "<worker thread='v'/></workerSet>";
    text += "</m>";
    VoErrnoCatch errors;
    MapHolder map(build(text));
    ASSERT_NE(nullptr, map.map);
    EXPECT_EQ(VO_EDOM, errors.m_errno);
    EXPECT_EQ(2u, map->getWorkerSet("s62")->getNumWorkers());
    // The last set keeps neither worker: the rest of its list is skipped.
    VoWorkerSet* last = map->getWorkerSet("s63");
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(0u, last->getNumWorkers());
    EXPECT_EQ(VoWorker::kMaxWaitables, map->getWorker("w")->getWaitableCount());
    EXPECT_EQ(64u, map->getWorker("w")->getNumWorkerSets());
    EXPECT_EQ(63u, map->getWorker("v")->getNumWorkerSets());
}

TEST_F(WorkerMapTest, JobChainsThreadsAndPriorities) {
    MapHolder map(build("<m>"
                        "<jobChain name='two' stacksize='65536'><thread/><thread priority='lowest' core='1'/></jobChain>"
                        "<jobChain name='cmd' commandPriority='highest' commandCore='2'><thread/></jobChain>"
                        "<jobChain><thread/></jobChain>"
                        "<jobChain name='empty'/>"
                        "<jobChain name='nested'><group><thread/></group></jobChain>"
                        "</m>"));
    ASSERT_NE(nullptr, map.map);
    EXPECT_EQ(2u, map->getJobChains().size());
    EXPECT_EQ(nullptr, map->getJobChain("empty"));
    EXPECT_EQ(nullptr, map->getJobChain("nested"));

    VoJcJobChain* two = map->getJobChain("two");
    ASSERT_NE(nullptr, two);
    ASSERT_EQ(2u, two->getJobThreadCount());
    EXPECT_EQ(Priority::aboveNormal, two->getCommandThread()->getPriority());
    EXPECT_EQ(Priority::normal, two->getJobThread(0)->getPriority());
    EXPECT_EQ(Priority::lowest, two->getJobThread(1)->getPriority());
    EXPECT_EQ(65536u, two->getJobThread(0)->getStackSize());
    EXPECT_STREQ("jc_two_1", two->getJobThread(1)->getThreadName());
    EXPECT_FALSE(two->isRunning());

    VoJcJobChain* cmd = map->getJobChain("cmd");
    ASSERT_NE(nullptr, cmd);
    EXPECT_EQ(1u, cmd->getJobThreadCount());
    EXPECT_EQ(Priority::highest, cmd->getCommandThread()->getPriority());
}

TEST_F(WorkerMapTest, DocumentsWithoutRootBuildNoMap) {
    EXPECT_EQ(nullptr, build("<?xml version='1.0'?>"));
    EXPECT_EQ(nullptr, build("<unclosed>"));
    EXPECT_EQ(nullptr, VoWorkerMap::createFromDocument(nullptr, 0, temporary, pool, nullptr));
    MapHolder empty(build("<nothing-here/>"));
    ASSERT_NE(nullptr, empty.map);
    EXPECT_EQ(nullptr, empty->getWorkerSet(""));
}

// The game's own description: every set it names is served by its threads.
TEST_F(WorkerMapTest, GameWorkerMapFile) {
    std::ifstream file(std::string(TZ_DATA_DIR) + "/system/workerMap.xml", std::ios::binary);
    ASSERT_TRUE(file) << "data/system/workerMap.xml";
    std::stringstream text;
    text << file.rdbuf();
    SignalJob jobs[4];
    MapHolder map(build(text.str()));
    ASSERT_NE(nullptr, map.map);
    SignalJob* next = jobs;
    for (const char* name : {"collision", "in_car_characters", "damageSkinning", "livery_compressor"}) {
        VoWorkerSet* set = map->getWorkerSet(name);
        ASSERT_NE(nullptr, set) << name;
        EXPECT_GE(set->getNumWorkers(), 1u) << name;
        SignalJob& job = *next++;
        ASSERT_EQ(VO_EOK, set->pushJob(job)) << name;
        ASSERT_EQ(VO_EOK, job.done.wait(10000)) << name;
        EXPECT_NE(nullptr, job.ranBy.load()) << name;
    }
    // Single-threaded on purpose: no workers, jobs run where they are pushed.
    ASSERT_NE(nullptr, map->getWorkerSet("vehicleSingleThreaded"));
    EXPECT_EQ(0u, map->getWorkerSet("vehicleSingleThreaded")->getNumWorkers());
    EXPECT_GE(map->getJobChains().size(), 1u);
}

using vorn::test::CaptureLog;

// The map's pool refuses everything from the n-th allocation on, for every
// n: the map keeps what fitted, a worker the set lists had no room for is
// skipped with a logged line, each worker waits on exactly the sets that
// count it, and nothing is left behind.
TEST(WorkerMapMemory, AnExhaustedPoolSkipsWorkersItHasNoRoomFor) {
    const std::string text = "<m><workerThread name='a'/><workerThread name='b'/>"
                             "<workerSet name='s'><worker thread='a'/><worker thread='b'/></workerSet>"
                             "<workerSet name='t'><worker thread='b'/></workerSet></m>";
    VoMemorySystem temporary{VoAllocInitialiser(0, "APP_TEMPORARY", nullptr)};
    int total = 0;
    {
        vorn::test::FailingPool counting;
        VoWorkerMap* map = VoWorkerMap::createFromDocument(text.data(), text.size(), temporary, counting, nullptr);
        ASSERT_NE(nullptr, map);
        EXPECT_EQ(2u, map->getWorkerSet("s")->getNumWorkers());
        VoWorkerMap::destroy(map);
        total = counting.allocations();
    }
    bool skipped = false;
    for (int allowed = 0; allowed < total; ++allowed) {
        SCOPED_TRACE(allowed);
        vorn::test::FailingPool failing;
        failing.failAfter(allowed);
        SignalJob jobs[2];  // outlive the map: workers touch a job after its signal
        CaptureLog log;
        VoILog* previous = voGetGlobalTraceLog();
        voSetGlobalTraceLog(&log);
        VoWorkerMap* map = VoWorkerMap::createFromDocument(text.data(), text.size(), temporary, failing, nullptr);
        voSetGlobalTraceLog(previous);
        if (log.text.find("[VoWorkerMap] no memory to add worker '") != std::string::npos) skipped = true;
        if (map) {
            for (const char* workerName : {"a", "b"}) {
                VoWorker* worker = map->getWorker(workerName);
                if (!worker) continue;
                std::uint32_t counted = 0;
                for (const char* setName : {"s", "t"}) {
                    VoWorkerSet* set = map->getWorkerSet(setName);
                    if (!set) continue;
                    for (std::uint32_t i = 0; i < set->getNumWorkers(); ++i) {
                        if (set->getWorker(i) == worker) ++counted;
                        if (i > 0) { EXPECT_LT(set->getWorker(i - 1), set->getWorker(i)); }
                    }
                }
                EXPECT_EQ(worker->getWaitableCount(), 1 + counted) << workerName;
                EXPECT_GE(worker->getNumWorkerSets(), counted) << workerName;
            }
            SignalJob* job = jobs;
            for (const char* setName : {"s", "t"}) {
                VoWorkerSet* set = map->getWorkerSet(setName);
                if (!set) continue;
                if (set->pushJob(*job) == VO_EOK) { EXPECT_EQ(VO_EOK, job->done.wait(10000)) << setName; }
                ++job;
            }
            VoWorkerMap::destroy(map);
        }
        EXPECT_EQ(0u, failing.getSizeUsed());
    }
    EXPECT_TRUE(skipped) << "some step refused a worker";
}
