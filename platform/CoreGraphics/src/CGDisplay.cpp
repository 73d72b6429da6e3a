#include "CoreGraphics/CGDisplay.h"

#include <algorithm>
#include <mutex>

namespace {
struct HeadlessDisplay {
    std::mutex lock;
    CGFloat width = 1920;
    CGFloat height = 1080;
    CGFloat scale = 1;
    CGPoint pointer{960, 540};
    bool associated = true;
    double suppression = 0.25;
};

HeadlessDisplay& Display() {
    static HeadlessDisplay display;
    return display;
}

void ClampPointer(HeadlessDisplay& display) {
    display.pointer.x = std::clamp(display.pointer.x, CGFloat(0), std::max(CGFloat(0), display.width - 1));
    display.pointer.y = std::clamp(display.pointer.y, CGFloat(0), std::max(CGFloat(0), display.height - 1));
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
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    return display.pointer;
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

CGFloat CGHeadlessMainDisplayScale(void) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    return display.scale;
}

void CGHeadlessSetMainDisplay(CGFloat width, CGFloat height, CGFloat scale) {
    if (!(width > 0) || !(height > 0) || !(scale > 0)) return;
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    display.width = width;
    display.height = height;
    display.scale = scale;
    ClampPointer(display);
}
