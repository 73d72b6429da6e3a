#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// The application's own event queue, served on the main thread. It stands in
// for the system event queue of a desktop application: other threads post
// application-defined events to hand work to the main thread.
struct COskelNSEvent {
    std::int32_t type = 0;     // 15: application-defined
    std::int16_t subtype = 0;  // signed: 58889 reads -6647
    std::intptr_t data1 = 0;
    std::intptr_t data2 = 0;
};

inline constexpr std::int32_t kOskelNSEventTypeApplicationDefined = 15;
inline constexpr std::uint16_t kOskelEventSubtypeRunAsync = 58889;  // 0xE609
inline constexpr std::uint16_t kOskelEventSubtypeRunSync = 58890;   // 0xE60A

class COskelNSApplication {
public:
    // Any thread: adds the event at the end of the queue (or at its front)
    // and wakes the main thread.
    static void PostEvent(const COskelNSEvent& event, bool atStart = false);

    // Main thread: removes the first event, waiting until `deadline` (in
    // dispatch_time terms) at most; runs main-queue work that arrives while
    // waiting. False when no event came.
    static bool NextEvent(COskelNSEvent& event, std::uint64_t deadline);

    // Main thread: application-defined events with subtype 58889 or 58890
    // run the std::function<void()> at data1 (deleting it for 58889) and
    // signal the NSemaphore at data2 when it is not 0; subtype 0 and all
    // other types go to the standard handling; other subtypes are dropped.
    static void SendEvent(const COskelNSEvent& event);

    // What the standard handling does with an event (nothing by default).
    static void SetStandardHandler(std::function<void(const COskelNSEvent&)> handler);

    // Events waiting in the queue.
    static std::size_t GetQueuedEventCount();
};
