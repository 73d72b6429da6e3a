#pragma once
// The porting layer's event value, the handlers that want events and the
// sources that offer them (newest handler first, after one process-wide
// filter). Events are made and dispatched on the main thread; copies travel
// to other threads in message queues. A source may be dispatched on from
// several threads at once, and destroyed by one of its own handlers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "Application/OskelGeometry.h"

class COskelMenuItem;
class COskelWindow;

using FEventClass = std::int32_t;
using FEventKind = std::int32_t;

enum : FEventClass { kEventClassApplication = 1, kEventClassCommand = 2, kEventClassWindow = 3,
                     kEventClassKeyboard = 4, kEventClassMouse = 5, kEventClassText = 6,
                     kEventClassTouch = 7, kEventClassGesture = 8 };

enum : FEventKind {
    kEventAppDidActivate = 1, kEventAppDidDeactivate = 2, kEventAppDidHide = 3, kEventAppDidShow = 4,
    kEventAppDidPause = 5, kEventAppDidResume = 6, kEventAppShouldQuit = 7,
    kEventCommandUpdateStatus = 8, kEventCommandProcess = 9,
    kEventWindowDidActivate = 10, kEventWindowDidDeactivate = 11, kEventWindowShouldClose = 12,
    kEventWindowFrameWillChange = 13, kEventWindowFrameDidChange = 14, kEventWindowWillResize = 15,
    kEventWindowDidResize = 16, kEventWindowWillDrag = 17, kEventWindowDidDrag = 18,
    kEventKeyDown = 19, kEventKeyRepeat = 20, kEventKeyUp = 21, kEventKeyModifiersChanged = 22,
    kEventMouseDown = 23, kEventMouseUp = 24, kEventMouseMoved = 25, kEventMouseDragged = 26,
    kEventMouseScrolled = 27,
    kEventTextCompositionChanged = 28, kEventTextInput = 29,
    kEventTouchChanged = 30,
    kEventGestureTap = 31, kEventGestureSwipe = 32, kEventGesturePan = 33, kEventGesturePinch = 34,
    kEventGestureRotate = 35, kEventGesturePress = 36,
};

enum FWindowState : std::int32_t { kWindowStateNone = 0, kWindowStateLiveResize = 1, kWindowStateLiveDrag = 2 };
enum FGestureStatus : std::int32_t { kGestureBegan = 0, kGestureChanged = 1, kGestureEnded = 2, kGestureCancelled = 3 };
// The porting layer's key numbering: 0 to 124, 125 no key.
enum FKeyCode : std::int32_t { kKeyCodeNone = 125 };

// Key modifier bits; a right-hand key sets only its right-hand bit.
enum : std::uint32_t {
    kKeyModifierShift = 0x001, kKeyModifierOption = 0x002, kKeyModifierControl = 0x004,
    kKeyModifierCommand = 0x008, kKeyModifierCapsLock = 0x010, kKeyModifierRightShift = 0x020,
    kKeyModifierRightOption = 0x040, kKeyModifierRightControl = 0x080, kKeyModifierRightCommand = 0x100,
    kKeyModifierFunction = 0x200,
};

// Answer of a handler that did not take an event.
inline constexpr std::int32_t kEventNotHandledErr = -12;

extern const char* const kFEventCommandIDKey;
extern const char* const kFEventCommandMenuItemKey;
extern const char* const kFEventWindowKey;
extern const char* const kFEventWindowStateKey;
extern const char* const kFEventWindowFrameOriginalKey;
extern const char* const kFEventWindowFramePreviousKey;
extern const char* const kFEventWindowFrameCurrentKey;
extern const char* const kFEventKeyCodeKey;
extern const char* const kFEventKeyModifiersKey;
extern const char* const kFEventMouseLocationKey;
extern const char* const kFEventMouseDeltaKey;
extern const char* const kFEventMouseButtonKey;
extern const char* const kFEventMouseClicksKey;
extern const char* const kFEventMouseScrollKey;
extern const char* const kFEventTouchLocationKey;
extern const char* const kFEventTouchTapsKey;
extern const char* const kFEventTouchRadiusKey;
extern const char* const kFEventTouchForceKey;
extern const char* const kFEventGestureStatusKey;
extern const char* const kFEventGestureDirectionKey;
extern const char* const kFEventGestureLocationKey;
extern const char* const kFEventGestureDeltaKey;
extern const char* const kFEventGestureTapsKey;
extern const char* const kFEventGestureScaleKey;
extern const char* const kFEventGestureSpedKey;
extern const char* const kFEventGestureRotationKey;
extern const char* const kFEventTextKey;

// Seconds since the system started, sleep included.
double OskelSystemUpTime();

// The porting layer's event value: class, kind, time and typed attributes
// shared between copies until one of them changes (copy on write).
class COskelEvent {
public:
    using Value = std::variant<std::int32_t, std::uint32_t, std::int64_t, float, FWindowState, FKeyCode,
                               FGestureStatus, NPoint, NSize, NRectangle, COskelMenuItem*, COskelWindow*,
                               std::string>;

    COskelEvent();
    COskelEvent(FEventClass eventClass, FEventKind kind);
    virtual ~COskelEvent() = default;
    COskelEvent(const COskelEvent&) = default;
    COskelEvent& operator=(const COskelEvent&) = default;

    bool IsValid() const { return mClass != 0 && mKind != 0; }
    bool IsClass(FEventClass eventClass) const { return mClass == eventClass; }
    bool IsKind(FEventKind kind) const { return mKind == kind; }
    FEventClass GetClass() const { return mClass; }
    FEventKind GetKind() const { return mKind; }
    void SetKind(FEventKind kind) { mKind = kind; }
    double GetTime() const { return mTime; }
    void SetTime(double seconds) { mTime = seconds; }

    std::int32_t GetCommandID() const { return Read<std::int32_t>(kFEventCommandIDKey, 0); }
    void SetCommandID(std::int32_t id) { SetValue(kFEventCommandIDKey, id); }
    COskelMenuItem* GetCommandMenuItem() const { return Read<COskelMenuItem*>(kFEventCommandMenuItemKey, nullptr); }
    void SetCommandMenuItem(COskelMenuItem* item) { SetValue(kFEventCommandMenuItemKey, item); }
    COskelWindow* GetWindow() const { return Read<COskelWindow*>(kFEventWindowKey, nullptr); }
    void SetWindow(COskelWindow* window) { SetValue(kFEventWindowKey, window); }
    FWindowState GetWindowState() const { return Read<FWindowState>(kFEventWindowStateKey, kWindowStateNone); }
    void SetWindowState(FWindowState state) { SetValue(kFEventWindowStateKey, state); }
    void SetWindowFrameOriginal(const NRectangle& frame) { SetValue(kFEventWindowFrameOriginalKey, frame); }
    NRectangle GetWindowFramePrevious() const { return Read<NRectangle>(kFEventWindowFramePreviousKey, {}); }
    void SetWindowFramePrevious(const NRectangle& frame) { SetValue(kFEventWindowFramePreviousKey, frame); }
    NRectangle GetWindowFrameCurrent() const { return Read<NRectangle>(kFEventWindowFrameCurrentKey, {}); }
    void SetWindowFrameCurrent(const NRectangle& frame) { SetValue(kFEventWindowFrameCurrentKey, frame); }
    FKeyCode GetKeyCode() const { return Read<FKeyCode>(kFEventKeyCodeKey, kKeyCodeNone); }
    void SetKeyCode(FKeyCode code) { SetValue(kFEventKeyCodeKey, code); }
    std::uint32_t GetKeyModifiers() const { return Read<std::uint32_t>(kFEventKeyModifiersKey, 0); }
    void SetKeyModifiers(std::uint32_t modifiers) { SetValue(kFEventKeyModifiersKey, modifiers); }
    // Global (top-left origin) with no window; else relative to its frame.
    NPoint GetMouseLocation(const COskelWindow* window = nullptr) const;
    void SetMouseLocation(const NPoint& point) { SetValue(kFEventMouseLocationKey, point); }
    NSize GetMouseDelta() const { return Read<NSize>(kFEventMouseDeltaKey, {}); }
    void SetMouseDelta(const NSize& delta) { SetValue(kFEventMouseDeltaKey, delta); }
    std::uint32_t GetMouseButton() const { return Read<std::uint32_t>(kFEventMouseButtonKey, 0); }
    void SetMouseButton(std::uint32_t button) { SetValue(kFEventMouseButtonKey, button); }
    std::int32_t GetMouseClicks() const {
        return static_cast<std::int32_t>(Read<std::int64_t>(kFEventMouseClicksKey, 0));
    }
    void SetMouseClicks(std::int64_t clicks) { SetValue(kFEventMouseClicksKey, clicks); }
    NSize GetMouseScroll() const { return Read<NSize>(kFEventMouseScrollKey, {}); }
    void SetMouseScroll(const NSize& scroll) { SetValue(kFEventMouseScrollKey, scroll); }
    FGestureStatus GetGestureStatus() const { return Read<FGestureStatus>(kFEventGestureStatusKey, kGestureEnded); }
    NPoint GetGestureLocation() const { return Read<NPoint>(kFEventGestureLocationKey, {}); }
    std::int32_t GetGestureTaps() const { return Read<std::int32_t>(kFEventGestureTapsKey, 0); }
    float GetGestureScale() const { return Read<float>(kFEventGestureScaleKey, 0.0f); }
    std::string GetText() const { return Read<std::string>(kFEventTextKey, {}); }
    void SetText(const std::string& text) { SetValue(kFEventTextKey, text); }

    // Stores a value under a key, replacing any earlier one; detaches the
    // dictionary first when other copies share it.
    void SetValue(const std::string& key, Value value);
    bool HasValue(const std::string& key) const;

    // Platform modifier flags to the key-modifier bit set.
    static std::uint32_t ModifiersFromPlatformFlags(std::uint64_t flags);
    // Platform button number 0..4 to its bit; higher numbers to 0.
    static std::uint32_t ButtonFromPlatformNumber(std::int64_t number);

private:
    using Dictionary = std::map<std::string, Value, std::less<>>;

    template <typename T>
    T Read(const char* key, T fallback) const {
        if (!mAttributes) return fallback;
        auto it = mAttributes->find(key);
        if (it == mAttributes->end()) return fallback;
        if (const T* value = std::get_if<T>(&it->second)) return *value;
        return fallback;  // stored with another type
    }

    FEventClass mClass = 0;
    FEventKind mKind = 0;
    double mTime = 0.0;
    std::shared_ptr<const Dictionary> mAttributes;
};

class COskelEventSource;

// Wants events: one operation per class and kind, each answering -12 (not
// handled) unless overridden.
class COskelEventHandler {
public:
    COskelEventHandler() = default;
    COskelEventHandler(const COskelEventHandler&) = delete;
    COskelEventHandler& operator=(const COskelEventHandler&) = delete;
    // Leaves every source it is registered with.
    virtual ~COskelEventHandler();

    // -12 when not accepting events; else the per-kind operation, then the
    // class operation, then DoEvent, until one answers other than -12.
    virtual std::int32_t ProcessEvent(COskelEvent& event);

    void SetAcceptsEvents(bool accepts) { mAccepts = accepts; }
    bool AcceptsEvents() const { return mAccepts; }

    // Called by sources only.
    void AddedToSource(COskelEventSource* source);
    void RemovedFromSource(COskelEventSource* source);
    std::vector<COskelEventSource*> GetSources() const;

#define OSKEL_EVENT_OPERATION(name) \
    virtual std::int32_t name(COskelEvent&) { return kEventNotHandledErr; }
    OSKEL_EVENT_OPERATION(DoEvent)
    OSKEL_EVENT_OPERATION(DoEventApplication)
    OSKEL_EVENT_OPERATION(DoEventAppDidActivate)
    OSKEL_EVENT_OPERATION(DoEventAppDidDeactivate)
    OSKEL_EVENT_OPERATION(DoEventAppDidHide)
    OSKEL_EVENT_OPERATION(DoEventAppDidShow)
    OSKEL_EVENT_OPERATION(DoEventAppDidPause)
    OSKEL_EVENT_OPERATION(DoEventAppDidResume)
    OSKEL_EVENT_OPERATION(DoEventAppShouldQuit)
    OSKEL_EVENT_OPERATION(DoEventCommand)
    OSKEL_EVENT_OPERATION(DoEventCommandUpdateStatus)
    OSKEL_EVENT_OPERATION(DoEventCommandProcess)
    OSKEL_EVENT_OPERATION(DoEventWindow)
    OSKEL_EVENT_OPERATION(DoEventWindowDidActivate)
    OSKEL_EVENT_OPERATION(DoEventWindowDidDeactivate)
    OSKEL_EVENT_OPERATION(DoEventWindowShouldClose)
    OSKEL_EVENT_OPERATION(DoEventWindowFrameWillChange)
    OSKEL_EVENT_OPERATION(DoEventWindowFrameDidChange)
    OSKEL_EVENT_OPERATION(DoEventWindowWillResize)
    OSKEL_EVENT_OPERATION(DoEventWindowDidResize)
    OSKEL_EVENT_OPERATION(DoEventWindowWillDrag)
    OSKEL_EVENT_OPERATION(DoEventWindowDidDrag)
    OSKEL_EVENT_OPERATION(DoEventKeyboard)
    OSKEL_EVENT_OPERATION(DoEventKeyDown)
    OSKEL_EVENT_OPERATION(DoEventKeyRepeat)
    OSKEL_EVENT_OPERATION(DoEventKeyUp)
    OSKEL_EVENT_OPERATION(DoEventKeyModifiersChanged)
    OSKEL_EVENT_OPERATION(DoEventMouse)
    OSKEL_EVENT_OPERATION(DoEventMouseDown)
    OSKEL_EVENT_OPERATION(DoEventMouseUp)
    OSKEL_EVENT_OPERATION(DoEventMouseMoved)
    OSKEL_EVENT_OPERATION(DoEventMouseDragged)
    OSKEL_EVENT_OPERATION(DoEventMouseScrolled)
    OSKEL_EVENT_OPERATION(DoEventText)
    OSKEL_EVENT_OPERATION(DoEventTextCompositionChanged)
    OSKEL_EVENT_OPERATION(DoEventTextInput)
    OSKEL_EVENT_OPERATION(DoEventTouch)
    OSKEL_EVENT_OPERATION(DoEventTouchChanged)
    OSKEL_EVENT_OPERATION(DoEventGesture)
    OSKEL_EVENT_OPERATION(DoEventGestureTap)
    OSKEL_EVENT_OPERATION(DoEventGestureSwipe)
    OSKEL_EVENT_OPERATION(DoEventGesturePan)
    OSKEL_EVENT_OPERATION(DoEventGesturePinch)
    OSKEL_EVENT_OPERATION(DoEventGestureRotate)
    OSKEL_EVENT_OPERATION(DoEventGesturePress)
#undef OSKEL_EVENT_OPERATION

private:
    std::int32_t RouteByKind(COskelEvent& event);

    mutable std::recursive_mutex mSourcesLock;
    std::vector<COskelEventSource*> mSources;
    bool mAccepts = true;
};

// Produces events and offers them to the global filter, then to its
// handlers newest first, until one answers other than -12.
class COskelEventSource {
public:
    COskelEventSource() = default;
    COskelEventSource(const COskelEventSource&) = delete;
    COskelEventSource& operator=(const COskelEventSource&) = delete;
    virtual ~COskelEventSource();

    // Appends (duplicates allowed); the first handler binds the source.
    void AddEventHandler(COskelEventHandler* handler);  // null ignored
    // Removes every entry of the handler; the last removal unbinds.
    void RemoveEventHandler(COskelEventHandler* handler);
    void RemoveEventHandlers();
    std::size_t GetHandlerCount() const;

    std::int32_t DispatchEvent(COskelEvent& event);

    // Replaces the process-wide filter; an empty function removes it.
    static void SetGlobalFilter(const std::function<std::int32_t(COskelEvent&)>& filter);
    // A handler as the global filter (null removes it).
    static void SetEventFilter(COskelEventHandler* filter);

    // Binding to the platform object that produces this source's events.
    virtual void RegisterSource() {}
    virtual void UnregisterSource() {}

private:
    // What the running dispatches share: set up by the outermost one and
    // held by each, so one that outlives another (on another thread) still
    // reads live memory, even after the source has gone.
    struct DispatchState {
        std::mutex lock;
        bool destroyed = false;
        std::vector<COskelEventHandler*> removed;
    };
    mutable std::recursive_mutex mLock;
    std::vector<COskelEventHandler*> mHandlers;
    std::int64_t mDispatchDepth = 0;
    std::shared_ptr<DispatchState> mDispatch;  // while a dispatch runs
};

// A retained platform event reference, sent to a target on the main thread.
using EventRef = struct OpaqueEventRef*;
using EventTargetRef = struct OpaqueEventTargetRef*;

class CCarbonEvent {
public:
    explicit CCarbonEvent(EventRef event);
    ~CCarbonEvent();
    CCarbonEvent(const CCarbonEvent&) = delete;
    CCarbonEvent& operator=(const CCarbonEvent&) = delete;

    EventRef Get() const { return mEvent; }
    static EventTargetRef GetCurrentEventDispatcherTarget();
    void SendToTarget(EventTargetRef target);

private:
    EventRef mEvent;
};
