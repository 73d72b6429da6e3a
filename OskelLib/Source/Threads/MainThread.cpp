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

namespace {

// Calls of OnIdle under way in the process, and those of the calling thread.
// A caller counts itself before checking that its hook is still registered,
// so Unregister, having cleared the registration, only has to wait for the
// count to fall to its own thread's enclosing calls.
std::atomic<int> gIdleCalls{0};
thread_local int tIdleCalls = 0;

// Undoes the counting, also when OnIdle throws.
struct IdleCall {
    IdleCall() {
        gIdleCalls.fetch_add(1, std::memory_order_seq_cst);
        ++tIdleCalls;
    }
    ~IdleCall() {
        --tIdleCalls;
        gIdleCalls.fetch_sub(1, std::memory_order_release);
    }
};

}  // namespace

COskelWaitForMainThreadFunction* COskelWaitForMainThreadFunction::Unregister() {
    COskelWaitForMainThreadFunction* previous = sRegistered.exchange(nullptr, std::memory_order_seq_cst);
    // Calls that began before the exchange may still be inside a hook, this
    // one too when another Unregister cleared it; later ones see no hook.
    while (gIdleCalls.load(std::memory_order_seq_cst) > tIdleCalls) sched_yield();
    return previous;
}

void COskelWaitForMainThreadFunction::RunIdleFunctions() {
    COskelWaitForMainThreadFunction* hook = sRegistered.load();
    if (!hook) return;
    IdleCall call;
    // Counted before this check: an Unregister that cleared the hook either
    // makes us see that here or sees our count and waits.
    if (sRegistered.load(std::memory_order_seq_cst) == hook) hook->OnIdle();
}
