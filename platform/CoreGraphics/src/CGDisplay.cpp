#include "CoreGraphics/CGDisplay.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// Bumped after each change of the displays, their bounds or scale or the
// pointer; outside the display so that reading it needs no set-up check.
uint64_t gCGHeadlessChanges = 1;  // C linkage from the header

struct CGDisplayMode {
    CGHeadlessDisplayMode fields;
};

namespace {
CGHeadlessDisplayInfo DefaultDisplay() {
    return CGHeadlessDisplayInfo{1, {{0, 0}, {1920, 1080}}, {{0, 0}, {0, 0}}, 1, 60, kCGNullDirectDisplay, 1};
}

struct HeadlessDisplay {
    std::mutex lock;  // writers; readers of the pointer and scale use the copies below
    CGFloat width = 1920;  // the main display's size and scale
    CGFloat height = 1080;
    CGFloat scale = 1;
    std::vector<CGHeadlessDisplayInfo> displays{DefaultDisplay()};
    CGPoint pointer{960, 540};
    bool associated = true;
    double suppression = 0.25;
    // Every posted message reads the pointer and the scale: lock-free copies.
    std::atomic<CGFloat> pointerX{960};
    std::atomic<CGFloat> pointerY{540};
    std::atomic<CGFloat> scaleCopy{1};
    std::map<CGDirectDisplayID, std::vector<CGHeadlessDisplayMode>> modes;  // set lists only
    struct Gamma {
        std::vector<CGGammaValue> red, green, blue;
    };
    std::map<CGDirectDisplayID, Gamma> gamma;  // set tables only
};

struct Reconfiguration {
    std::mutex lock;
    std::vector<std::pair<CGDisplayReconfigurationCallBack, void*>> callbacks;
};

Reconfiguration& Callbacks() {
    static Reconfiguration callbacks;
    return callbacks;
}

void Notify(const std::vector<std::pair<CGDirectDisplayID, CGDisplayChangeSummaryFlags>>& notices) {
    std::vector<std::pair<CGDisplayReconfigurationCallBack, void*>> callbacks;
    {
        std::lock_guard lock(Callbacks().lock);
        callbacks = Callbacks().callbacks;
    }
    for (const auto& [id, flags] : notices)
        for (const auto& [callback, info] : callbacks) callback(id, flags, info);
}

HeadlessDisplay& Display() {
    static HeadlessDisplay display;
    return display;
}

void ClampPointer(HeadlessDisplay& display) {
    display.pointer.x = std::clamp(display.pointer.x, CGFloat(0), std::max(CGFloat(0), display.width - 1));
    display.pointer.y = std::clamp(display.pointer.y, CGFloat(0), std::max(CGFloat(0), display.height - 1));
    display.pointerX.store(display.pointer.x, std::memory_order_relaxed);
    display.pointerY.store(display.pointer.y, std::memory_order_relaxed);
    __atomic_fetch_add(&gCGHeadlessChanges, 1, __ATOMIC_RELEASE);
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
    if (display.displays.empty()) return CGRect{{0, 0}, {0, 0}};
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
    if (!display.displays.empty()) {
        display.displays.front().bounds.size = CGSize{width, height};
        display.displays.front().scale = scale;
    }
    ClampPointer(display);
}

namespace {
const CGHeadlessDisplayInfo* Find(const HeadlessDisplay& display, CGDirectDisplayID id) {
    for (const CGHeadlessDisplayInfo& info : display.displays)
        if (info.id == id && id != kCGNullDirectDisplay) return &info;
    return nullptr;
}
}  // namespace

CGError CGGetOnlineDisplayList(uint32_t maxDisplays, CGDirectDisplayID* ids, uint32_t* count) {
    if (!count) return kCGErrorIllegalArgument;
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    const uint32_t online = static_cast<uint32_t>(display.displays.size());
    if (!ids) {
        *count = online;
        return kCGErrorSuccess;
    }
    const uint32_t n = std::min(maxDisplays, online);
    for (uint32_t i = 0; i < n; ++i) ids[i] = display.displays[i].id;
    *count = n;
    return kCGErrorSuccess;
}

CGDirectDisplayID CGMainDisplayID(void) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    return display.displays.empty() ? kCGNullDirectDisplay : display.displays.front().id;
}

CGRect CGDisplayBounds(CGDirectDisplayID id) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    const CGHeadlessDisplayInfo* info = Find(display, id);
    return info ? info->bounds : CGRect{{0, 0}, {0, 0}};
}

CGDirectDisplayID CGDisplayMirrorsDisplay(CGDirectDisplayID id) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    const CGHeadlessDisplayInfo* info = Find(display, id);
    return info ? info->mirrors : kCGNullDirectDisplay;
}

CGOpenGLDisplayMask CGDisplayIDToOpenGLDisplayMask(CGDirectDisplayID id) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    for (size_t i = 0; i < display.displays.size() && i < 32; ++i)
        if (display.displays[i].id == id && id != kCGNullDirectDisplay) return 1u << i;
    return 0;
}

CGError CGHeadlessSetDisplays(const CGHeadlessDisplayInfo* displays, uint32_t count) {
    if (count && !displays) return kCGErrorIllegalArgument;
    for (uint32_t i = 0; i < count; ++i) {
        if (displays[i].id == kCGNullDirectDisplay || !(displays[i].scale > 0)) return kCGErrorIllegalArgument;
        for (uint32_t j = 0; j < i; ++j)
            if (displays[j].id == displays[i].id) return kCGErrorIllegalArgument;
    }
    HeadlessDisplay& display = Display();
    std::vector<CGDirectDisplayID> before;
    {
        std::lock_guard lock(display.lock);
        for (const CGHeadlessDisplayInfo& info : display.displays) before.push_back(info.id);
    }
    const auto listed = [](const std::vector<CGDirectDisplayID>& ids, CGDirectDisplayID id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    std::vector<CGDirectDisplayID> after;
    for (uint32_t i = 0; i < count; ++i) after.push_back(displays[i].id);

    std::vector<std::pair<CGDirectDisplayID, CGDisplayChangeSummaryFlags>> notices;
    for (CGDirectDisplayID id : before) notices.emplace_back(id, kCGDisplayBeginConfigurationFlag);
    for (CGDirectDisplayID id : after)
        if (!listed(before, id)) notices.emplace_back(id, kCGDisplayBeginConfigurationFlag);
    Notify(notices);
    {
        std::lock_guard lock(display.lock);
        display.displays.assign(displays, displays + count);
        for (CGDirectDisplayID id : before) {
            if (listed(after, id)) continue;
            display.modes.erase(id);
            display.gamma.erase(id);
        }
        if (count) {
            display.width = displays[0].bounds.size.width;
            display.height = displays[0].bounds.size.height;
            display.scale = displays[0].scale;
            display.scaleCopy.store(display.scale, std::memory_order_relaxed);
            ClampPointer(display);
        }
        __atomic_fetch_add(&gCGHeadlessChanges, 1, __ATOMIC_RELEASE);  // also when none are left
    }
    notices.clear();
    for (CGDirectDisplayID id : before)
        notices.emplace_back(id, listed(after, id) ? kCGDisplaySetModeFlag : kCGDisplayRemoveFlag);
    for (CGDirectDisplayID id : after)
        if (!listed(before, id)) notices.emplace_back(id, kCGDisplayAddFlag);
    Notify(notices);
    return kCGErrorSuccess;
}

void CGHeadlessResetDisplays(void) {
    const CGHeadlessDisplayInfo info = DefaultDisplay();
    CGHeadlessSetDisplays(&info, 1);
}

CGError CGHeadlessDisplayRefreshRate(CGDirectDisplayID id, double* hz) {
    if (!hz) return kCGErrorIllegalArgument;
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    const CGHeadlessDisplayInfo* info = Find(display, id);
    if (!info) return kCGErrorIllegalArgument;
    *hz = info->refresh;
    return kCGErrorSuccess;
}

int CGHeadlessScreenBackingScale(CGDirectDisplayID id, CGFloat* scale) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    const CGHeadlessDisplayInfo* info = Find(display, id);
    if (!info || !info->hasScreen) return 0;
    if (scale) *scale = info->scale;
    return 1;
}

int CGHeadlessScreenVisibleFrame(CGDirectDisplayID id, CGRect* frame) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    const CGHeadlessDisplayInfo* info = Find(display, id);
    if (!info || !info->hasScreen) return 0;
    if (!frame) return 1;
    if (info->visibleFrame.size.width > 0 && info->visibleFrame.size.height > 0) {
        *frame = info->visibleFrame;
    } else {
        // The whole display, in the screen convention.
        const CGFloat mainHeight = display.displays.front().bounds.size.height;
        *frame = CGRect{{info->bounds.origin.x, mainHeight - info->bounds.origin.y - info->bounds.size.height},
                        info->bounds.size};
    }
    return 1;
}

namespace {
CGHeadlessDisplayMode CurrentMode(const CGHeadlessDisplayInfo& info) {
    CGHeadlessDisplayMode mode{};
    mode.width = static_cast<uint32_t>(std::max(CGFloat(0), info.bounds.size.width));
    mode.height = static_cast<uint32_t>(std::max(CGFloat(0), info.bounds.size.height));
    mode.refresh = info.refresh;
    mode.ioFlags = kDisplayModeValidFlag | kDisplayModeSafeFlag;
    std::strcpy(mode.encoding, "--------RRRRRRRRGGGGGGGGBBBBBBBB");
    return mode;
}
}  // namespace

CGError CGHeadlessSetDisplayModes(CGDirectDisplayID id, const CGHeadlessDisplayMode* modes, uint32_t count) {
    if (count && !modes) return kCGErrorIllegalArgument;
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    if (!Find(display, id)) return kCGErrorIllegalArgument;
    if (count == 0) {
        display.modes.erase(id);
        return kCGErrorSuccess;
    }
    std::vector<CGHeadlessDisplayMode>& list = display.modes[id];
    list.assign(modes, modes + count);
    for (CGHeadlessDisplayMode& mode : list) mode.encoding[sizeof mode.encoding - 1] = '\0';
    return kCGErrorSuccess;
}

CGDisplayModeRef CGDisplayCopyDisplayMode(CGDirectDisplayID id) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    const CGHeadlessDisplayInfo* info = Find(display, id);
    if (!info) return nullptr;
    return new CGDisplayMode{CurrentMode(*info)};
}

CGError CGHeadlessCopyAllDisplayModes(CGDirectDisplayID id, CGDisplayModeRef* modes, uint32_t maxModes,
                                      uint32_t* count) {
    if (!count) return kCGErrorIllegalArgument;
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    const CGHeadlessDisplayInfo* info = Find(display, id);
    if (!info) return kCGErrorIllegalArgument;
    const auto listed = display.modes.find(id);
    const std::vector<CGHeadlessDisplayMode> list =
        listed != display.modes.end() ? listed->second : std::vector<CGHeadlessDisplayMode>{CurrentMode(*info)};
    if (!modes) {
        *count = static_cast<uint32_t>(list.size());
        return kCGErrorSuccess;
    }
    const uint32_t n = std::min(maxModes, static_cast<uint32_t>(list.size()));
    for (uint32_t i = 0; i < n; ++i) modes[i] = new CGDisplayMode{list[i]};
    *count = n;
    return kCGErrorSuccess;
}

void CGDisplayModeRelease(CGDisplayModeRef mode) { delete mode; }
size_t CGDisplayModeGetWidth(CGDisplayModeRef mode) { return mode ? mode->fields.width : 0; }
size_t CGDisplayModeGetHeight(CGDisplayModeRef mode) { return mode ? mode->fields.height : 0; }
double CGDisplayModeGetRefreshRate(CGDisplayModeRef mode) { return mode ? mode->fields.refresh : 0; }
uint32_t CGDisplayModeGetIOFlags(CGDisplayModeRef mode) { return mode ? mode->fields.ioFlags : 0; }
const char* CGHeadlessDisplayModePixelEncoding(CGDisplayModeRef mode) { return mode ? mode->fields.encoding : ""; }

CGError CGGetDisplayTransferByTable(CGDirectDisplayID id, uint32_t capacity, CGGammaValue* red, CGGammaValue* green,
                                    CGGammaValue* blue, uint32_t* sampleCount) {
    if (!sampleCount || (capacity && (!red || !green || !blue))) return kCGErrorIllegalArgument;
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    if (!Find(display, id)) return kCGErrorIllegalArgument;
    const auto set = display.gamma.find(id);
    if (set == display.gamma.end()) {
        const uint32_t n = std::min<uint32_t>(capacity, 256);
        for (uint32_t i = 0; i < n; ++i) red[i] = green[i] = blue[i] = static_cast<CGGammaValue>(i) / 255.0f;
        *sampleCount = n;
        return kCGErrorSuccess;
    }
    const uint32_t n = std::min(capacity, static_cast<uint32_t>(set->second.red.size()));
    std::copy_n(set->second.red.begin(), n, red);
    std::copy_n(set->second.green.begin(), n, green);
    std::copy_n(set->second.blue.begin(), n, blue);
    *sampleCount = n;
    return kCGErrorSuccess;
}

CGError CGSetDisplayTransferByTable(CGDirectDisplayID id, uint32_t tableSize, const CGGammaValue* red,
                                    const CGGammaValue* green, const CGGammaValue* blue) {
    if (tableSize == 0 || tableSize > kCGHeadlessMaxGammaEntries || !red || !green || !blue)
        return kCGErrorIllegalArgument;
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    if (!Find(display, id)) return kCGErrorIllegalArgument;
    HeadlessDisplay::Gamma& table = display.gamma[id];
    table.red.assign(red, red + tableSize);
    table.green.assign(green, green + tableSize);
    table.blue.assign(blue, blue + tableSize);
    return kCGErrorSuccess;
}

void CGDisplayRestoreColorSyncSettings(void) {
    HeadlessDisplay& display = Display();
    std::lock_guard lock(display.lock);
    display.gamma.clear();
}

CGError CGDisplayRegisterReconfigurationCallback(CGDisplayReconfigurationCallBack callback, void* userInfo) {
    if (!callback) return kCGErrorIllegalArgument;
    std::lock_guard lock(Callbacks().lock);
    Callbacks().callbacks.emplace_back(callback, userInfo);
    return kCGErrorSuccess;
}

CGError CGDisplayRemoveReconfigurationCallback(CGDisplayReconfigurationCallBack callback, void* userInfo) {
    std::lock_guard lock(Callbacks().lock);
    auto& list = Callbacks().callbacks;
    const auto found = std::find(list.begin(), list.end(), std::make_pair(callback, userInfo));
    if (found == list.end()) return kCGErrorIllegalArgument;
    list.erase(found);
    return kCGErrorSuccess;
}
