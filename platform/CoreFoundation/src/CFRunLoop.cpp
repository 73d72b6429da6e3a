#include "CoreFoundation/CFRunLoop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "Dispatch/Dispatch.h"

const CFStringRef kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");
const CFStringRef kCFRunLoopCommonModes = CFSTR("kCFRunLoopCommonModes");

struct __CFRunLoop {
    bool isMain = false;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> blocks;
    bool stop = false;
    bool wake = false;
};

namespace {

struct Loops {
    std::mutex lock;
    std::vector<__CFRunLoop*> all;  // kept reachable: run loops live as long as the process
};

Loops& AllLoops() {
    static Loops* loops = new Loops;
    return *loops;
}

__CFRunLoop* NewLoop(bool isMain) {
    auto* loop = new __CFRunLoop;
    loop->isMain = isMain;
    Loops& loops = AllLoops();
    std::lock_guard<std::mutex> hold(loops.lock);
    loops.all.push_back(loop);
    return loop;
}

thread_local __CFRunLoop* tCurrent = nullptr;

dispatch_time_t Deadline(CFTimeInterval seconds) {
    if (seconds > 1e9) return DISPATCH_TIME_FOREVER;
    return dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>((seconds > 0 ? seconds : 0) * 1e9));
}

}  // namespace

CFRunLoopRef CFRunLoopGetMain() {
    static __CFRunLoop* main = NewLoop(true);
    return main;
}

CFRunLoopRef CFRunLoopGetCurrent() {
    if (dispatch_is_main_thread()) return CFRunLoopGetMain();
    if (!tCurrent) tCurrent = NewLoop(false);
    return tCurrent;
}

void CFRunLoopPerformBlock(CFRunLoopRef runLoop, CFTypeRef, std::function<void()> block) {
    if (!runLoop || !block) return;
    if (runLoop->isMain) {
        dispatch_async(dispatch_get_main_queue(), std::move(block));
        return;
    }
    {
        std::lock_guard<std::mutex> hold(runLoop->lock);
        runLoop->blocks.push_back(std::move(block));
    }
    runLoop->changed.notify_all();
}

void CFRunLoopWakeUp(CFRunLoopRef runLoop) {
    if (!runLoop) return;
    if (runLoop->isMain) {
        dispatch_main_queue_wake();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(runLoop->lock);
        runLoop->wake = true;
    }
    runLoop->changed.notify_all();
}

void CFRunLoopStop(CFRunLoopRef runLoop) {
    if (!runLoop) return;
    {
        std::lock_guard<std::mutex> hold(runLoop->lock);
        runLoop->stop = true;
        runLoop->wake = true;
    }
    runLoop->changed.notify_all();
    if (runLoop->isMain) dispatch_main_queue_wake();
}

CFRunLoopRunResult CFRunLoopRunInMode(CFStringRef, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
    __CFRunLoop* loop = CFRunLoopGetCurrent();
    const dispatch_time_t deadline = Deadline(seconds);
    const auto taken = [loop] {
        std::lock_guard<std::mutex> hold(loop->lock);
        const bool stopped = loop->stop;
        loop->stop = false;
        return stopped;
    };
    for (;;) {
        if (taken()) return kCFRunLoopRunStopped;
        unsigned long ran = 0;
        if (loop->isMain) {
            ran = dispatch_main_queue_drain();
        } else {
            std::deque<std::function<void()>> batch;
            {
                std::lock_guard<std::mutex> hold(loop->lock);
                batch.swap(loop->blocks);
            }
            for (auto& block : batch) block();
            ran = batch.size();
        }
        if (ran > 0 && returnAfterSourceHandled) return kCFRunLoopRunHandledSource;
        if (taken()) return kCFRunLoopRunStopped;
        if (ran > 0) {
            if (deadline != DISPATCH_TIME_FOREVER && dispatch_time(DISPATCH_TIME_NOW, 0) >= deadline)
                return kCFRunLoopRunTimedOut;
            continue;
        }
        if (loop->isMain) {
            if (!dispatch_main_queue_wait(deadline)) return kCFRunLoopRunTimedOut;
            continue;
        }
        std::unique_lock<std::mutex> hold(loop->lock);
        const auto ready = [loop] { return !loop->blocks.empty() || loop->wake; };
        if (deadline == DISPATCH_TIME_FOREVER) {
            loop->changed.wait(hold, ready);
        } else {
            const auto now = dispatch_time(DISPATCH_TIME_NOW, 0);
            const auto left = std::chrono::nanoseconds(deadline > now ? deadline - now : 0);
            if (!loop->changed.wait_for(hold, left, ready)) return kCFRunLoopRunTimedOut;
        }
        loop->wake = false;
    }
}

void CFRunLoopRun() {
    while (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1e10, false) != kCFRunLoopRunStopped) {
    }
}
