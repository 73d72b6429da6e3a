#include "Application/COskelEvent.h"

#include <time.h>

#include <algorithm>
#include <atomic>

#include "Carbon/CarbonEvents.h"
#include "Threads/MainThread.h"
#include "User Interface/COskelWindow.h"

const char* const kFEventCommandIDKey = "cmd_id";
const char* const kFEventCommandMenuItemKey = "cmd_menu_item";
const char* const kFEventWindowKey = "win_obj";
const char* const kFEventWindowStateKey = "win_state";
const char* const kFEventWindowFrameOriginalKey = "win_frame_orig";
const char* const kFEventWindowFramePreviousKey = "win_frame_prev";
const char* const kFEventWindowFrameCurrentKey = "win_frame_curr";
const char* const kFEventKeyCodeKey = "key_code";
const char* const kFEventKeyModifiersKey = "key_modifiers";
const char* const kFEventMouseLocationKey = "mouse_location";
const char* const kFEventMouseDeltaKey = "mouse_delta";
const char* const kFEventMouseButtonKey = "mouse_button";
const char* const kFEventMouseClicksKey = "mouse_clicks";
const char* const kFEventMouseScrollKey = "mouse_scroll";
const char* const kFEventTouchLocationKey = "touch_location";
const char* const kFEventTouchTapsKey = "touch_taps";
const char* const kFEventTouchRadiusKey = "touch_radius";
const char* const kFEventTouchForceKey = "touch_force";
const char* const kFEventGestureStatusKey = "gesture_status";
const char* const kFEventGestureDirectionKey = "gesture_direction";
const char* const kFEventGestureLocationKey = "gesture_location";
const char* const kFEventGestureDeltaKey = "gesture_delta";
const char* const kFEventGestureTapsKey = "gesture_taps";
const char* const kFEventGestureScaleKey = "gesture_scale";
const char* const kFEventGestureSpedKey = "gesture_speed";
const char* const kFEventGestureRotationKey = "gesture_rotation";
const char* const kFEventTextKey = "text_obj";

double OskelSystemUpTime() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

COskelEvent::COskelEvent() : mTime(OskelSystemUpTime()) {}

COskelEvent::COskelEvent(FEventClass eventClass, FEventKind kind)
    : mClass(eventClass), mKind(kind), mTime(OskelSystemUpTime()) {}

void COskelEvent::SetValue(const std::string& key, Value value) {
    // Copies share the dictionary read-only; a change works on a private one.
    auto changed = mAttributes ? std::make_shared<Dictionary>(*mAttributes) : std::make_shared<Dictionary>();
    (*changed)[key] = std::move(value);
    mAttributes = std::move(changed);
}

bool COskelEvent::HasValue(const std::string& key) const {
    return mAttributes && mAttributes->find(key) != mAttributes->end();
}

NPoint COskelEvent::GetMouseLocation(const COskelWindow* window) const {
    NPoint location = Read<NPoint>(kFEventMouseLocationKey, {});
    if (window) {
        const NRectangle frame = window->GetFrame();
        location.x -= frame.origin.x;
        location.y -= frame.origin.y;
    }
    return location;
}

std::uint32_t COskelEvent::ModifiersFromPlatformFlags(std::uint64_t flags) {
    if ((flags & 0xFFFF0000u) == 0) return 0;
    std::uint32_t bits = 0;
    if (flags & 0x20000) bits |= (flags & 0x4) ? kKeyModifierRightShift : kKeyModifierShift;
    if (flags & 0x80000) bits |= (flags & 0x40) ? kKeyModifierRightOption : kKeyModifierOption;
    if (flags & 0x40000) bits |= (flags & 0x2000) ? kKeyModifierRightControl : kKeyModifierControl;
    if (flags & 0x100000) bits |= (flags & 0x10) ? kKeyModifierRightCommand : kKeyModifierCommand;
    if (flags & 0x10000) bits |= kKeyModifierCapsLock;
    if (flags & 0x800000) bits |= kKeyModifierFunction;
    return bits;
}

std::uint32_t COskelEvent::ButtonFromPlatformNumber(std::int64_t number) {
    return number >= 0 && number <= 4 ? (1u << number) : 0u;
}

// ---- Handlers ----------------------------------------------------------------

COskelEventHandler::~COskelEventHandler() {
    for (;;) {
        COskelEventSource* first = nullptr;
        {
            std::lock_guard lock(mSourcesLock);
            if (mSources.empty()) break;
            first = mSources.front();
        }
        first->RemoveEventHandler(this);  // calls back RemovedFromSource
    }
}

void COskelEventHandler::AddedToSource(COskelEventSource* source) {
    std::lock_guard lock(mSourcesLock);
    mSources.push_back(source);
}

void COskelEventHandler::RemovedFromSource(COskelEventSource* source) {
    std::lock_guard lock(mSourcesLock);
    mSources.erase(std::remove(mSources.begin(), mSources.end(), source), mSources.end());
}

std::vector<COskelEventSource*> COskelEventHandler::GetSources() const {
    std::lock_guard lock(mSourcesLock);
    return mSources;
}

std::int32_t COskelEventHandler::RouteByKind(COskelEvent& event) {
    const FEventKind kind = event.GetKind();
    switch (event.GetClass()) {
        case kEventClassApplication:
            switch (kind) {
                case kEventAppDidActivate: return DoEventAppDidActivate(event);
                case kEventAppDidDeactivate: return DoEventAppDidDeactivate(event);
                case kEventAppDidHide: return DoEventAppDidHide(event);
                case kEventAppDidShow: return DoEventAppDidShow(event);
                case kEventAppDidPause: return DoEventAppDidPause(event);
                case kEventAppDidResume: return DoEventAppDidResume(event);
                case kEventAppShouldQuit: return DoEventAppShouldQuit(event);
                default: break;
            }
            break;
        case kEventClassCommand:
            if (kind == kEventCommandUpdateStatus) return DoEventCommandUpdateStatus(event);
            if (kind == kEventCommandProcess) return DoEventCommandProcess(event);
            break;
        case kEventClassWindow:
            switch (kind) {
                case kEventWindowDidActivate: return DoEventWindowDidActivate(event);
                case kEventWindowDidDeactivate: return DoEventWindowDidDeactivate(event);
                case kEventWindowShouldClose: return DoEventWindowShouldClose(event);
                case kEventWindowFrameWillChange: return DoEventWindowFrameWillChange(event);
                case kEventWindowFrameDidChange: return DoEventWindowFrameDidChange(event);
                case kEventWindowWillResize: return DoEventWindowWillResize(event);
                case kEventWindowDidResize: return DoEventWindowDidResize(event);
                case kEventWindowWillDrag: return DoEventWindowWillDrag(event);
                case kEventWindowDidDrag: return DoEventWindowDidDrag(event);
                default: break;
            }
            break;
        case kEventClassKeyboard:
            switch (kind) {
                case kEventKeyDown: return DoEventKeyDown(event);
                case kEventKeyRepeat: return DoEventKeyRepeat(event);
                case kEventKeyUp: return DoEventKeyUp(event);
                case kEventKeyModifiersChanged: return DoEventKeyModifiersChanged(event);
                default: break;
            }
            break;
        case kEventClassMouse:
            switch (kind) {
                case kEventMouseDown: return DoEventMouseDown(event);
                case kEventMouseUp: return DoEventMouseUp(event);
                case kEventMouseMoved: return DoEventMouseMoved(event);
                case kEventMouseDragged: return DoEventMouseDragged(event);
                case kEventMouseScrolled: return DoEventMouseScrolled(event);
                default: break;
            }
            break;
        case kEventClassText:
            if (kind == kEventTextCompositionChanged) return DoEventTextCompositionChanged(event);
            if (kind == kEventTextInput) return DoEventTextInput(event);
            break;
        case kEventClassTouch:
            if (kind == kEventTouchChanged) return DoEventTouchChanged(event);
            break;
        case kEventClassGesture:
            switch (kind) {
                case kEventGestureTap: return DoEventGestureTap(event);
                case kEventGestureSwipe: return DoEventGestureSwipe(event);
                case kEventGesturePan: return DoEventGesturePan(event);
                case kEventGesturePinch: return DoEventGesturePinch(event);
                case kEventGestureRotate: return DoEventGestureRotate(event);
                case kEventGesturePress: return DoEventGesturePress(event);
                default: break;
            }
            break;
        default: break;
    }
    return kEventNotHandledErr;
}

std::int32_t COskelEventHandler::ProcessEvent(COskelEvent& event) {
    if (!mAccepts) return kEventNotHandledErr;
    std::int32_t result = RouteByKind(event);
    if (result != kEventNotHandledErr) return result;
    switch (event.GetClass()) {
        case kEventClassApplication: result = DoEventApplication(event); break;
        case kEventClassCommand: result = DoEventCommand(event); break;
        case kEventClassWindow: result = DoEventWindow(event); break;
        case kEventClassKeyboard: result = DoEventKeyboard(event); break;
        case kEventClassMouse: result = DoEventMouse(event); break;
        case kEventClassText: result = DoEventText(event); break;
        case kEventClassTouch: result = DoEventTouch(event); break;
        case kEventClassGesture: result = DoEventGesture(event); break;
        default: break;
    }
    if (result != kEventNotHandledErr) return result;
    return DoEvent(event);
}

// ---- Sources -----------------------------------------------------------------

namespace {
std::mutex gFilterLock;
std::shared_ptr<const std::function<std::int32_t(COskelEvent&)>> gGlobalFilter;

std::shared_ptr<const std::function<std::int32_t(COskelEvent&)>> CurrentFilter() {
    std::lock_guard lock(gFilterLock);
    return gGlobalFilter;
}
}  // namespace

COskelEventSource::~COskelEventSource() {
    {
        std::lock_guard lock(mLock);
        // A running dispatch must stop touching this source.
        if (mDispatch) {
            std::lock_guard state(mDispatch->lock);
            mDispatch->destroyed = true;
        }
    }
    RemoveEventHandlers();
}

void COskelEventSource::AddEventHandler(COskelEventHandler* handler) {
    if (handler == nullptr) return;
    bool first = false;
    {
        std::lock_guard lock(mLock);
        mHandlers.push_back(handler);
        first = mHandlers.size() == 1;
    }
    handler->AddedToSource(this);
    if (first) RegisterSource();
}

void COskelEventSource::RemoveEventHandler(COskelEventHandler* handler) {
    bool empty = false;
    {
        std::lock_guard lock(mLock);
        mHandlers.erase(std::remove(mHandlers.begin(), mHandlers.end(), handler), mHandlers.end());
        if (mDispatch) {
            std::lock_guard state(mDispatch->lock);
            mDispatch->removed.push_back(handler);
        }
        empty = mHandlers.empty();
    }
    if (handler) handler->RemovedFromSource(this);
    if (empty) UnregisterSource();
}

void COskelEventSource::RemoveEventHandlers() {
    for (;;) {
        COskelEventHandler* newest = nullptr;
        {
            std::lock_guard lock(mLock);
            if (mHandlers.empty()) return;
            newest = mHandlers.back();
        }
        RemoveEventHandler(newest);
    }
}

std::size_t COskelEventSource::GetHandlerCount() const {
    std::lock_guard lock(mLock);
    return mHandlers.size();
}

std::int32_t COskelEventSource::DispatchEvent(COskelEvent& event) {
    std::vector<COskelEventHandler*> snapshot;
    std::shared_ptr<DispatchState> state;
    {
        std::lock_guard lock(mLock);
        snapshot = mHandlers;
        if (mDispatchDepth == 0) mDispatch = std::make_shared<DispatchState>();
        ++mDispatchDepth;
        state = mDispatch;
    }
    const auto destroyed = [&state] {
        std::lock_guard lock(state->lock);
        return state->destroyed;
    };

    std::int32_t result = kEventNotHandledErr;
    auto filter = CurrentFilter();
    if (filter && *filter) result = (*filter)(event);
    if (result == kEventNotHandledErr) {
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
            bool skip = false;
            {
                std::lock_guard lock(state->lock);
                skip = std::find(state->removed.begin(), state->removed.end(), *it) != state->removed.end();
            }
            if (!skip) {
                result = (*it)->ProcessEvent(event);
                if (result != kEventNotHandledErr) break;
            }
            if (destroyed()) break;
        }
    }
    // The source may be gone: only the shared state is safe then.
    if (destroyed()) return result;
    std::lock_guard lock(mLock);
    if (--mDispatchDepth == 0) mDispatch.reset();
    return result;
}

void COskelEventSource::SetGlobalFilter(const std::function<std::int32_t(COskelEvent&)>& filter) {
    auto copy = filter ? std::make_shared<const std::function<std::int32_t(COskelEvent&)>>(filter) : nullptr;
    std::lock_guard lock(gFilterLock);
    gGlobalFilter = std::move(copy);
}

void COskelEventSource::SetEventFilter(COskelEventHandler* filter) {
    if (!filter) {
        SetGlobalFilter({});
        return;
    }
    SetGlobalFilter([filter](COskelEvent& event) { return filter->ProcessEvent(event); });
}

// ---- Carbon events -------------------------------------------------------------

CCarbonEvent::CCarbonEvent(EventRef event) : mEvent(RetainEvent(event)) {}

CCarbonEvent::~CCarbonEvent() {
    if (mEvent) ReleaseEvent(mEvent);
}

EventTargetRef CCarbonEvent::GetCurrentEventDispatcherTarget() {
    EventTargetRef target = nullptr;
    RunOnMainThreadSync([&target] { target = ::GetEventDispatcherTarget(); });
    return target;
}

void CCarbonEvent::SendToTarget(EventTargetRef target) {
    EventRef event = mEvent;
    RunOnMainThreadSync([event, target] { SendEventToEventTarget(event, target); });  // status not passed on
}
