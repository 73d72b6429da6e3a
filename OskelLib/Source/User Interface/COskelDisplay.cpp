#include "User Interface/COskelDisplay.h"

#include <cmath>

#include "CoreGraphics/CGDisplay.h"
#include "User Interface/COskelDisplayManager.h"

namespace {
float AwayFromZero(float value) { return value < 0 ? -std::ceil(-value) : std::ceil(value); }
// Ties to even, as the default rounding mode does.
float Nearest(float value) { return std::nearbyint(value); }
CGDirectDisplayID ToCG(std::uint64_t id) {
    return id > 0xFFFFFFFFu ? kCGNullDirectDisplay : static_cast<CGDirectDisplayID>(id);
}
}  // namespace

void COskelDisplay::InitialiseSelf(unsigned long id, unsigned mask) {
    mDisplayID = id;
    mOpenGLMask = mask;
    if (id != kFNativeDisplayIDNone && mask == kFNativeDisplayGLMaskNone)
        mOpenGLMask = CGDisplayIDToOpenGLDisplayMask(ToCG(id));
}

unsigned long COskelDisplay::GetMainDisplayID() { return CGMainDisplayID(); }

NRectangle COskelDisplay::GetFrame() const {
    const CGRect r = CGDisplayBounds(ToCG(mDisplayID));
    return NRectangle(static_cast<float>(r.origin.x), static_cast<float>(r.origin.y),
                      static_cast<float>(r.size.width), static_cast<float>(r.size.height));
}

NRectangle COskelDisplay::GetVisibleFrame() const {
    const NRectangle frame = GetFrame();
    CGRect visible;
    if (!CGHeadlessScreenVisibleFrame(ToCG(mDisplayID), &visible)) return frame;
    const float x = static_cast<float>(visible.origin.x);
    const float y = static_cast<float>(visible.origin.y);
    const float w = static_cast<float>(visible.size.width);
    const float h = static_cast<float>(visible.size.height);
    // Only a side Dock: the top edge is the frame's.
    if (static_cast<long>(h) == static_cast<long>(frame.size.height)) return NRectangle(x, frame.origin.y, w, h);
    const float mainHeight = COskelDisplayManager::GetMainScreenDevice().GetFrame().size.height;
    return NRectangle(x, mainHeight - y - h, w, h);
}

float COskelDisplay::GetRefreshRate() const {
    double hz = 0;
    if (CGHeadlessDisplayRefreshRate(ToCG(mDisplayID), &hz) != kCGErrorSuccess || hz == 0) return 60.0f;
    return static_cast<float>(hz);
}

float COskelDisplay::GetPhysicalScale() const {
    CGFloat scale = 1;
    if (!CGHeadlessScreenBackingScale(ToCG(mDisplayID), &scale) || !(scale > 0)) return 1.0f;
    return static_cast<float>(scale);
}

NPoint COskelDisplay::ToPhysical(const NPoint& point) const {
    const float s = GetPhysicalScale();
    const NRectangle frame = GetFrame();
    return NPoint{Nearest((point.x - frame.origin.x) * s), Nearest((point.y - frame.origin.y) * s)};
}

NSize COskelDisplay::ToPhysical(const NSize& size) const {
    const float s = GetPhysicalScale();
    return NSize{AwayFromZero(size.width * s), AwayFromZero(size.height * s)};
}

NRectangle COskelDisplay::ToPhysical(const NRectangle& rectangle) const {
    const NPoint origin = ToPhysical(rectangle.origin);
    const NSize size = ToPhysical(rectangle.size);
    return NRectangle(origin.x, origin.y, size.width, size.height);
}

NRectangle COskelDisplay::FromPhysical(const NRectangle& rectangle) const {
    const float s = GetPhysicalScale();
    const NRectangle frame = GetFrame();
    return NRectangle(rectangle.origin.x / s + frame.origin.x, rectangle.origin.y / s + frame.origin.y,
                      rectangle.size.width / s, rectangle.size.height / s);
}

NSize COskelDisplay::FromPhysical(const NSize& size) const {
    const float s = GetPhysicalScale();
    return NSize{size.width / s, size.height / s};
}

int COskelDisplay::Compare(const COskelDisplay& other) const {
    if (mDisplayID != other.mDisplayID) return mDisplayID < other.mDisplayID ? -1 : 1;
    if (mOpenGLMask != other.mOpenGLMask) return mOpenGLMask < other.mOpenGLMask ? -1 : 1;
    return 0;
}
