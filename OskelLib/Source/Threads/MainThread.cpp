#include "Threads/MainThread.h"

#include <sched.h>

#include "Application/COskelNSApplication.h"
#include "Dizi/NSemaphore.h"
#include "System/ThreadPriority.h"
#include "Targets/Mac/Threads/CCocoaAutoRelease.h"

std::atomic<COskelWaitForMainThreadFunction*> COskelWaitForMainThreadFunction::sRegistered{nullptr};

void RunOnMainThreadSync(const std::function<void()>& function) {
    if (platform::system::IsMainThread()) {
        function();  // posting would wait for ourselves
        return;
    }
    NSemaphore done(0);
    COskelNSEvent event;
    event.type = kOskelNSEventTypeApplicationDefined;
    event.subtype = static_cast<std::int16_t>(kOskelEventSubtypeRunSync);
    event.data1 = reinterpret_cast<std::intptr_t>(&function);
    event.data2 = reinterpret_cast<std::intptr_t>(&done);
    {
        CCocoaAutoRelease pool;
        COskelNSApplication::PostEvent(event);
    }
    // Busy on purpose: the idle hook must keep running while we wait.
    while (!done.Wait(kNTimeNone)) {
        COskelWaitForMainThreadFunction::RunIdleFunctions();
        sched_yield();
    }
}

void RunOnMainThreadAsync(const std::function<void()>& function) {
    COskelNSEvent event;
    event.type = kOskelNSEventTypeApplicationDefined;
    event.subtype = static_cast<std::int16_t>(kOskelEventSubtypeRunAsync);
    event.data1 = reinterpret_cast<std::intptr_t>(new std::function<void()>(function));
    COskelNSApplication::PostEvent(event);
}

COskelWaitForMainThreadFunction* COskelWaitForMainThreadFunction::Register() {
    COskelWaitForMainThreadFunction* expected = nullptr;
    if (sRegistered.compare_exchange_strong(expected, this)) return nullptr;
    return expected;
}

COskelWaitForMainThreadFunction* COskelWaitForMainThreadFunction::Unregister() {
    return sRegistered.exchange(nullptr);
}

void COskelWaitForMainThreadFunction::RunIdleFunctions() {
    if (COskelWaitForMainThreadFunction* hook = sRegistered.load()) hook->OnIdle();
}
