#include "AppKit/NSWindow.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {
// One lock for every window's state and the order list: windows are few
// and their calls short.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
std::vector<NSWindow*>& Order() {  // front first
    static std::vector<NSWindow*> order;
    return order;
}
NSWindow* gKeyWindow = nullptr;
NSWindow* gMainWindow = nullptr;
std::atomic<NSCursor*> gCurrentCursor{nullptr};
}  // namespace

struct NSWindow::State {
    CGRect frame{};
    bool visible = false;
    bool miniaturized = false;
    std::string title;
    std::uint32_t styleMask = 0;
    CGSize minSize{0, 0};
    CGSize maxSize{100000, 100000};
    void* source = nullptr;
};

NSWindow::NSWindow(CGRect frame, std::uint32_t styleMask) : mState(new State) {
    mState->frame = frame;
    mState->styleMask = styleMask;
    std::lock_guard lock(Lock());
    Order().push_back(this);
}

NSWindow::~NSWindow() {
    {
        std::lock_guard lock(Lock());
        auto& order = Order();
        order.erase(std::remove(order.begin(), order.end(), this), order.end());
        if (gKeyWindow == this) gKeyWindow = nullptr;
        if (gMainWindow == this) gMainWindow = nullptr;
    }
    delete mState;
}

CGRect NSWindow::frame() const {
    std::lock_guard lock(Lock());
    return mState->frame;
}

void NSWindow::setFrame(CGRect frame) {
    std::lock_guard lock(Lock());
    frame.size.width = std::max<CGFloat>(0, frame.size.width);
    frame.size.height = std::max<CGFloat>(0, frame.size.height);
    mState->frame = frame;
}

bool NSWindow::isVisible() const {
    std::lock_guard lock(Lock());
    return mState->visible;
}

void NSWindow::setVisible(bool visible) {
    std::lock_guard lock(Lock());
    mState->visible = visible;
    auto& order = Order();
    if (visible) {
        order.erase(std::remove(order.begin(), order.end(), this), order.end());
        order.insert(order.begin(), this);
        gKeyWindow = this;
    } else {
        if (gKeyWindow == this) gKeyWindow = nullptr;
        if (gMainWindow == this) gMainWindow = nullptr;
    }
}

bool NSWindow::isKeyWindow() const {
    std::lock_guard lock(Lock());
    return gKeyWindow == this;
}

void NSWindow::makeKeyWindow() {
    std::lock_guard lock(Lock());
    gKeyWindow = this;
}

bool NSWindow::isMainWindow() const {
    std::lock_guard lock(Lock());
    return gMainWindow == this;
}

void NSWindow::makeKeyAndOrderFront() {
    std::lock_guard lock(Lock());
    mState->visible = true;
    auto& order = Order();
    order.erase(std::remove(order.begin(), order.end(), this), order.end());
    order.insert(order.begin(), this);
    gKeyWindow = this;
    gMainWindow = this;
}

bool NSWindow::isMiniaturized() const {
    std::lock_guard lock(Lock());
    return mState->miniaturized;
}

void NSWindow::setMiniaturized(bool miniaturized) {
    std::lock_guard lock(Lock());
    mState->miniaturized = miniaturized;
}

std::string NSWindow::title() const {
    std::lock_guard lock(Lock());
    return mState->title;
}

void NSWindow::setTitle(const std::string& title) {
    std::lock_guard lock(Lock());
    mState->title = title;
}

std::uint32_t NSWindow::styleMask() const {
    std::lock_guard lock(Lock());
    return mState->styleMask;
}

void NSWindow::setStyleMask(std::uint32_t mask) {
    std::lock_guard lock(Lock());
    mState->styleMask = mask;
}

CGSize NSWindow::minSize() const {
    std::lock_guard lock(Lock());
    return mState->minSize;
}

CGSize NSWindow::maxSize() const {
    std::lock_guard lock(Lock());
    return mState->maxSize;
}

void NSWindow::setMinSize(CGSize size) {
    std::lock_guard lock(Lock());
    mState->minSize = size;
}

void NSWindow::setMaxSize(CGSize size) {
    std::lock_guard lock(Lock());
    mState->maxSize = size;
}

void NSWindow::orderAbove(NSWindow* other) {
    std::lock_guard lock(Lock());
    auto& order = Order();
    order.erase(std::remove(order.begin(), order.end(), this), order.end());
    auto at = other ? std::find(order.begin(), order.end(), other) : order.begin();
    order.insert(at == order.end() ? order.begin() : at, this);
}

void NSWindow::orderBelow(NSWindow* other) {
    std::lock_guard lock(Lock());
    auto& order = Order();
    order.erase(std::remove(order.begin(), order.end(), this), order.end());
    auto at = other ? std::find(order.begin(), order.end(), other) : order.end();
    order.insert(at == order.end() ? order.end() : at + 1, this);
}

void NSWindow::setSource(void* source) {
    std::lock_guard lock(Lock());
    mState->source = source;
}

void* NSWindow::source() const {
    std::lock_guard lock(Lock());
    return mState->source;
}

std::vector<NSWindow*> NSWindow::orderedWindows() {
    std::lock_guard lock(Lock());
    return Order();
}

NSWindow* NSWindow::keyWindow() {
    std::lock_guard lock(Lock());
    return gKeyWindow;
}

NSWindow* NSWindow::mainWindow() {
    std::lock_guard lock(Lock());
    return gMainWindow;
}

void NSCursor::set() { gCurrentCursor.store(this); }

NSCursor* NSCursor::currentCursor() { return gCurrentCursor.load(); }

NSCursor* NSCursor::arrowCursor() {
    static NSCursor arrow(0);
    return &arrow;
}
