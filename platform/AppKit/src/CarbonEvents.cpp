#include "Carbon/CarbonEvents.h"

#include <atomic>
#include <deque>
#include <mutex>

struct OpaqueEventRef {
    std::atomic<int> references{1};
    std::uint32_t eventClass;
    std::uint32_t kind;
};

struct OpaqueEventTargetRef {
    int unused = 0;
};

namespace {
std::mutex& QueueLock() {
    static std::mutex lock;
    return lock;
}
std::deque<EventRef>& Queue() {
    static std::deque<EventRef> queue;
    return queue;
}
}  // namespace

EventRef CreateEvent(std::uint32_t eventClass, std::uint32_t kind) {
    auto* event = new OpaqueEventRef;
    event->eventClass = eventClass;
    event->kind = kind;
    return event;
}

EventRef RetainEvent(EventRef event) {
    if (event) event->references.fetch_add(1, std::memory_order_relaxed);
    return event;
}

void ReleaseEvent(EventRef event) {
    if (event && event->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete event;
}

std::uint32_t GetEventClass(EventRef event) { return event ? event->eventClass : 0; }
std::uint32_t GetEventKind(EventRef event) { return event ? event->kind : 0; }

EventTargetRef GetEventDispatcherTarget() {
    static OpaqueEventTargetRef target;
    return &target;
}

OSStatus PostEventToQueue(EventRef event) {
    if (!event) return paramErr;
    std::lock_guard lock(QueueLock());
    Queue().push_back(RetainEvent(event));
    return noErr;
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
    if (!event || !target) return paramErr;
    return PostEventToQueue(event);
}

OSStatus ReceiveNextEvent(EventRef* out) {
    if (!out) return paramErr;
    std::lock_guard lock(QueueLock());
    if (Queue().empty()) {
        *out = nullptr;
        return eventLoopTimedOutErr;
    }
    *out = Queue().front();
    Queue().pop_front();
    return noErr;
}

std::uint32_t GetNumEventsInQueue() {
    std::lock_guard lock(QueueLock());
    return static_cast<std::uint32_t>(Queue().size());
}
