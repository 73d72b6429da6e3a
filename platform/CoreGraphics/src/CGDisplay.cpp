#include "CoreGraphics/CGDisplay.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {
struct HeadlessDisplay {
    std::mutex lock;  // writers; readers of the pointer and scale use the copies below
    CGFloat width = 1920;
    CGFloat height = 1080;
    CGFloat scale = 1;
    CGPoint pointer{960, 540};
    bool associated = true;
    double suppression = 0.25;
    // Every posted message reads the pointer and the scale: lock-free copies.
    std::atomic<CGFloat> pointerX{960};
    std::atomic<CGFloat> pointerY{540};
    std::atomic<CGFloat> scaleCopy{1};
};

HeadlessDisplay& Display() {
    static HeadlessDisplay display;
    return display;
}

void ClampPointer(HeadlessDisplay& display) {
    display.pointer.x = std::clamp(display.pointer.x, CGFloat(0), std::max(CGFloat(0), display.width - 1));
    display.pointer.y = std::clamp(display.pointer.y, CGFloat(0), std::max(CGFloat(0), display.height - 1));
    display.pointerX.store(display.pointer.x, std::memory_order_relaxed);
    display.pointerY.store(display.pointer.y, std::memory_order_relaxed);
}
}  // namespace

CGError CGWarpMouseCursorPosition(CGPoint point) {
    if (!(point.x == point.x) || !(point.y == point.y)) return kCGErrorIllegalArgument;  // NaN
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    display.pointer = point;
    ClampPointer(display);
    return kCGErrorSuccess;
}

CGError CGAssociateMouseAndMouseCursorPosition(int connected) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    display.associated = connected != 0;
    return kCGErrorSuccess;
}

CGError CGSetLocalEventsSuppressionInterval(double seconds) {
    if (!(seconds >= 0)) return kCGErrorIllegalArgument;
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    display.suppression = seconds;
    return kCGErrorSuccess;
}

CGPoint CGHeadlessGetCursorPosition(void) {
    const HeadlessDisplay& display = Display();
    return CGPoint{display.pointerX.load(std::memory_order_relaxed), display.pointerY.load(std::memory_order_relaxed)};
}

int CGHeadlessIsMouseAssociated(void) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    return display.associated ? 1 : 0;
}

double CGHeadlessGetSuppressionInterval(void) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    return display.suppression;
}

CGRect CGHeadlessMainDisplayBounds(void) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    return CGRect{{0, 0}, {display.width, display.height}};
}

CGFloat CGHeadlessMainDisplayScale(void) { return Display().scaleCopy.load(std::memory_order_relaxed); }

void CGHeadlessSetMainDisplay(CGFloat width, CGFloat height, CGFloat scale) {
    if (!(width > 0) || !(height > 0) || !(scale > 0)) return;
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    display.width = width;
    display.height = height;
    display.scale = scale;
    display.scaleCopy.store(scale, std::memory_order_relaxed);
    ClampPointer(display);
}
