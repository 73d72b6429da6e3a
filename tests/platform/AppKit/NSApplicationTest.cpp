// The headless application loop: posted events, timers, the dispatch main
// queue, nested runs, the quit signals (in child processes of this test
// program) and running applications.

#include "AppKit/NSApplication.h"
#include "AppKit/NSRunningApplication.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

NSEvent AppEvent(std::int16_t subtype, std::intptr_t data1 = 0) {
    NSEvent event;
    event.type = NSEventTypeApplicationDefined;
    event.subtype = subtype;
    event.data1 = data1;
    return event;
}

dispatch_time_t In(double seconds) {
    return dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(seconds * 1e9));
}

// Runs this test program again with one test selected and a mode in the
// environment; answers the wait status.
// Signals are sent once the child says it listens (or has ended, or after
// 60 s), then after `firstDelay`: a slow start under a sanitizer must not
// meet a signal's default action.
int RunChild(const std::string& test, const std::string& mode, std::vector<int> signals = {},
             double firstDelay = 0.5, double between = 0.2) {
    std::string filter = "--gtest_filter=" + test;
    std::string self = "/proc/self/exe";
    std::vector<char*> argv = {self.data(), filter.data(), nullptr};
    int ready[2] = {-1, -1};
    if (pipe(ready) != 0) return -1;
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> env = {"NSAPP_CHILD=" + mode, "NSAPP_READY_FD=" + std::to_string(ready[1])};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data());
    close(ready[1]);
    if (spawned != 0) {
        close(ready[0]);
        return -1;
    }
    if (!signals.empty()) {
        pollfd wait{ready[0], POLLIN, 0};
        poll(&wait, 1, 60000);
    }
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::duration<double>(firstDelay));
    for (int signal : signals) {
        kill(pid, signal);
        std::this_thread::sleep_for(std::chrono::duration<double>(between));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::string ChildMode() {
    const char* mode = std::getenv("NSAPP_CHILD");
    return mode ? mode : "";
}

// In a child: tells the parent the quit signals are listened to now.
void AnnounceListening() {
    const char* fd = std::getenv("NSAPP_READY_FD");
    if (!fd) return;
    const int descriptor = std::atoi(fd);
    const char byte = 'r';
    if (write(descriptor, &byte, 1) != 1) std::_Exit(98);
    close(descriptor);
}

}  // namespace

TEST(NSApplication, PostedEventsComeInOrderAndAtStartFirst) {
    NSApplication* app = NSApplication::sharedApplication();
    app->postEvent(AppEvent(1), false);
    app->postEvent(AppEvent(2), false);
    app->postEvent(AppEvent(3), true);
    NSEvent event;
    std::vector<int> seen;
    while (app->nextEventMatchingMask(NSEventMaskAny, DISPATCH_TIME_NOW, NSDefaultRunLoopMode, true, &event))
        seen.push_back(event.subtype);
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
    // Peeking leaves the event queued.
    app->postEvent(AppEvent(4), false);
    ASSERT_TRUE(app->nextEventMatchingMask(NSEventMaskAny, DISPATCH_TIME_NOW, NSDefaultRunLoopMode, false, &event));
    EXPECT_EQ(app->queuedEventCount(), 1u);
    ASSERT_TRUE(app->nextEventMatchingMask(NSEventMaskAny, DISPATCH_TIME_NOW, NSDefaultRunLoopMode, true, &event));
    EXPECT_EQ(app->queuedEventCount(), 0u);
}

TEST(NSApplication, TimersRunInDeadlineOrderWhileWaiting) {
    NSApplication* app = NSApplication::sharedApplication();
    std::vector<int> order;
    app->performSelectorAfterDelay([&] { order.push_back(2); }, 0.06);
    app->performSelectorAfterDelay([&] { order.push_back(1); }, 0.02);
    app->performSelectorAfterDelay([&] { order.push_back(3); }, 0.06);  // same time: in posting order
    const auto start = std::chrono::steady_clock::now();
    NSEvent event;
    EXPECT_FALSE(app->nextEventMatchingMask(NSEventMaskAny, In(0.15), NSDefaultRunLoopMode, true, &event));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(waited, 0.14);
    EXPECT_LT(waited, 1.0);
}

// Work queued on the dispatch main queue from another thread wakes a loop
// that waits for ever.
TEST(NSApplication, MainQueueWorkWakesTheLoop) {
    NSApplication* app = NSApplication::sharedApplication();
    std::atomic<bool> ran{false};
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        dispatch_async(dispatch_get_main_queue(), [&] {
            ran = true;
            app->stop();
        });
    });
    app->run();
    poster.join();
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(app->isRunning());
}

TEST(NSApplication, StopLeavesOnlyTheInnermostRun) {
    NSApplication* app = NSApplication::sharedApplication();
    std::vector<std::string> trace;
    app->performSelectorAfterDelay(
        [&] {
            trace.push_back("inner start");
            app->performSelectorAfterDelay([&] { app->stop(); }, 0.01);
            app->run();
            trace.push_back("inner end");
            app->performSelectorAfterDelay([&] { app->stop(); }, 0.01);
        },
        0.0);
    app->run();
    trace.push_back("outer end");
    EXPECT_EQ(trace, (std::vector<std::string>{"inner start", "inner end", "outer end"}));
}

TEST(NSApplication, OtherThreadsCannotTakeEvents) {
    NSApplication* app = NSApplication::sharedApplication();
    app->postEvent(AppEvent(7), false);
    bool took = true;
    std::thread([&] {
        NSEvent event;
        took = app->nextEventMatchingMask(NSEventMaskAny, DISPATCH_TIME_NOW, NSDefaultRunLoopMode, true, &event);
    }).join();
    EXPECT_FALSE(took);
    EXPECT_EQ(app->queuedEventCount(), 1u);
    NSEvent event;
    app->nextEventMatchingMask(NSEventMaskAny, DISPATCH_TIME_NOW, NSDefaultRunLoopMode, true, &event);
}

// ---- quit signals, each in a child process ----

// Child: the quit handler stops the application and the exit status is the
// signal that became the quit event.
TEST(NSApplicationSignalChild, QuitEventStopsTheApplication) {
    if (ChildMode() != "quit") GTEST_SKIP() << "runs as a child process";
    NSApplication* app = NSApplication::sharedApplication();
    int signal = 0;
    NSAppleEventManager::sharedAppleEventManager()->setEventHandler(
        [&](const NSAppleEventDescriptor& event) {
            signal = event.signal;
            app->stop();
        },
        kCoreEventClass, kAEQuitApplication);
    AnnounceListening();
    // Listening blocks nothing: child processes keep the signals' defaults.
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    if (sigismember(&blocked, SIGTERM) || sigismember(&blocked, SIGINT) || sigismember(&blocked, SIGHUP))
        std::_Exit(99);
    app->run();
    std::_Exit(signal);
}

// Child: the quit handler takes long; the second signal ends the process.
TEST(NSApplicationSignalChild, SlowQuit) {
    if (ChildMode() != "slow") GTEST_SKIP() << "runs as a child process";
    NSAppleEventManager::sharedAppleEventManager()->setEventHandler(
        [](const NSAppleEventDescriptor&) { std::this_thread::sleep_for(std::chrono::seconds(20)); },
        kCoreEventClass, kAEQuitApplication);
    AnnounceListening();
    NSApplication::sharedApplication()->run();
    std::_Exit(0);
}

// Child: a signal taken by another thread reaches the main loop, while 8
// threads post main-thread work.
TEST(NSApplicationSignalChild, SignalsWhileThreadsPostWork) {
    if (ChildMode() != "busy") GTEST_SKIP() << "runs as a child process";
    std::atomic<bool> early{false};
    std::thread before([&] {
        while (!early.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    NSApplication* app = NSApplication::sharedApplication();
    std::atomic<int> quits{0};
    std::atomic<int> handled{0};
    NSAppleEventManager::sharedAppleEventManager()->setEventHandler(
        [&](const NSAppleEventDescriptor& event) { quits += event.signal == SIGHUP ? 1 : 100; }, kCoreEventClass,
        kAEQuitApplication);
    constexpr int kThreads = 8, kEach = 5000;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                if (i % 2)
                    dispatch_async(dispatch_get_main_queue(), [&] { ++handled; });
                else
                    app->performSelectorAfterDelay([&] { ++handled; }, 0);
            }
        });
    pthread_kill(before.native_handle(), SIGHUP);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((handled.load() < kThreads * kEach || quits.load() == 0) && std::chrono::steady_clock::now() < deadline) {
        NSEvent event;
        app->nextEventMatchingMask(NSEventMaskAny, In(0.01), NSDefaultRunLoopMode, true, &event);
    }
    for (auto& poster : posters) poster.join();
    early = true;
    before.join();
    std::_Exit(handled.load() == kThreads * kEach && quits.load() == 1 ? 0 : 1);
}

TEST(NSApplicationSignals, EachQuitSignalBecomesTheQuitEvent) {
    if (!ChildMode().empty()) GTEST_SKIP();
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const int status = RunChild("NSApplicationSignalChild.QuitEventStopsTheApplication", "quit", {signal});
        ASSERT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), signal);
    }
}

TEST(NSApplicationSignals, SecondSignalDuringTheQuitEndsTheProcessAtOnce) {
    if (!ChildMode().empty()) GTEST_SKIP();
    const auto start = std::chrono::steady_clock::now();
    const int status = RunChild("NSApplicationSignalChild.SlowQuit", "slow", {SIGINT, SIGTERM});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_LT(took, 10.0);
}

TEST(NSApplicationSignals, SignalArrivesWhileThreadsPostMainThreadWork) {
    if (!ChildMode().empty()) GTEST_SKIP();
    const int status = RunChild("NSApplicationSignalChild.SignalsWhileThreadsPostWork", "busy", {}, 0.0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- running applications and tasks ----

TEST(NSRunningApplication, CurrentApplicationOutsideABundle) {
    const NSRunningApplication self = NSRunningApplication::currentApplication();
    ASSERT_TRUE(self.isValid());
    EXPECT_EQ(self.processIdentifier(), static_cast<int>(getpid()));
    EXPECT_TRUE(self.bundleIdentifier().empty());
    EXPECT_EQ(self.executablePath().rfind(self.bundlePath() + "/", 0), 0u);
    EXPECT_TRUE(NSRunningApplication::runningApplicationsWithBundleIdentifier("").empty());
    EXPECT_FALSE(NSRunningApplication::withProcessIdentifier(0).isValid());
}

TEST(NSRunningApplication, ActivationReachesTheListeningApplication) {
    NSApplication* app = NSApplication::sharedApplication();
    const NSRunningApplication self = NSRunningApplication::currentApplication();
    // The listener stays for the whole process: it counts in a static, not
    // in this test's frame.
    static std::atomic<int> activations{0};
    activations = 0;
    ASSERT_TRUE(NSRunningApplication::listenForActivation([] { ++activations; }));
    std::thread asker([&] { EXPECT_TRUE(self.activateWithOptions(NSApplicationActivateIgnoringOtherApps)); });
    asker.join();
    NSEvent event;
    for (int i = 0; i < 100 && activations == 0; ++i)
        app->nextEventMatchingMask(NSEventMaskAny, In(0.01), NSDefaultRunLoopMode, true, &event);
    EXPECT_EQ(activations.load(), 1);
    // A process that does not listen is not activated.
    EXPECT_FALSE(NSRunningApplication::withProcessIdentifier(1).activateWithOptions(0));
}

TEST(NSTask, LaunchesAndWaits) {
    NSTask task;
    task.setLaunchPath("/bin/sh");
    task.setArguments({"/bin/sh", "-c", "exit 3"});
    ASSERT_TRUE(task.launch());
    EXPECT_GT(task.processIdentifier(), 0);
    EXPECT_EQ(task.waitUntilExit(), 3);
    NSTask missing;
    missing.setLaunchPath("/nonexistent/program");
    EXPECT_FALSE(missing.launch());
}

// Child: this copy listens for activation but never runs its loop (a copy
// stuck in its start-up); askers beyond the listening queue are not held.
TEST(NSRunningApplicationChild, AnUnansweredActivationDoesNotHoldTheAsker) {
    if (ChildMode() != "unanswered") GTEST_SKIP() << "runs as a child process";
    if (!NSRunningApplication::listenForActivation([] {})) std::_Exit(98);
    const NSRunningApplication self = NSRunningApplication::currentApplication();
    std::atomic<bool> done{false};
    std::thread asker([&] {
        for (int i = 0; i < 32; ++i) self.activateWithOptions(NSApplicationActivateIgnoringOtherApps);
        done = true;
    });
    for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) std::_Exit(1);  // the asker waits for ever: leave it behind
    asker.join();
    std::_Exit(0);
}

TEST(NSRunningApplication, AnUnansweredActivationDoesNotHoldTheAsker) {
    if (!ChildMode().empty()) GTEST_SKIP();
    // The child runs as a link of this program in a folder of its own: an
    // application of its own, whose listening address this process (which
    // listens as well) does not take.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string folder = std::string(self).substr(0, std::string(self).rfind('/')) + "/unansweredXXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string copy = folder + "/program";
    ASSERT_EQ(link(self, copy.c_str()), 0);
    std::string filter = "--gtest_filter=NSRunningApplicationChild.AnUnansweredActivationDoesNotHoldTheAsker";
    std::vector<char*> argv = {const_cast<char*>(copy.c_str()), filter.data(), nullptr};
    std::vector<std::string> env = {"NSAPP_CHILD=unanswered"};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, copy.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(copy.c_str());
    rmdir(folder.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);  // 1: the asker was held; 98: no listener
}
