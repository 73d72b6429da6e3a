#pragma once
// The Cocoa application class: the process's application object and its own
// delegate. It starts the start routine once launching has finished, runs
// main-thread work posted as application-defined events, and turns the
// application notifications, the quit Apple event and menu actions into
// porting-layer events for the registered event source.
// Main thread, except posting main-thread work, which any thread may do.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "AppKit/NSApplication.h"
#include "Application/COskelEvent.h"

// The application's own event queue is the platform application's: other
// threads post application-defined events to hand work to the main thread.
struct COskelNSEvent {
    std::int32_t type = 0;     // 15: application-defined
    std::int16_t subtype = 0;  // signed: 58889 reads -6647
    std::intptr_t data1 = 0;
    std::intptr_t data2 = 0;
};

inline constexpr std::int32_t kOskelNSEventTypeApplicationDefined = 15;
inline constexpr std::uint16_t kOskelEventSubtypeRunAsync = 58889;  // 0xE609
inline constexpr std::uint16_t kOskelEventSubtypeRunSync = 58890;   // 0xE60A

// The quit command of the menu bar and of the quit Apple event.
inline constexpr std::int32_t kOskelCommandQuit = 3;

class COskelNSApplication : public NSApplication {
public:
    // The start routine: (delegate, selector, argument of runApp:).
    using RunProc = void (*)(void* delegate, const char* selector, void* argument);

    // The shared application's delegate: this class, installed as the
    // shared application on first use.
    static COskelNSApplication* sharedInstance();
    static void setRunProc(RunProc proc);

    // ---- delegate ----
    // Registers the quit Apple-event handler, listens for activation by a
    // second copy and runs runApp: 0.01 s later in the run loop.
    void applicationDidFinishLaunching() override;
    // Calls the run procedure once (it is cleared first).
    void runApp(void* sender);
    void applicationDidBecomeActive();
    void applicationDidResignActive();
    void applicationDidHide();
    void applicationDidUnhide();
    // Always 1 (terminate now).
    int applicationShouldTerminate();
    // AppDidActivate, then the Quit command (id 3) with its menu item.
    void handleAEQuitApplication(const NSAppleEventDescriptor& event);

    void sendEvent(const NSEvent& event) override;

    // The source's answer, or -12 with no source.
    std::int32_t dispatchEvent(COskelEvent* event);
    static COskelEvent getCommandEvent(FEventKind kind, std::int32_t commandID);
    // Menu action and validation by the item's command id (its tag).
    void processMenuItem(std::int32_t commandID);
    bool validateMenuItem(std::int32_t commandID, bool inMenuBar);
    // The Cocoa action of a command with a standard fallback; null for none.
    static const char* actionSelectorForFCommandID(std::int32_t commandID);

    COskelEventSource* source() const;
    void setSource(COskelEventSource* source);

    // ---- the application's event queue ----
    // Any thread: adds the event at the end of the queue (or at its front)
    // and wakes the main thread.
    static void PostEvent(const COskelNSEvent& event, bool atStart = false);
    // Main thread: removes the first event, waiting until `deadline` (in
    // dispatch_time terms) at most; runs main-queue work, timers and Apple
    // events that arrive while waiting. False when no event came.
    static bool NextEvent(COskelNSEvent& event, std::uint64_t deadline);
    // Main thread: application-defined events with subtype 58889 or 58890
    // run the std::function<void()> at data1 (deleting it for 58889) and
    // signal the NSemaphore at data2 when it is not 0; subtype 0 and all
    // other types go to the standard handling; other subtypes are dropped.
    static void SendEvent(const COskelNSEvent& event);
    // Replaces what the standard handling does with an event (tests).
    static void SetStandardHandler(std::function<void(const COskelNSEvent&)> handler);
    static std::size_t GetQueuedEventCount();

private:
    COskelNSApplication() = default;
};
