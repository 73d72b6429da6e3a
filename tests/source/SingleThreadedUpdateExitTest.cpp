// The exit stage: the system's exit request (the online service's shutdown
// callback) winds the game down over ten frames and ends the process.

#include "SingleThreadedUpdateExit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>

#include "API/GlimAPI.h"
#include "Fake/Common/CFakeCallbacks.h"
#include "TaskTestSupport.h"
#include "achievements/VoAchievementsSteam.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoSingleton.h"
#include "core/parallel/VoSignal.h"
#include "core/system_events/VoSystemEventMonitor.h"

namespace {

using TZK4::SingleThreadedUpdate::Exit;

class ExitStageTest : public tovrash_test::GameFolderTest {};

// Ends the child with a status the parent reads as this check failing.
void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::_Exit(3);
}

// In the child: the global log, the monitor and an update task as the
// application has them, then frames until the stage ends the process.
void RunUntilExit() {
    auto* log = new vorn::VoLogWin();
    Require(log->open("exit.txt", "C:\\Game"), "log opened");
    vorn::VoSingleton<vorn::VoLogWin*>::it() = log;

    // The services' linkage the game runs with, which delivers callbacks.
    glim_init();
    Require(glim_set_linkage(1) == 1, "linkage");
    tasktest::TaskServices services;
    auto task = services.makeUpdateTask(services.update);
    Exit::s_updateTask = task.get();
    static vorn::VoAchievementsSteam achievements;
    Exit::m_achievements = &achievements;
    // An earlier test of this process may have made the monitor before any
    // linkage existed, its callbacks registered nowhere: in this child it is
    // made anew (the old one is left as it is), as the game makes it after
    // the linkage.
    vorn::VoSystemEventMonitor& monitor = vorn::VoSingleton<vorn::VoSystemEventMonitor>::it();
    new (&monitor) vorn::VoSystemEventMonitor();
    Require(monitor.initialise(services.objects, nullptr, 0) == vorn::VO_EOK, "monitor initialised");
    monitor.m_realTimeStep = 0.016f;

    Exit stage;
    const double step = 0.016;
    for (int frame = 0; frame < 3; ++frame) {
        monitor.update(step);
        stage.update(step);
    }
    Require(!Exit::m_exitMessageReceived, "no request without the callback");

    // Callback 704: the service is shutting down.
    CFakeCallbacks::Get()->QueueCallback(SteamShutdown_t{});
    for (int frame = 1; frame <= 10; ++frame) {
        monitor.update(step);
        stage.update(step);
        Require(Exit::m_exitMessageReceived, "request seen");
        Require(task->isPreparingToExit() == (frame == 10), "update task told on the tenth frame only");
    }

    // A start-up step holding the exit mutex on another thread holds the
    // shutdown off; it goes through on the first frame after.
    vorn::VoSignal held(false, false);
    vorn::VoSignal release(false, false);
    std::thread holder([&] {
        Exit::m_exitMutex.wait(0xFFFFFFFFu);
        held.raise();
        release.wait(0xFFFFFFFFu);
        Exit::m_exitMutex.release();
    });
    held.wait(0xFFFFFFFFu);
    monitor.update(step);
    stage.update(step);
    Require(Exit::m_exiting, "shutdown begun");
    Require(achievements.isStopped(), "achievements stopped before the mutex is tried");
    std::fprintf(stderr, "held off by the mutex\n");
    release.raise();
    holder.join();

    monitor.update(step);
    stage.update(step);
    std::fprintf(stderr, "still running\n");
}

#if defined(__SANITIZE_THREAD__)
#define EXIT_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define EXIT_TEST_THREAD_SANITIZER 1
#endif
#endif

// The thread sanitiser runs a thread of its own once any other was made.
#ifdef EXIT_TEST_THREAD_SANITIZER
constexpr int kOwnThreads = 2;
#else
constexpr int kOwnThreads = 1;
#endif

// Threads an earlier test waited for through their handles may still be on
// their way out: forking beside one can leave a lock it holds held in the
// child, and the thread sanitiser refuses the child any thread of its own.
bool WaitForLeavingThreads(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::error_code error;
        int threads = 0;
        for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
             it.increment(error))
            ++threads;
        if (error || threads <= kOwnThreads) return !error;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(ExitStageTest, ShutdownCallbackEndsTheProcessWithStatusZeroAfterTenFrames) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_TRUE(WaitForLeavingThreads(std::chrono::seconds(5))) << "a thread of an earlier test is still running";
    EXPECT_EXIT(RunUntilExit(), ::testing::ExitedWithCode(0), "held off by the mutex");
    EXPECT_EQ("[SYSTEM] Shutting down application.\n", Get("logs/exit.txt"));
}

}  // namespace
