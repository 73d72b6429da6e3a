#pragma once
// The portable application object, base of the porting game object: the
// event source the Cocoa application dispatches its events to, and the
// event-loop operations. One instance per process, made and destroyed on
// the main thread; the loop operations are for the main thread, except
// LeaveEventLoop, which any thread may call.
#include "Application/COskelEvent.h"
#include "Dizi/NUncopyable.h"

class COskelApplication : public NUncopyable, public COskelEventSource, public COskelEventHandler {
public:
    COskelApplication();
    virtual ~COskelApplication();

    // The instance or null; never creates one.
    static COskelApplication* Get();

    // Main thread: sends events (and runs main-queue work) until none has
    // arrived for `seconds`.
    static void RunEventLoopUntilTimeout(double seconds);

    // Main thread: runs the event loop until LeaveEventLoop.
    static void EnterEventLoop();
    // Any thread: makes EnterEventLoop return.
    static void LeaveEventLoop();

    static void InitialiseTarget() {}
};
