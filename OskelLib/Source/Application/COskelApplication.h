#pragma once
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
