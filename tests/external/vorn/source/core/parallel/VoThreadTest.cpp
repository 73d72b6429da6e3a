#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>

#include "Carbon/Threads/CPThread.h"
#include "Threads/CHThread.h"
#include "Tovrash/WinBase.h"
#include "core/kernel/VoErrno.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoTask.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoTimer.h"

using namespace vorn;

namespace {

std::uint32_t returnSeven(VoIWaitable&, void*) { return 7; }

// Counts its run, then waits for its stop signal (or for a release).
struct Gate {
    VoSignal entered{false, false};
    VoSignal release{false, false};
    std::atomic<int> runs{0};
};
std::uint32_t waitForStop(VoIWaitable& stop, void* data) {
    auto* gate = static_cast<Gate*>(data);
    gate->runs.fetch_add(1);
    gate->entered.raise();
    return stop.wait(VO_INFINITE) == VO_EOK ? 1u : 2u;
}

// As waitForStop, but returns only once released: the stop is seen while
// the thread is still in its run.
std::uint32_t waitForStopAndRelease(VoIWaitable& stop, void* data) {
    const std::uint32_t result = waitForStop(stop, data);
    static_cast<Gate*>(data)->release.wait(VO_INFINITE);
    return result;
}

// The name as the emulation's thread object holds it, and as the kernel does.
std::string emulatedName(const VoThread& thread) {
    Tovrash::CHThread* object = Tovrash::CHThread::GetCHThreadForThreadId(static_cast<Tovrash::DWORD>(thread.getThreadID()));
    if (!object || !object->GetPThread()) return "<none>";
    return object->GetPThread()->GetName().GetUTF8();
}
std::string kernelName(const VoThread& thread) {
    Tovrash::CHThread* object = Tovrash::CHThread::GetCHThreadForThreadId(static_cast<Tovrash::DWORD>(thread.getThreadID()));
    if (!object || !object->GetPThread()) return "<none>";
    std::ifstream comm("/proc/self/task/" + std::to_string(object->GetPThread()->GetKernelThreadId()) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

TEST(VoThread, RunsOneFunctionPerStartAndKeepsItsExitCode) {
    VoThread thread("runner");
    EXPECT_EQ(thread.getState(), VoThread::State::idle);
    // Never started: the finished signal is not raised.
    EXPECT_EQ(thread.poll(), VO_ETIMEDOUT);

    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(thread.start(&returnSeven, nullptr), VO_EOK);
        ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
        EXPECT_EQ(thread.getExitCode(), 7u);
        EXPECT_EQ(thread.getState(), VoThread::State::idle);
        // Manual reset: stays raised until the next start.
        EXPECT_EQ(thread.wait(0), VO_EOK);
    }
    EXPECT_TRUE(thread == thread.getWaitableHandle());
}

TEST(VoThread, StartWhileRunningAndStopTwiceAreRefused) {
    Gate gate;
    VoThread thread("gated");
    EXPECT_EQ(thread.stop(), VO_EOK);  // idle: nothing changes
    EXPECT_EQ(thread.getState(), VoThread::State::idle);

    ASSERT_EQ(thread.start(&waitForStopAndRelease, &gate), VO_EOK);
    {
        VoErrnoCatch caught;
        EXPECT_EQ(thread.start(&returnSeven, nullptr), VO_EALREADY);
        EXPECT_EQ(caught.m_errno, VO_EALREADY);
    }
    ASSERT_EQ(gate.entered.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(thread.wait(0), VO_ETIMEDOUT);  // running
    EXPECT_EQ(thread.stop(), VO_EOK);
    EXPECT_EQ(thread.getState(), VoThread::State::stopping);
    EXPECT_EQ(thread.stop(), VO_EALREADY);
    EXPECT_EQ(thread.getState(), VoThread::State::stopping);
    gate.release.raise();
    ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(thread.getExitCode(), 1u);
    EXPECT_EQ(thread.getState(), VoThread::State::idle);
    EXPECT_EQ(gate.runs.load(), 1);
}

// A stop raised for a run that returned without looking at it must not end
// the next run before it starts.
TEST(VoThread, StaleStopDoesNotCancelTheNextRun) {
    Gate gate;
    VoSignal release(false, false);
    VoThread thread("stale");
    auto waitThenReturn = [](VoIWaitable&, void* data) -> std::uint32_t {
        static_cast<VoSignal*>(data)->wait(VO_INFINITE);
        return 3;
    };
    ASSERT_EQ(thread.start(waitThenReturn, &release), VO_EOK);
    ASSERT_EQ(thread.stop(), VO_EOK);  // raised, never consumed
    release.raise();
    ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(thread.getExitCode(), 3u);

    ASSERT_EQ(thread.start(&waitForStop, &gate), VO_EOK);
    ASSERT_EQ(gate.entered.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(thread.wait(50), VO_ETIMEDOUT);  // still waiting for its own stop
    EXPECT_EQ(thread.stop(), VO_EOK);
    ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(thread.getExitCode(), 1u);
}

TEST(VoThread, DestructionStopsARunningFunction) {
    Gate gate;
    {
        VoThread thread("doomed");
        ASSERT_EQ(thread.start(&waitForStop, &gate), VO_EOK);
        ASSERT_EQ(gate.entered.wait(VO_INFINITE), VO_EOK);
    }
    EXPECT_EQ(gate.runs.load(), 1);
    // Destroyed while idle, and right after a start: both end.
    { VoThread idle("idle"); }
    {
        VoThread pending("pending");
        pending.start(&returnSeven, nullptr);
    }
}

TEST(VoThread, NamesAreCutTo31AndReachTheEmulation) {
    const std::string forty(40, 'n');
    struct Case {
        const char* given;
        std::string kept;
    } cases[] = {{"worker_3", "worker_3"}, {forty.c_str(), std::string(31, 'n')}, {nullptr, ""}};
    for (const Case& c : cases) {
        VoThread thread(c.given);
        EXPECT_EQ(std::string(thread.getThreadName()), c.kept);
        // After one run the thread body has named itself.
        ASSERT_EQ(thread.start(&returnSeven, nullptr), VO_EOK);
        ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
        if (!c.kept.empty()) {
            EXPECT_EQ(emulatedName(thread), c.kept);
            // Linux keeps 15 bytes of a thread's name.
            EXPECT_EQ(kernelName(thread), c.kept.substr(0, 15));
        }
    }
}

TEST(VoThread, CurrentThreadNameAndId) {
    VoThread thread("namer");
    struct Seen {
        std::uint32_t id = 0;
    } seen;
    auto body = [](VoIWaitable&, void* data) -> std::uint32_t {
        static_cast<Seen*>(data)->id = VoThread::getCurrentThreadID();
        return VoThread::setCurrentThreadName("renamed") == VO_EOK ? 0u : 1u;
    };
    ASSERT_EQ(thread.start(body, &seen), VO_EOK);
    ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(thread.getExitCode(), 0u);
    EXPECT_EQ(seen.id, thread.getThreadID());
    EXPECT_EQ(emulatedName(thread), "renamed");
    EXPECT_NE(VoThread::getCurrentThreadID(), thread.getThreadID());
}

TEST(VoThread, PrioritiesAreKept) {
    using P = VoThread::Priority;
    const struct {
        P priority;
        int win32;
    } table[] = {{P::idle, -15}, {P::lowest, -2},  {P::belowNormal, -1},  {P::normal, 0},
                 {P::aboveNormal, 1}, {P::highest, 2}, {P::timeCritical, 15}};
    VoThread thread("prio");
    for (const auto& row : table) {
        EXPECT_EQ(VoThread::toWin32Priority(row.priority), row.win32);
        ASSERT_EQ(thread.setPriority(row.priority), VO_EOK);
        EXPECT_EQ(Tovrash::GetThreadPriority(thread.getHandle()), row.win32);
        EXPECT_EQ(thread.getPriority(), row.priority);
    }
    // Out of range: applied as normal.
    ASSERT_EQ(thread.setPriority(static_cast<P>(9)), VO_EOK);
    EXPECT_EQ(Tovrash::GetThreadPriority(thread.getHandle()), 0);
    EXPECT_EQ(thread.getPriority(), P::normal);

    P mapped = P::idle;
    EXPECT_FALSE(VoThread::fromWin32Priority(7, mapped));
    EXPECT_EQ(thread.setProcessor(3), VO_EOK);
}

TEST(VoThread, StackSizesAreSummed) {
    const std::int32_t before = VoThread::getTotalStackSize();
    {
        VoThread a("a", 0);
        EXPECT_EQ(a.getStackSize(), 262144u);
        EXPECT_EQ(VoThread::getTotalStackSize(), before + 262144);
        VoThread b("b", 65536);
        EXPECT_EQ(VoThread::getTotalStackSize(), before + 262144 + 65536);
    }
    EXPECT_EQ(VoThread::getTotalStackSize(), before);
}

TEST(VoThreadLocalStorage, EachThreadSeesItsOwnValue) {
    VoThreadLocalStorage slot;
    ASSERT_TRUE(slot.isValid());
    int mine = 1;
    int theirs = 2;
    ASSERT_EQ(slot.setValue(&mine), VO_EOK);
    struct Data {
        VoThreadLocalStorage* slot;
        int* value;
        void* before;
        void* after;
    } data{&slot, &theirs, nullptr, nullptr};
    VoThread thread("tls");
    auto body = [](VoIWaitable&, void* p) -> std::uint32_t {
        auto* d = static_cast<Data*>(p);
        d->before = d->slot->getValue();
        d->slot->setValue(d->value);
        d->after = d->slot->getValue();
        return 0;
    };
    ASSERT_EQ(thread.start(body, &data), VO_EOK);
    ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(data.before, nullptr);
    EXPECT_EQ(data.after, &theirs);
    EXPECT_EQ(slot.getValue(), &mine);
}

// ---- three-phase process and task ---------------------------------------------------

namespace {

class CountingTask : public VoTask {
public:
    explicit CountingTask(bool initialiseResult) : VoTask("counting", nullptr), m_result(initialiseResult) {}
    bool initialise() override {
        ++initialised;
        return m_result;
    }
    void update() override { updates.fetch_add(1); }
    void cleanup() override { ++cleanups; }

    int initialised = 0;
    std::atomic<int> updates{0};
    int cleanups = 0;

private:
    bool m_result;
};

}  // namespace

TEST(VoTask, RunsOnAThreadUntilStopped) {
    CountingTask task(true);
    EXPECT_STREQ(task.getName(), "counting");
    EXPECT_EQ(task.getLog(), nullptr);
    EXPECT_EQ(task.getInitialisedSignal().poll(), VO_ETIMEDOUT);

    VoThread thread("task");
    ASSERT_EQ(thread.start(&VoTask::threadFunction, &task), VO_EOK);
    ASSERT_EQ(task.waitUntilInitialised(VO_INFINITE), VO_EOK);
    EXPECT_FALSE(task.hasInitialiseFailed());
    while (task.updates.load() < 3) Tovrash::Sleep(1);
    EXPECT_EQ(task.getStoppedSignal().poll(), VO_ETIMEDOUT);
    task.stop();  // from another thread than the loop's
    ASSERT_EQ(task.getStoppedSignal().wait(VO_INFINITE), VO_EOK);
    ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(thread.getExitCode(), 1u);
    EXPECT_EQ(task.initialised, 1);
    EXPECT_EQ(task.cleanups, 1);
    EXPECT_FALSE(task.isRunning());
}

// The owner may ask a task to stop before its thread has entered the loop;
// that stop must not be lost (the loop would never end).
TEST(VoTask, StopBeforeTheRunBeginsIsKept) {
    CountingTask task(true);
    task.stop();
    VoThread thread("early_stop");
    ASSERT_EQ(thread.start(&VoTask::threadFunction, &task), VO_EOK);
    ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(thread.getExitCode(), 1u);
    EXPECT_EQ(task.updates.load(), 0);
    EXPECT_EQ(task.cleanups, 1);
    EXPECT_EQ(task.getStoppedSignal().poll(), VO_EOK);

    // The stop is used up: the next run goes on until its own stop.
    ASSERT_EQ(thread.start(&VoTask::threadFunction, &task), VO_EOK);
    while (task.updates.load() < 2) Tovrash::Sleep(1);
    EXPECT_TRUE(task.isRunning());
    task.stop();
    ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(task.initialised, 2);
}

// A start-up waits on the initialised signal; a failed initialise must end
// that wait (after cleanup) and tell the waiter it failed, not hang it.
TEST(VoTask, FailedInitialiseEndsTheWaitAndReportsTheFailure) {
    CountingTask task(false);
    VoThread thread("failing");
    ASSERT_EQ(thread.start(&VoTask::threadFunction, &task), VO_EOK);
    ASSERT_EQ(task.waitUntilInitialised(10000), VO_ECANCELED);
    EXPECT_EQ(task.cleanups, 1);
    EXPECT_TRUE(task.hasInitialiseFailed());
    ASSERT_EQ(thread.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(thread.getExitCode(), 0u);
    EXPECT_EQ(task.updates.load(), 0);
    EXPECT_EQ(task.getStoppedSignal().poll(), VO_EOK);

    VoErrnoCatch caught;
    VoSignal unused;
    EXPECT_EQ(VoTask::threadFunction(unused, nullptr), 0u);
    EXPECT_EQ(caught.m_errno, VO_EINVAL);
}

// ---- timer ------------------------------------------------------------------------------

TEST(VoTimer, PausedTimeIsNotCounted) {
    VoTimer outer;  // runs throughout, so it has seen at least what the timer saw
    VoTimer timer;
    EXPECT_FALSE(timer.isPaused());
    EXPECT_GE(timer.getElapsedMilliseconds(), 0.0);

    timer.pause(true);
    ASSERT_TRUE(timer.isPaused());
    const double atPause = timer.getElapsedMilliseconds();
    Tovrash::Sleep(20);
    EXPECT_EQ(timer.getElapsedMilliseconds(), atPause);  // frozen while paused
    timer.pause(true);                                   // again: no change
    EXPECT_EQ(timer.getElapsedMilliseconds(), atPause);
    timer.pause(false);
    EXPECT_FALSE(timer.isPaused());
    // The slept span is gone: right after resuming we are (about) where we paused.
    const double resumed = timer.getElapsedMilliseconds();
    const double total = outer.getElapsedMilliseconds();
    EXPECT_GE(resumed, atPause);
    // Sleep lasts at least its 20 ms, and they are left out (no upper bound on
    // how slow the machine is).
    EXPECT_LE(resumed, total - 20.0);
    timer.pause(false);  // resuming a running timer: no change
    EXPECT_FALSE(timer.isPaused());

    timer.pause(true);
    timer.reset();
    EXPECT_TRUE(timer.isPaused());
    EXPECT_EQ(timer.getElapsedMilliseconds(), 0.0);
    EXPECT_GT(voGetTickFrequencyHz(), 0);
}
