#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CoreFoundation/CFRunLoop.h"

TEST(CFRunLoop, BlocksRunOnTheThreadThatRunsTheLoop) {
    std::atomic<CFRunLoopRef> loop{nullptr};
    std::thread::id ranOn;
    std::atomic<int> count{0};
    std::thread worker([&] {
        loop = CFRunLoopGetCurrent();
        EXPECT_EQ(CFRunLoopGetCurrent(), loop.load());  // one loop per thread
        CFRunLoopRun();                                  // until stopped
    });
    while (!loop.load()) std::this_thread::yield();
    EXPECT_NE(loop.load(), CFRunLoopGetMain());
    for (int i = 0; i < 3; ++i)
        CFRunLoopPerformBlock(loop, kCFRunLoopDefaultMode, [&] {
            ranOn = std::this_thread::get_id();
            ++count;
        });
    CFRunLoopPerformBlock(loop, kCFRunLoopDefaultMode, [&] { CFRunLoopStop(CFRunLoopGetCurrent()); });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(count.load(), 3);
    EXPECT_EQ(ranOn, workerId);
}

TEST(CFRunLoop, MainLoopIsTheMainQueue) {
    // The test runs on the process's first thread.
    ASSERT_EQ(CFRunLoopGetCurrent(), CFRunLoopGetMain());
    int ran = 0;
    std::thread other([&] { CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopCommonModes, [&] { ++ran; }); });
    other.join();
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false), kCFRunLoopRunTimedOut);
    CFRunLoopStop(CFRunLoopGetMain());
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 10, false), kCFRunLoopRunStopped);
}
