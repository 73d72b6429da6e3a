#pragma once
// Run loops, the part the porting layer uses: work handed to a thread's run
// loop runs when that thread runs it. There are no sources, timers or
// observers; blocks (std::function in place of Apple's blocks) are all.
//
// The main run loop is the main dispatch queue: work for it runs wherever the
// main thread drains that queue (its event loop, or CFRunLoopRunInMode).
// Every other thread gets its own run loop on first asking; run loops live
// as long as the process.

#include <functional>

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFDate.h"
#include "CoreFoundation/CFString.h"

typedef struct __CFRunLoop* CFRunLoopRef;

CF_EXPORT const CFStringRef kCFRunLoopDefaultMode;
CF_EXPORT const CFStringRef kCFRunLoopCommonModes;

typedef SInt32 CFRunLoopRunResult;
enum : SInt32 {
    kCFRunLoopRunFinished = 1,
    kCFRunLoopRunStopped = 2,
    kCFRunLoopRunTimedOut = 3,
    kCFRunLoopRunHandledSource = 4,
};

CFRunLoopRef CFRunLoopGetCurrent();
CFRunLoopRef CFRunLoopGetMain();

// Queues the block on the run loop (any mode: modes are not told apart).
// CFRunLoopWakeUp is implied.
void CFRunLoopPerformBlock(CFRunLoopRef runLoop, CFTypeRef mode, std::function<void()> block);
void CFRunLoopWakeUp(CFRunLoopRef runLoop);

// Runs the calling thread's run loop: queued blocks run until `seconds`
// have passed, CFRunLoopStop is called, or (with returnAfterSourceHandled)
// one batch of blocks has run.
CFRunLoopRunResult CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
// Runs until stopped.
void CFRunLoopRun();
void CFRunLoopStop(CFRunLoopRef runLoop);
