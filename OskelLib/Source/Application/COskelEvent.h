#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

// Event classes and kinds of the porting layer (application class only so far).
using FEventClass = std::uint32_t;
using FEventKind = std::uint32_t;

enum : FEventClass { kEventClassApplication = 1, kEventClassCommand = 2, kEventClassWindow = 3,
                     kEventClassKeyboard = 4, kEventClassMouse = 5, kEventClassText = 6 };

enum : FEventKind { kEventAppDidActivate = 1, kEventAppDidDeactivate = 2, kEventAppDidHide = 3,
                    kEventAppDidShow = 4, kEventAppDidPause = 5, kEventAppDidResume = 6,
                    kEventAppShouldQuit = 7 };

// Answer of a handler that did not take an event.
inline constexpr std::int32_t kEventNotHandledErr = -12;

class COskelEvent {
public:
    COskelEvent() = default;
    COskelEvent(FEventClass eventClass, FEventKind kind) : mClass(eventClass), mKind(kind) {}

    FEventClass GetClass() const { return mClass; }
    FEventKind GetKind() const { return mKind; }
    void SetKind(FEventKind kind) { mKind = kind; }
    double GetTime() const { return mTime; }
    void SetTime(double seconds) { mTime = seconds; }

private:
    FEventClass mClass = 0;
    FEventKind mKind = 0;
    double mTime = 0.0;
};

class COskelEventHandler {
public:
    virtual ~COskelEventHandler() = default;

    // -12 when not accepting events; else the per-kind operation, then the
    // class operation, then DoEvent, until one answers other than -12.
    std::int32_t ProcessEvent(COskelEvent& event);

    void SetAcceptsEvents(bool accepts) { mAccepts = accepts; }
    bool AcceptsEvents() const { return mAccepts; }

    virtual std::int32_t DoEvent(COskelEvent&) { return kEventNotHandledErr; }
    virtual std::int32_t DoEventApplication(COskelEvent&) { return kEventNotHandledErr; }
    virtual std::int32_t DoEventAppDidActivate(COskelEvent&) { return kEventNotHandledErr; }
    virtual std::int32_t DoEventAppDidDeactivate(COskelEvent&) { return kEventNotHandledErr; }
    virtual std::int32_t DoEventAppDidHide(COskelEvent&) { return kEventNotHandledErr; }
    virtual std::int32_t DoEventAppDidShow(COskelEvent&) { return kEventNotHandledErr; }
    virtual std::int32_t DoEventAppDidPause(COskelEvent&) { return kEventNotHandledErr; }
    virtual std::int32_t DoEventAppDidResume(COskelEvent&) { return kEventNotHandledErr; }
    virtual std::int32_t DoEventAppShouldQuit(COskelEvent&) { return kEventNotHandledErr; }

private:
    bool mAccepts = true;
};

class COskelEventSource {
public:
    virtual ~COskelEventSource() = default;

    void AddEventHandler(COskelEventHandler* handler);  // null ignored
    void RemoveEventHandler(COskelEventHandler* handler);
    void RemoveEventHandlers();

    // The global filter's answer when one is set and it answers other than
    // -12; else the first handler's, newest first, that answers other than
    // -12; else -12.
    std::int32_t DispatchEvent(COskelEvent& event);

    static void SetEventFilter(COskelEventHandler* filter);

private:
    std::vector<COskelEventHandler*> HandlersNewestFirst() const;

    mutable std::recursive_mutex mLock;
    std::vector<COskelEventHandler*> mHandlers;
};
