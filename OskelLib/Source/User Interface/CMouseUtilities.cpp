#include "User Interface/CMouseUtilities.h"

#include "CoreGraphics/CGDisplay.h"
#include "Threads/MainThread.h"
#include "User Interface/COskelWindow.h"

namespace {
std::mutex gClipLock;
NRectangle gClipRectangle;
bool gClipEnabled = false;
}  // namespace

std::atomic<void (*)(bool)> CMouseUtilities::DisconnectCallback{nullptr};
std::atomic<bool> CMouseUtilities::isBeingOverridden{false};
std::atomic<COskelCursor*> CMouseUtilities::sCursorOverridenCursor{nullptr};
std::atomic<bool> CMouseUtilities::sCursorOverridenMouseAssociated{true};
std::atomic<COskelCursor*> CMouseUtilities::sStashedCursorForHide{nullptr};
std::atomic<bool> CMouseUtilities::sIsVisible{true};
std::atomic<bool> CMouseUtilities::sForceHide{false};
std::atomic<bool> CMouseUtilities::isClampingDisabled{false};
std::atomic<bool> CMouseUtilities::sDockShowing{false};
std::atomic<bool> CMouseUtilities::sWasRestored{false};
std::atomic<bool> CMouseUtilities::sWindowEntered{false};
std::atomic<bool> CMouseUtilities::sWindowLeft{true};
std::atomic<bool> CMouseUtilities::sDelayedRestore{false};
std::atomic<bool> CMouseUtilities::sPerformEndOverride{false};
std::atomic<bool> CMouseUtilities::sJumpToCenter{false};
std::mutex CMouseUtilities::sCursorLock;
std::unique_ptr<COskelCursor> CMouseUtilities::sEmptyCursor;

COskelMouse* COskelMouse::Get() {
    static COskelMouse mouse;
    return &mouse;
}

void COskelMouse::SetConnected(bool connected) {
    mConnected = connected;
    UpdateConnection();
    COskelCursor::Reset();
}

void COskelMouse::UpdateConnection() { CGAssociateMouseAndMouseCursorPosition(mConnected.load() ? 1 : 0); }

NPoint COskelMouse::GetPosition() const {
    // The headless pointer is read under its own lock from any thread: every
    // posted message asks for it, and a hop to the main thread per post would
    // make posting wait for the main thread.
    const CGPoint point = CGHeadlessGetCursorPosition();
    return NPoint{static_cast<float>(point.x), static_cast<float>(point.y)};
}

void COskelMouse::SetPosition(const NPoint& point) {
    CGSetLocalEventsSuppressionInterval(0);
    CGWarpMouseCursorPosition(CGPoint{point.x, point.y});
}

void CMouseUtilities::SetClipRectangle(const NRectangle& rectangle) {
    std::lock_guard lock(gClipLock);
    gClipRectangle = rectangle;
    gClipEnabled = true;
}

void CMouseUtilities::UnsetClipRectangle() {
    std::lock_guard lock(gClipLock);
    gClipEnabled = false;
}

bool CMouseUtilities::GetClipRectangle(NRectangle& rectangle) {
    std::lock_guard lock(gClipLock);
    rectangle = gClipRectangle;
    return gClipEnabled;
}

void CMouseUtilities::BeginDefaultCursorOverride() {
    const bool active = isBeingOverridden.load();
    if (!active) sCursorOverridenMouseAssociated = COskelMouse::Get()->IsConnected();
    if (COskelCursor* current = COskelCursor::Get()) sCursorOverridenCursor = current;
    if (!active) COskelCursor::SetDefault();
    isBeingOverridden = true;
}

void CMouseUtilities::EndDefaultCursorOverride() {
    if (isBeingOverridden.exchange(false)) {
        RestoreCursorIcon();
        return;
    }
    COskelMouse::Get()->SetConnected(sCursorOverridenMouseAssociated.load());
}

void CMouseUtilities::RestoreCursorIcon() {
    COskelCursor* remembered = sCursorOverridenCursor.load();
    if (remembered) remembered->Set(false);
    bool empty = false;
    {
        std::lock_guard lock(sCursorLock);
        empty = remembered && remembered == sEmptyCursor.get();
    }
    if (empty) {
        if (auto callback = DisconnectCallback.load()) callback(false);
    }
    COskelCursor::Reset();
}

void CMouseUtilities::HideCursor() {
    {
        std::lock_guard lock(sCursorLock);
        if (!sIsVisible.load()) return;
        sIsVisible = false;
        if (!sEmptyCursor) sEmptyCursor = std::make_unique<COskelCursor>(4);
        COskelCursor* current = COskelCursor::Get();
        if (current && current != sEmptyCursor.get()) sStashedCursorForHide = current;
        sEmptyCursor->Set(false);
    }
    if (auto callback = DisconnectCallback.load()) callback(false);
}

void CMouseUtilities::UnhideCursor() {
    {
        std::lock_guard lock(sCursorLock);
        if (sIsVisible.load()) return;
        sIsVisible = true;
        if (COskelCursor* stashed = sStashedCursorForHide.load()) stashed->Set(false);
    }
    if (auto callback = DisconnectCallback.load()) callback(true);
}

void CMouseUtilities::DisposeEmptyCursor() {
    std::lock_guard lock(sCursorLock);
    COskelCursor* empty = sEmptyCursor.get();
    // Nothing may keep pointing at the cursor about to go.
    COskelCursor* expected = empty;
    sStashedCursorForHide.compare_exchange_strong(expected, nullptr);
    expected = empty;
    sCursorOverridenCursor.compare_exchange_strong(expected, nullptr);
    sEmptyCursor.reset();
}

void CMouseUtilities::DisableMomentumScrolling() {}

bool CMouseUtilities::ClipMouseToWindow(COskelWindow* window, const NPoint& in, NPoint& out, bool move) {
    out = in;
    if (!window) return false;
    const NRectangle frame = window->GetFrame();
    const float x = frame.origin.x, y = frame.origin.y, w = frame.size.width, h = frame.size.height;
    bool corrected = false;
    if (!window->IsInFullScreenMode()) {
        const float bottom = y + h - 6;
        if (out.x < x + 4 && out.y > bottom) {
            out = NPoint{x + 4, bottom};
            corrected = true;
        }
        if (out.x > x + w - 6 && out.y > bottom) {
            out = NPoint{x + w - 6, bottom};
            corrected = true;
        }
    }
    if (out.x < x) out.x = x, corrected = true;
    if (out.x > x + w - 1) out.x = x + w - 1, corrected = true;
    if (out.y < y) out.y = y, corrected = true;
    if (out.y > y + h - 1) out.y = y + h - 1, corrected = true;
    if (corrected && move) COskelMouse::Get()->SetPosition(out);
    return corrected;
}
