#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../kernel/VoContainerTestPool.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoJcJobChain.h"
#include "core/parallel/VoThread.h"

using namespace vorn;

namespace {

// A job record laid out as job threads expect it: 152 bytes, the entry
// function at byte 136, the rest the job's own.
struct alignas(8) Record {
    std::atomic<int> runs{0};
    std::atomic<bool> returned{false};
    std::atomic<void*> scratch{nullptr};
    std::atomic<int>* counter = nullptr;
    std::uint8_t unused[136 - 24] = {};
    jc::JobEntry entry = &Record::count;
    std::uint8_t tail[8] = {};

    static void count(void* record, void* scratch) {
        auto* self = static_cast<Record*>(record);
        self->scratch.store(scratch);
        // Write over the whole scratch area's ends: it is this thread's alone.
        static_cast<std::uint8_t*>(scratch)[0] = 1;
        static_cast<std::uint8_t*>(scratch)[VoJcJobChain::kScratchSize - 1] = 1;
        self->runs.fetch_add(1);
        if (self->counter) self->counter->fetch_add(1);
        self->returned.store(true);
    }
};
static_assert(sizeof(Record) == jc::kJobRecordSize);

std::size_t entryOffset() {
    Record r;
    return static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(&r.entry) - reinterpret_cast<std::uint8_t*>(&r));
}

struct JobChainTest : ::testing::Test {
    VoMemorySystem pool{VoAllocInitialiser(0, "jobchain_test", nullptr)};

    std::unique_ptr<VoJcJobChain> make(unsigned count, const char* name = "t") {
        return std::make_unique<VoJcJobChain>(&pool, count, name, 0);
    }
    static void program(VoJcJobChain& chain, std::initializer_list<std::uint64_t> words) {
        std::uint64_t* list = chain.getCommandList();
        std::size_t i = 0;
        for (std::uint64_t word : words) list[i++] = word;
    }
    static void stop(VoJcJobChain& chain) {
        EXPECT_EQ(VO_EOK, chain.shutdown());
        EXPECT_EQ(VO_EOK, chain.waitForShutdown());
    }
};

}  // namespace

TEST_F(JobChainTest, ThreadNamesAndCommandConstants) {
    ASSERT_EQ(jc::kJobEntryOffset, entryOffset());
    auto chain = make(3, "sim");
    ASSERT_EQ(3u, chain->getJobThreadCount());
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ("jc_sim_" + std::to_string(i), chain->getJobThread(i)->getThreadName());
        void* scratch = chain->getScratch(i);
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(scratch) % VoJcJobChain::kScratchAlignment);
    }
    EXPECT_EQ(nullptr, chain->getJobThread(3));
    EXPECT_STREQ("jc_sim_cmd", chain->getCommandThread()->getThreadName());
    EXPECT_EQ(VoJcJobChain::kCommandStackSize, chain->getCommandThread()->getStackSize());

    EXPECT_EQ(62u, chain->getCommandListSize());
    for (unsigned i = 0; i < 62; ++i) EXPECT_EQ(0u, chain->getCommandList()[i]);
    EXPECT_EQ(15u, chain->getGuardCommand());
    EXPECT_EQ(0xFFFFFFF0u, chain->getSignalFinishedCommand());
    const std::uint64_t reset = chain->getResetPcCommand();
    EXPECT_EQ(1u, reset & 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(chain->getCommandList()), reset & ~std::uint64_t{1});

    // Names longer than a thread name keeps are cut to 31 characters.
    auto longName = make(1, "a_chain_name_that_is_much_too_long");
    EXPECT_STREQ("jc_a_chain_name_that_is_much_to", longName->getJobThread(0)->getThreadName());
}

TEST_F(JobChainTest, OwnershipAndShutdownOfAChainNeverRun) {
    auto chain = make(2);
    VoErrnoCatch caught;
    EXPECT_EQ(VO_EPERM, chain->releaseOwnership());
    EXPECT_EQ(VO_EOK, chain->aquireOwnership());
    EXPECT_EQ(VO_EPERM, chain->aquireOwnership());
    EXPECT_EQ(VO_EPERM, caught.m_errno);
    EXPECT_EQ(VO_EOK, chain->releaseOwnership());
    EXPECT_EQ(VO_EPERM, chain->releaseOwnership());

    EXPECT_EQ(VO_EOK, chain->shutdown());
    EXPECT_FALSE(chain->isRunning());
    EXPECT_EQ(VoThread::State::idle, chain->getJobThread(0)->getState());
    EXPECT_EQ(VoThread::State::idle, chain->getCommandThread()->getState());
    EXPECT_EQ(VO_EOK, chain->waitForShutdown());
}

TEST_F(JobChainTest, SyncWaitsForEveryJobBeforeSignalFinished) {
    auto chain = make(2);
    Record a, b;
    program(*chain, {jc::job(&a), jc::job(&b), jc::sync(), chain->getSignalFinishedCommand(), jc::kJumpToSelf});
    ASSERT_EQ(VO_EOK, chain->run());
    ASSERT_EQ(VO_EOK, chain->waitForFinished());
    EXPECT_TRUE(a.returned.load());
    EXPECT_TRUE(b.returned.load());
    EXPECT_EQ(1, a.runs.load());
    EXPECT_EQ(1, b.runs.load());
    std::set<void*> scratches{chain->getScratch(0), chain->getScratch(1)};
    EXPECT_EQ(1u, scratches.count(a.scratch.load()));
    EXPECT_EQ(1u, scratches.count(b.scratch.load()));
    stop(*chain);
}

TEST_F(JobChainTest, JobListsEmptyAndLongerThanTheRing) {
    auto chain = make(4);
    std::vector<Record> records(300);
    std::atomic<int> total{0};
    for (Record& r : records) r.counter = &total;
    jc::JobList empty{0, 0, records.data()};
    jc::JobList all{300, 0, records.data()};
    program(*chain, {jc::jobList(&empty), jc::sync(), chain->getSignalFinishedCommand(), jc::kJumpToSelf,
                     jc::jobList(&all), jc::sync(), chain->getSignalFinishedCommand(), jc::kJumpToSelf});
    ASSERT_EQ(VO_EOK, chain->run());
    ASSERT_EQ(VO_EOK, chain->waitForFinished());
    EXPECT_EQ(0, total.load());  // the empty list queued nothing and the program went on

    jc::store(&chain->getCommandList()[3], jc::kNop);
    EXPECT_EQ(VO_EOK, chain->jtsCleared());
    ASSERT_EQ(VO_EOK, chain->waitForFinished());
    EXPECT_EQ(300, total.load());
    for (Record& r : records) ASSERT_EQ(1, r.runs.load());
    stop(*chain);
}

TEST_F(JobChainTest, CallsNestTwoDeepAndReturn) {
    auto chain = make(2);
    Record a, b, c;
    alignas(8) std::uint64_t inner[] = {jc::job(&b), jc::sync(), jc::ret()};
    alignas(8) std::uint64_t outer[] = {jc::job(&a), jc::call(inner), jc::job(&c), jc::ret()};
    program(*chain, {jc::call(outer), jc::sync(), chain->getSignalFinishedCommand(), jc::kJumpToSelf});
    ASSERT_EQ(VO_EOK, chain->run());
    ASSERT_EQ(VO_EOK, chain->waitForFinished());
    EXPECT_EQ(1, a.runs.load());
    EXPECT_EQ(1, b.runs.load());
    EXPECT_EQ(1, c.runs.load());
    stop(*chain);
}

TEST_F(JobChainTest, JumpToSelfHoldsUntilTheOwnerRewritesTheWord) {
    auto chain = make(1);
    Record a, b;
    program(*chain, {jc::job(&a), jc::sync(), chain->getSignalFinishedCommand(), jc::kJumpToSelf, jc::job(&b),
                     jc::sync(), chain->getSignalFinishedCommand(), jc::kJumpToSelf});
    ASSERT_EQ(VO_EOK, chain->run());
    ASSERT_EQ(VO_EOK, chain->waitForFinished());
    EXPECT_EQ(1, a.runs.load());
    EXPECT_EQ(0, b.runs.load());  // behind the jump to self
    jc::store(&chain->getCommandList()[3], jc::kNop);
    ASSERT_EQ(VO_EOK, chain->jtsCleared());
    ASSERT_EQ(VO_EOK, chain->waitForFinished());
    EXPECT_EQ(1, b.runs.load());
    EXPECT_EQ(1, a.runs.load());
    stop(*chain);
}

// Each pass: the job list, a sync, signal finished, then a guard that the
// next run() opens; a reset of the program counter starts the next pass.
TEST_F(JobChainTest, SixteenJobThreadsRunEveryJobOncePerPass) {
    constexpr int kJobs = 400;  // more than the ring holds
    constexpr int kPasses = 8;
    auto chain = make(16, "sixteen");
    ASSERT_EQ(16u, chain->getJobThreadCount());
    std::vector<Record> records(kJobs);
    std::atomic<int> total{0};
    for (Record& r : records) r.counter = &total;
    jc::JobList list{kJobs, 0, records.data()};
    program(*chain, {jc::jobList(&list), jc::sync(), chain->getSignalFinishedCommand(), chain->getGuardCommand(),
                     chain->getResetPcCommand()});
    ASSERT_EQ(VO_EOK, chain->aquireOwnership());
    ASSERT_EQ(VO_EOK, chain->run());
    for (int pass = 1; pass <= kPasses; ++pass) {
        ASSERT_EQ(VO_EOK, chain->waitForFinished());
        ASSERT_EQ(pass * kJobs, total.load());
        for (Record& r : records) ASSERT_EQ(pass, r.runs.load());
        if (pass < kPasses) {
            ASSERT_EQ(VO_EOK, chain->run());
        }
    }
    std::set<void*> scratches;
    for (unsigned i = 0; i < 16; ++i) scratches.insert(chain->getScratch(i));
    for (Record& r : records) ASSERT_EQ(1u, scratches.count(r.scratch.load()));
    EXPECT_EQ(VO_EOK, chain->releaseOwnership());
    stop(*chain);  // also lets the waiting guard pass
    EXPECT_EQ(kPasses * kJobs, total.load());
}

TEST_F(JobChainTest, GuardPassesAfterTwoRunsMadeBeforeItWasReached) {
    auto chain = make(1);
    program(*chain, {jc::kJumpToSelf, chain->getGuardCommand(), chain->getSignalFinishedCommand(),
                     chain->getGuardCommand(), chain->getSignalFinishedCommand(), jc::kJumpToSelf});
    ASSERT_EQ(VO_EOK, chain->run());  // starts; the program holds on word 0
    ASSERT_EQ(VO_EOK, chain->run());
    ASSERT_EQ(VO_EOK, chain->run());  // the guard count goes below zero
    jc::store(&chain->getCommandList()[0], jc::kNop);
    chain->jtsCleared();
    ASSERT_EQ(VO_EOK, chain->waitForFinished());  // passed once
    ASSERT_EQ(VO_EOK, chain->run());
    ASSERT_EQ(VO_EOK, chain->waitForFinished());  // the second guard needs its own run
    stop(*chain);
}

TEST_F(JobChainTest, EndAndUndefinedWordsHoldUntilShutdown) {
    for (std::uint64_t word : {jc::end(), std::uint64_t{0x1F}, std::uint64_t{0x3F}, jc::ret()}) {
        SCOPED_TRACE(word);
        auto chain = make(2);
        Record a;
        program(*chain, {jc::job(&a), jc::sync(), chain->getSignalFinishedCommand(), word, jc::job(&a)});
        ASSERT_EQ(VO_EOK, chain->run());
        ASSERT_EQ(VO_EOK, chain->waitForFinished());
        stop(*chain);
        EXPECT_EQ(1, a.runs.load());
    }
    // A third nested call would overflow the two-entry return stack: held too.
    auto chain = make(1);
    alignas(8) std::uint64_t third[] = {jc::ret()};
    alignas(8) std::uint64_t second[] = {jc::call(third), jc::ret()};
    alignas(8) std::uint64_t first[] = {chain->getSignalFinishedCommand(), jc::call(second), jc::ret()};
    program(*chain, {jc::call(first), chain->getSignalFinishedCommand(), jc::kJumpToSelf});
    ASSERT_EQ(VO_EOK, chain->run());
    ASSERT_EQ(VO_EOK, chain->waitForFinished());
    stop(*chain);
}

TEST_F(JobChainTest, ShutdownDuringWorkRunsHandedOutJobsOnceAndEnds) {
    for (int round = 0; round < 10; ++round) {
        auto chain = make(3);
        std::vector<Record> records(600);
        jc::JobList list{600, 0, records.data()};
        program(*chain, {jc::jobList(&list), jc::sync(), jc::jobList(&list), jc::sync(), jc::end()});
        ASSERT_EQ(VO_EOK, chain->run());
        stop(*chain);
        for (Record& r : records) ASSERT_LE(r.runs.load(), 2);
        EXPECT_EQ(VO_EOK, chain->shutdown());  // again: nothing more to do
    }
}

TEST_F(JobChainTest, DestroyingARunningChainStopsIt) {
    Record a;
    {
        auto chain = make(4);
        program(*chain, {jc::job(&a), jc::sync(), chain->getSignalFinishedCommand(), chain->getGuardCommand()});
        ASSERT_EQ(VO_EOK, chain->run());
        ASSERT_EQ(VO_EOK, chain->waitForFinished());
    }
    EXPECT_EQ(1, a.runs.load());
    std::size_t used = pool.getSizeUsed();
    { auto chain = make(2); }
    EXPECT_EQ(used, pool.getSizeUsed());
}

TEST_F(JobChainTest, APoolThatCannotGiveTheMemoryLeavesAnInertChain) {
    for (int allowed : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(allowed);
        vorn::test::FailingPool failing;
        failing.failAfter(allowed);
        VoErrnoCatch caught;
        {
            VoJcJobChain chain(&failing, 2, "short", 0);
            EXPECT_EQ(VO_ENOMEM, caught.m_errno);
            EXPECT_EQ(0u, chain.getJobThreadCount());
            EXPECT_EQ(VO_ENOMEM, chain.run());
            EXPECT_EQ(VO_EOK, chain.shutdown());
            EXPECT_EQ(VO_EOK, chain.waitForShutdown());
        }
        EXPECT_EQ(0u, failing.getSizeUsed());
    }
}

// Jobs of a chain without job threads would never run and its first sync
// would block for ever: such a chain is refused and stays inert.
TEST_F(JobChainTest, NoJobThreadsGivesAnInertChain) {
    const std::size_t used = pool.getSizeUsed();
    Record a;
    {
        VoErrnoCatch caught;
        auto chain = make(0);
        EXPECT_EQ(VO_EINVAL, caught.m_errno);
        EXPECT_EQ(0u, chain->getJobThreadCount());
        EXPECT_EQ(nullptr, chain->getCommandThread());
        ASSERT_EQ(VO_EINVAL, chain->run());
        program(*chain, {jc::job(&a), jc::sync(), chain->getSignalFinishedCommand(), jc::kJumpToSelf});
        EXPECT_EQ(VO_EINVAL, chain->run());
        EXPECT_EQ(VO_EINVAL, chain->waitForFinished()) << "nothing will signal";
        EXPECT_FALSE(chain->isRunning());
        stop(*chain);
    }
    EXPECT_EQ(0, a.runs.load());
    EXPECT_EQ(used, pool.getSizeUsed());
}
