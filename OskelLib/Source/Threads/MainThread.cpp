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

// Each thread that calls a hook announces it in its own record (a hazard
// slot per nesting level) before checking that the hook is still
// registered; Unregister clears the registration and then waits for every
// other thread's slots to let go of the hook. Records are reused by later
// threads and never freed, so a scan never meets a dead one.
constexpr int kIdleNesting = 4;

struct IdleRecord {
    std::atomic<COskelWaitForMainThreadFunction*> slots[kIdleNesting] = {};
    std::atomic<bool> inUse{true};
    int depth = 0;  // touched only by the owning thread
    IdleRecord* next = nullptr;
};

std::atomic<IdleRecord*> gIdleRecords{nullptr};

// The calling thread's record, handed back for reuse when the thread ends.
struct IdleThread {
    IdleRecord* record = nullptr;
    ~IdleThread() {
        if (!record) return;
        record->inUse.store(false, std::memory_order_release);
        record = nullptr;
    }
};
thread_local IdleThread tIdleThread;

IdleRecord* ThisThreadIdleRecord() {
    if (tIdleThread.record) return tIdleThread.record;
    IdleRecord* record = nullptr;
    for (IdleRecord* each = gIdleRecords.load(std::memory_order_acquire); each && !record; each = each->next) {
        bool free = false;
        if (each->inUse.compare_exchange_strong(free, true, std::memory_order_acquire)) record = each;
    }
    if (!record) {
        record = new IdleRecord;
        record->next = gIdleRecords.load(std::memory_order_relaxed);
        while (!gIdleRecords.compare_exchange_weak(record->next, record, std::memory_order_release,
                                                   std::memory_order_relaxed)) {
        }
    }
    tIdleThread.record = record;
    return record;
}

// Leaves the slot and the nesting level as they were, also when OnIdle throws.
struct IdleCall {
    IdleRecord* record;
    std::atomic<COskelWaitForMainThreadFunction*>& slot;
    ~IdleCall() {
        --record->depth;
        slot.store(nullptr, std::memory_order_release);
    }
};

void WaitForIdleCallsOn(const COskelWaitForMainThreadFunction* first, const COskelWaitForMainThreadFunction* second) {
    for (IdleRecord* each = gIdleRecords.load(std::memory_order_acquire); each; each = each->next) {
        if (each == tIdleThread.record) continue;  // our own calls enclose this one
        for (auto& slot : each->slots)
            for (;;) {
                const COskelWaitForMainThreadFunction* running = slot.load(std::memory_order_seq_cst);
                if (!running || (running != first && running != second)) break;
                sched_yield();
            }
    }
}

}  // namespace

COskelWaitForMainThreadFunction* COskelWaitForMainThreadFunction::Unregister() {
    COskelWaitForMainThreadFunction* previous = sRegistered.exchange(nullptr);
    // This one too: another Unregister may have cleared it while a call runs.
    WaitForIdleCallsOn(previous, this);
    return previous;
}

void COskelWaitForMainThreadFunction::RunIdleFunctions() {
    COskelWaitForMainThreadFunction* hook = sRegistered.load();
    if (!hook) return;
    IdleRecord* record = ThisThreadIdleRecord();
    if (record->depth >= kIdleNesting) return;  // too deep to announce: skip this round
    IdleCall call{record, record->slots[record->depth++]};
    call.slot.store(hook, std::memory_order_seq_cst);
    // Announced before this check: an Unregister that cleared the hook
    // either makes us see that here or sees our slot and waits.
    if (sRegistered.load(std::memory_order_seq_cst) == hook) hook->OnIdle();
}
