#include "User Interface/COskelWindow.h"

#include <atomic>
#include <cmath>

#include "AppKit/NSWindow.h"
#include "Threads/MainThread.h"

namespace {
CGRect ToCG(const NRectangle& r) { return CGRect{{r.origin.x, r.origin.y}, {r.size.width, r.size.height}}; }
NRectangle FromCG(const CGRect& r) {
    return NRectangle(static_cast<float>(r.origin.x), static_cast<float>(r.origin.y),
                      static_cast<float>(r.size.width), static_cast<float>(r.size.height));
}
}  // namespace

COskelWindow::COskelWindow(const NRectangle& frame, std::uint32_t attributes)
    : mWindow(std::make_unique<NSWindow>(ToCG(frame), attributes)), mAttributes(attributes) {}

COskelWindow::~COskelWindow() { RemoveEventHandlers(); }

std::uint32_t COskelWindow::GetAttributes() const { return mAttributes; }

void COskelWindow::SetAttributes(std::uint32_t set, std::uint32_t clear) {
    mAttributes = (mAttributes | set) & ~clear;
    mWindow->setStyleMask(mAttributes);
}

NRectangle COskelWindow::GetFrame() const { return FromCG(mWindow->frame()); }
void COskelWindow::SetFrame(const NRectangle& frame) { mWindow->setFrame(ToCG(frame)); }
bool COskelWindow::IsVisible() const { return mWindow->isVisible(); }
void COskelWindow::SetVisible(bool visible) { mWindow->setVisible(visible); }
bool COskelWindow::IsMinimised() const { return mWindow->isMiniaturized(); }
void COskelWindow::SetMinimised(bool minimised) { mWindow->setMiniaturized(minimised); }
std::string COskelWindow::GetTitle() const { return mWindow->title(); }
void COskelWindow::SetTitle(const std::string& title) { mWindow->setTitle(title); }
void COskelWindow::OrderAbove(COskelWindow* other) { mWindow->orderAbove(other ? other->mWindow.get() : nullptr); }
void COskelWindow::OrderBelow(COskelWindow* other) { mWindow->orderBelow(other ? other->mWindow.get() : nullptr); }

void COskelWindow::GetSizeLimits(NSize& minimum, NSize& maximum) const {
    const CGSize low = mWindow->minSize();
    const CGSize high = mWindow->maxSize();
    minimum = NSize{static_cast<float>(low.width), static_cast<float>(low.height)};
    maximum = NSize{static_cast<float>(high.width), static_cast<float>(high.height)};
}

void COskelWindow::SetSizeLimits(const NSize& minimum, const NSize& maximum) {
    mWindow->setMinSize(CGSize{minimum.width, minimum.height});
    mWindow->setMaxSize(CGSize{maximum.width, maximum.height});
}

NSize COskelWindow::GetVirtualSize() const {
    if (mVirtualSize.width > 0 && mVirtualSize.height > 0) return mVirtualSize;
    return GetFrame().size;
}

bool COskelWindow::IsActive() const { return mWindow->isKeyWindow(); }

void COskelWindow::Select() {
    RunOnMainThreadSync([this] { mWindow->makeKeyAndOrderFront(); });
}

void COskelWindow::SetPosition(int code, const COskelDisplay& display) {
    if (code < 0 || code > 9) return;
    const COskelDisplay& reference = display.IsValid() ? display : mParentDisplay;
    const NRectangle frame = GetFrame();
    // Headless windows have no title bar: the structure margin is 0.
    const NRectangle r = WantsFullScreen() ? frame : reference.GetVisibleFrame();
    const float centreX = r.origin.x + r.size.width / 2 - frame.size.width / 2;
    const float centreY = r.origin.y + r.size.height / 2 - frame.size.height / 2;
    const float left = r.origin.x, right = r.origin.x + r.size.width - frame.size.width;
    const float top = r.origin.y, bottom = r.origin.y + r.size.height - frame.size.height;
    float x = frame.origin.x, y = frame.origin.y;
    switch (code) {
        case 0:
            x = centreX;
            y = top + (r.size.height > frame.size.height ? (r.size.height - frame.size.height) / 3 : 0);
            break;
        case 1: x = centreX; y = centreY; break;
        case 2: x = left; y = centreY; break;
        case 3: x = right; y = centreY; break;
        case 4: x = centreX; y = top; break;
        case 5: x = left; y = top; break;
        case 6: x = right; y = top; break;
        case 7: x = centreX; y = bottom; break;
        case 8: x = left; y = bottom; break;
        case 9: x = right; y = bottom; break;
        default: break;
    }
    if (code <= 1) {
        x = std::floor(x);
        y = std::floor(y);
    }
    SetFrame(NRectangle(x, y, frame.size.width, frame.size.height));
}

NSize COskelWindow::FromPhysical(const NSize& size) const {
    return mParentDisplay.IsValid() ? mParentDisplay.FromPhysical(size) : size;
}

NSize COskelWindow::ToPhysical(const NSize& size) const {
    return mParentDisplay.IsValid() ? mParentDisplay.ToPhysical(size) : size;
}

NPoint COskelWindow::ToGlobal(const NPoint& point) const {
    const NRectangle frame = GetFrame();
    return NPoint{point.x + frame.origin.x, point.y + frame.origin.y};
}

NSWindow* COskelWindow::GetNativeWindow(int) const { return mWindow.get(); }

void COskelWindow::RegisterSource() {
    RunOnMainThreadSync([this] { mWindow->setSource(static_cast<COskelEventSource*>(this)); });
}

void COskelWindow::UnregisterSource() {
    RunOnMainThreadSync([this] { mWindow->setSource(nullptr); });
}

// ---- Cursors -----------------------------------------------------------------

namespace {
std::atomic<COskelCursor*> gCurrentCursor{nullptr};
}

COskelCursor::COskelCursor(int kind) : mKind(kind), mNative(std::make_unique<NSCursor>(kind)) {}

COskelCursor::~COskelCursor() {
    COskelCursor* self = this;
    if (gCurrentCursor.compare_exchange_strong(self, nullptr)) NSCursor::arrowCursor()->set();
}

COskelCursor* COskelCursor::Get() { return gCurrentCursor.load(); }

void COskelCursor::Set(bool force) {
    if (!force && gCurrentCursor.load() == this) return;
    gCurrentCursor.store(this);
    mNative->set();
}

void COskelCursor::SetDefault() {
    static COskelCursor arrow(0);
    arrow.Set(false);
}

void COskelCursor::Reset() {
    // The headless cursor is one atomic value: showing it again is a store.
    if (COskelCursor* current = gCurrentCursor.load()) current->mNative->set();
}
