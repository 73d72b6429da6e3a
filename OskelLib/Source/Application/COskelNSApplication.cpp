#include "Application/COskelNSApplication.h"

#include <deque>
#include <mutex>

#include "Dispatch/Dispatch.h"
#include "Dizi/NSemaphore.h"

namespace {

struct EventQueue {
    std::mutex lock;
    std::deque<COskelNSEvent> events;
    std::function<void(const COskelNSEvent&)> standardHandler;
};

EventQueue& Queue() {
    static auto* queue = new EventQueue();  // posts may come while the process exits
    return *queue;
}

bool TakeEvent(COskelNSEvent& event) {
    EventQueue& queue = Queue();
    std::lock_guard lock(queue.lock);
    if (queue.events.empty()) return false;
    event = queue.events.front();
    queue.events.pop_front();
    return true;
}

}  // namespace

void COskelNSApplication::PostEvent(const COskelNSEvent& event, bool atStart) {
    EventQueue& queue = Queue();
    {
        std::lock_guard lock(queue.lock);
        if (atStart)
            queue.events.push_front(event);
        else
            queue.events.push_back(event);
    }
    dispatch_main_queue_wake();
}

bool COskelNSApplication::NextEvent(COskelNSEvent& event, std::uint64_t deadline) {
    for (;;) {
        dispatch_main_queue_drain();
        if (TakeEvent(event)) return true;
        if (!dispatch_main_queue_wait(deadline)) {
            dispatch_main_queue_drain();
            return TakeEvent(event);
        }
    }
}

void COskelNSApplication::SendEvent(const COskelNSEvent& event) {
    const auto subtype = static_cast<std::uint16_t>(event.subtype);
    if (event.type != kOskelNSEventTypeApplicationDefined || subtype == 0) {
        std::function<void(const COskelNSEvent&)> handler;
        {
            EventQueue& queue = Queue();
            std::lock_guard lock(queue.lock);
            handler = queue.standardHandler;
        }
        if (handler) handler(event);
        return;
    }
    if (subtype != kOskelEventSubtypeRunAsync && subtype != kOskelEventSubtypeRunSync) return;

    auto* function = reinterpret_cast<std::function<void()>*>(event.data1);
    auto* done = reinterpret_cast<NSemaphore*>(event.data2);
    // The poster's semaphore is signalled and the heap copy freed even when
    // the function throws: otherwise the poster would wait for ever.
    struct Finish {
        std::function<void()>* function;
        NSemaphore* done;
        bool owned;
        ~Finish() {
            if (owned) delete function;
            if (done) done->Signal();
        }
    } finish{function, done, subtype == kOskelEventSubtypeRunAsync};
    if (function == nullptr) throw std::bad_function_call();
    (*function)();
}

void COskelNSApplication::SetStandardHandler(std::function<void(const COskelNSEvent&)> handler) {
    EventQueue& queue = Queue();
    std::lock_guard lock(queue.lock);
    queue.standardHandler = std::move(handler);
}

std::size_t COskelNSApplication::GetQueuedEventCount() {
    EventQueue& queue = Queue();
    std::lock_guard lock(queue.lock);
    return queue.events.size();
}
