#include "Application/COskelNSApplication.h"

#include <atomic>
#include <mutex>

#include "AppKit/NSRunningApplication.h"
#include "Debugging/OskelLog.h"
#include "Dispatch/Dispatch.h"
#include "Dizi/NSemaphore.h"
#include "User Interface/COskelMenu.h"

namespace {

#define APPLICATION_LOG(priority, ...) \
    COskelLog::GetDebugLog()->Log(0, priority, __FILE__, __func__, __LINE__, __VA_ARGS__)

std::atomic<COskelNSApplication::RunProc> sRunProc{nullptr};
std::atomic<COskelEventSource*> sSource{nullptr};

struct StandardHandling {
    std::mutex lock;
    std::function<void(const COskelNSEvent&)> handler;
};

StandardHandling& Standard() {
    static auto* standard = new StandardHandling();
    return *standard;
}

NSEvent ToPlatform(const COskelNSEvent& event) {
    NSEvent platform;
    platform.type = event.type;
    platform.subtype = event.subtype;
    platform.data1 = event.data1;
    platform.data2 = event.data2;
    return platform;
}

COskelNSEvent FromPlatform(const NSEvent& event) {
    COskelNSEvent own;
    own.type = event.type;
    own.subtype = event.subtype;
    own.data1 = event.data1;
    own.data2 = event.data2;
    return own;
}

}  // namespace

COskelNSApplication* COskelNSApplication::sharedInstance() {
    static COskelNSApplication* instance = [] {
        auto* application = new COskelNSApplication();  // lives for the process
        NSApplication::setSharedApplication(application);
        return application;
    }();
    return instance;
}

void COskelNSApplication::setRunProc(RunProc proc) {
    sharedInstance();
    sRunProc.store(proc);
}

void COskelNSApplication::applicationDidFinishLaunching() {
    NSAppleEventManager::sharedAppleEventManager()->setEventHandler(
        [this](const NSAppleEventDescriptor& event) { handleAEQuitApplication(event); }, kCoreEventClass,
        kAEQuitApplication);
    NSRunningApplication::listenForActivation([this] {
        APPLICATION_LOG(kLogPriorityInfo, "activation: another copy asked this one to come to the front");
        applicationDidBecomeActive();
    });
    performSelectorAfterDelay([this] { runApp(nullptr); }, 0.01);
}

void COskelNSApplication::runApp(void* sender) {
    RunProc proc = sRunProc.exchange(nullptr);
    if (!proc) return;
    APPLICATION_LOG(kLogPriorityInfo, "run procedure after launching");
    proc(this, "runApp:", sender);
}

void COskelNSApplication::applicationDidBecomeActive() {
    COskelEvent event(kEventClassApplication, kEventAppDidActivate);
    dispatchEvent(&event);
}

void COskelNSApplication::applicationDidResignActive() {
    COskelEvent event(kEventClassApplication, kEventAppDidDeactivate);
    dispatchEvent(&event);
}

void COskelNSApplication::applicationDidHide() {
    COskelEvent event(kEventClassApplication, kEventAppDidHide);
    dispatchEvent(&event);
}

void COskelNSApplication::applicationDidUnhide() {
    COskelEvent event(kEventClassApplication, kEventAppDidShow);
    dispatchEvent(&event);
}

int COskelNSApplication::applicationShouldTerminate() {
    COskelEvent event(kEventClassApplication, kEventAppShouldQuit);
    dispatchEvent(&event);
    return 1;
}

void COskelNSApplication::handleAEQuitApplication(const NSAppleEventDescriptor& event) {
    if (event.signal != 0)
        APPLICATION_LOG(kLogPriorityInfo, "quit: signal %d", event.signal);
    else
        APPLICATION_LOG(kLogPriorityInfo, "quit: Apple event");
    COskelEvent activate(kEventClassApplication, kEventAppDidActivate);
    COskelEvent quit = getCommandEvent(kEventCommandProcess, kOskelCommandQuit);
    dispatchEvent(&activate);
    dispatchEvent(&quit);
}

void COskelNSApplication::sendEvent(const NSEvent& event) {
    const auto subtype = static_cast<std::uint16_t>(event.subtype);
    if (event.type != kOskelNSEventTypeApplicationDefined || subtype == 0) {
        std::function<void(const COskelNSEvent&)> handler;
        {
            StandardHandling& standard = Standard();
            std::lock_guard lock(standard.lock);
            handler = standard.handler;
        }
        if (handler)
            handler(FromPlatform(event));
        else
            NSApplication::sendEvent(event);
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

std::int32_t COskelNSApplication::dispatchEvent(COskelEvent* event) {
    COskelEventSource* target = sSource.load();
    if (!target || !event) return kEventNotHandledErr;
    return target->DispatchEvent(*event);
}

COskelEvent COskelNSApplication::getCommandEvent(FEventKind kind, std::int32_t commandID) {
    COskelEvent event(kEventClassCommand, kind);
    event.SetCommandID(commandID);
    event.SetCommandMenuItem(COskelMenuBar::Get()->GetItem(static_cast<FMenuCommand>(commandID)));
    return event;
}

void COskelNSApplication::processMenuItem(std::int32_t commandID) {
    COskelEvent event = getCommandEvent(kEventCommandProcess, commandID);
    if (dispatchEvent(&event) != kEventNotHandledErr) return;
    // No responder chain exists here: a standard action finds no target.
}

bool COskelNSApplication::validateMenuItem(std::int32_t commandID, bool inMenuBar) {
    if (inMenuBar) return true;
    COskelEvent event = getCommandEvent(kEventCommandUpdateStatus, commandID);
    COskelMenuItem* item = event.GetCommandMenuItem();
    if (!item) return commandID == 0;
    const std::int32_t result = dispatchEvent(&event);
    if (result != kEventNotHandledErr) return result == 0 && item->IsEnabled();
    // No responder takes a standard action; command 0 is the platform's,
    // which enables it.
    return commandID == 0;
}

const char* COskelNSApplication::actionSelectorForFCommandID(std::int32_t commandID) {
    switch (commandID) {
        case 2: return "hide:";
        case 8: return "undo:";
        case 9: return "redo:";
        case 10: return "cut:";
        case 11: return "copy:";
        case 12: return "paste:";
        case 13: return "clear:";
        case 14: return "selectAll:";
        default: return nullptr;
    }
}

COskelEventSource* COskelNSApplication::source() const { return sSource.load(); }
void COskelNSApplication::setSource(COskelEventSource* source) { sSource.store(source); }

void COskelNSApplication::PostEvent(const COskelNSEvent& event, bool atStart) {
    NSApplication::sharedApplication()->postEvent(ToPlatform(event), atStart);
}

bool COskelNSApplication::NextEvent(COskelNSEvent& event, std::uint64_t deadline) {
    NSEvent platform;
    if (!NSApplication::sharedApplication()->nextEventMatchingMask(NSEventMaskAny, deadline, NSDefaultRunLoopMode,
                                                                  true, &platform))
        return false;
    event = FromPlatform(platform);
    return true;
}

void COskelNSApplication::SendEvent(const COskelNSEvent& event) { sharedInstance()->sendEvent(ToPlatform(event)); }

void COskelNSApplication::SetStandardHandler(std::function<void(const COskelNSEvent&)> handler) {
    StandardHandling& standard = Standard();
    std::lock_guard lock(standard.lock);
    standard.handler = std::move(handler);
}

std::size_t COskelNSApplication::GetQueuedEventCount() {
    return NSApplication::sharedApplication()->queuedEventCount();
}
