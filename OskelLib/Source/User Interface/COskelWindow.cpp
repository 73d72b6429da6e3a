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
