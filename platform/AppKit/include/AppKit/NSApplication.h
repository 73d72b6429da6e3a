#pragma once
// The application object of a program without a window system. One main
// loop, on the process's first thread, waits on epoll for posted events
// (eventfd), timers (timerfd), the quit signals (a pipe their handler
// writes to), the dispatch main queue and the activation socket; it serves timers, main-queue work and
// Apple events while a caller waits for the next event.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "Dispatch/Dispatch.h"

inline constexpr std::int32_t NSEventTypeAppKitDefined = 13;
inline constexpr std::int32_t NSEventTypeApplicationDefined = 15;
inline constexpr std::uint64_t NSEventMaskAny = ~0ull;
inline constexpr const char* NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";

struct NSEvent {
    std::int32_t type = 0;
    std::int16_t subtype = 0;
    std::intptr_t data1 = 0;
    std::intptr_t data2 = 0;
    double timestamp = 0.0;  // seconds of the monotonic clock
};

class NSMenu;

class NSApplication {
public:
    NSApplication();
    virtual ~NSApplication();

    // The shared application: the one installed with setSharedApplication,
    // else a plain NSApplication made on first use.
    static NSApplication* sharedApplication();
    // Installs the program's application object (its principal class); the
    // caller keeps it alive. Null removes it.
    static void setSharedApplication(NSApplication* application);

    // Called once by NSApplicationMain before the loop runs.
    virtual void applicationDidFinishLaunching() {}

    // Main thread: takes events and sends them until stop.
    void run();
    // Any thread: makes the innermost run return after the current event
    // (post an event to wake it when called from elsewhere).
    void stop();
    bool isRunning() const;

    // Main thread: the first event, waiting until `deadline` (dispatch time)
    // at most while timers, main-queue work and Apple events are served. The
    // mask and mode are accepted for shape: every event matches. False when
    // none came; the event stays queued unless `dequeue`.
    bool nextEventMatchingMask(std::uint64_t mask, dispatch_time_t deadline, const char* mode, bool dequeue,
                               NSEvent* event);
    // The standard handling: Apple events go to their manager's handler,
    // everything else is dropped.
    virtual void sendEvent(const NSEvent& event);
    // Any thread: queues the event (at its front with `atStart`) and wakes
    // the loop.
    void postEvent(const NSEvent& event, bool atStart);
    std::size_t queuedEventCount() const;

    // Any thread: runs `selector` on the main thread in the loop once
    // `delay` seconds have passed.
    void performSelectorAfterDelay(std::function<void()> selector, double delay);

    // The file descriptor the loop sleeps on (for tests); -1 when none.
    int mainLoopDescriptor() const;

    // The menu bar's menu (null until set); the application retains it.
    NSMenu* mainMenu() const;
    void setMainMenu(NSMenu* menu);
};

// Makes the shared application, calls its applicationDidFinishLaunching and
// runs it. Returns 0 when the application is stopped.
int NSApplicationMain(int argc, const char* const* argv);

// Apple events: the only ones this system sends are the quit event that the
// signals SIGTERM, SIGINT and SIGHUP become. The first of them is handled;
// from then on those signals take their default action again, so a second
// one ends the process at once.
inline constexpr std::uint32_t kCoreEventClass = 0x61657674;  // 'aevt'
inline constexpr std::uint32_t kAEQuitApplication = 0x71756974;  // 'quit'

struct NSAppleEventDescriptor {
    std::uint32_t eventClass = 0;
    std::uint32_t eventID = 0;
    int signal = 0;  // the signal the event came from, 0 when none
};

class NSAppleEventManager {
public:
    using Handler = std::function<void(const NSAppleEventDescriptor& event)>;

    static NSAppleEventManager* sharedAppleEventManager();

    // Main thread. Installing the quit handler starts listening to the quit
    // signals. An empty handler removes it.
    void setEventHandler(Handler handler, std::uint32_t eventClass, std::uint32_t eventID);
    // Main thread: sends the event to its handler; false when none.
    bool dispatch(const NSAppleEventDescriptor& event);
};
