#include "Application/COskelApplication.h"

#include <atomic>

#include "Application/COskelNSApplication.h"
#include "Dispatch/Dispatch.h"
#include "System/ThreadPriority.h"
#include "Targets/Mac/Threads/CCocoaAutoRelease.h"

namespace {
COskelApplication* sInstance = nullptr;
}  // namespace

COskelApplication::COskelApplication() {
    sInstance = this;
    AddEventHandler(this);
    // The application's events come to this source from now on.
    COskelNSApplication::sharedInstance()->setSource(this);
    InitialiseTarget();
}

COskelApplication::~COskelApplication() {
    sInstance = nullptr;
    COskelNSApplication* application = COskelNSApplication::sharedInstance();
    if (application->source() == this) application->setSource(nullptr);
    RemoveEventHandlers();
}

COskelApplication* COskelApplication::Get() { return sInstance; }

void COskelApplication::RunEventLoopUntilTimeout(double seconds) {
    if (!platform::system::IsMainThread()) return;
    const auto wait = static_cast<std::int64_t>((seconds > 0 ? seconds : 0) * 1e9);
    for (;;) {
        CCocoaAutoRelease pool;
        // The deadline starts again for every event: this returns after a
        // quiet period of `seconds`.
        COskelNSEvent event;
        if (!COskelNSApplication::NextEvent(event, dispatch_time(DISPATCH_TIME_NOW, wait))) return;
        COskelNSApplication::SendEvent(event);
    }
}

void COskelApplication::EnterEventLoop() {
    if (!platform::system::IsMainThread()) return;
    CCocoaAutoRelease pool;
    COskelNSApplication::sharedInstance()->run();
}

void COskelApplication::LeaveEventLoop() {
    COskelNSApplication::sharedInstance()->stop();
    // An empty application-defined event at the front wakes the loop.
    COskelNSEvent wake;
    wake.type = kOskelNSEventTypeApplicationDefined;
    COskelNSApplication::PostEvent(wake, true);
}
