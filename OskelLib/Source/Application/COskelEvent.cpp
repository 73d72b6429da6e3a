#include "Application/COskelEvent.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<COskelEventHandler*> sEventFilter{nullptr};
}

std::int32_t COskelEventHandler::ProcessEvent(COskelEvent& event) {
    if (!mAccepts) return kEventNotHandledErr;
    std::int32_t result = kEventNotHandledErr;
    if (event.GetClass() == kEventClassApplication) {
        switch (event.GetKind()) {
            case kEventAppDidActivate: result = DoEventAppDidActivate(event); break;
            case kEventAppDidDeactivate: result = DoEventAppDidDeactivate(event); break;
            case kEventAppDidHide: result = DoEventAppDidHide(event); break;
            case kEventAppDidShow: result = DoEventAppDidShow(event); break;
            case kEventAppDidPause: result = DoEventAppDidPause(event); break;
            case kEventAppDidResume: result = DoEventAppDidResume(event); break;
            case kEventAppShouldQuit: result = DoEventAppShouldQuit(event); break;
            default: break;
        }
        if (result == kEventNotHandledErr) result = DoEventApplication(event);
    }
    if (result == kEventNotHandledErr) result = DoEvent(event);
    return result;
}

void COskelEventSource::AddEventHandler(COskelEventHandler* handler) {
    if (handler == nullptr) return;
    std::lock_guard lock(mLock);
    mHandlers.push_back(handler);
}

void COskelEventSource::RemoveEventHandler(COskelEventHandler* handler) {
    std::lock_guard lock(mLock);
    auto it = std::find(mHandlers.begin(), mHandlers.end(), handler);
    if (it != mHandlers.end()) mHandlers.erase(it);
}

void COskelEventSource::RemoveEventHandlers() {
    std::lock_guard lock(mLock);
    mHandlers.clear();
}

std::vector<COskelEventHandler*> COskelEventSource::HandlersNewestFirst() const {
    std::lock_guard lock(mLock);
    return std::vector<COskelEventHandler*>(mHandlers.rbegin(), mHandlers.rend());
}

std::int32_t COskelEventSource::DispatchEvent(COskelEvent& event) {
    if (COskelEventHandler* filter = sEventFilter.load()) {
        const std::int32_t result = filter->ProcessEvent(event);
        if (result != kEventNotHandledErr) return result;
    }
    for (COskelEventHandler* handler : HandlersNewestFirst()) {
        const std::int32_t result = handler->ProcessEvent(event);
        if (result != kEventNotHandledErr) return result;
    }
    return kEventNotHandledErr;
}

void COskelEventSource::SetEventFilter(COskelEventHandler* filter) { sEventFilter = filter; }
