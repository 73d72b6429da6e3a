#pragma once
// The pointer and the displays of the headless back end: one pointer that
// stays inside the virtual displays, and whether mouse motion moves it.

#include <stdint.h>

#include "CoreGraphics/CGImage.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CGPoint {
    CGFloat x;
    CGFloat y;
} CGPoint;

typedef struct CGSize {
    CGFloat width;
    CGFloat height;
} CGSize;

typedef struct CGRect {
    CGPoint origin;
    CGSize size;
} CGRect;

typedef int32_t CGError;
enum { kCGErrorSuccess = 0, kCGErrorIllegalArgument = 1001 };

// Moves the pointer (global points, top-left origin), clamped into the
// display's bounds.
CGError CGWarpMouseCursorPosition(CGPoint point);
// Whether mouse motion moves the pointer.
CGError CGAssociateMouseAndMouseCursorPosition(int connected);
CGError CGSetLocalEventsSuppressionInterval(double seconds);

// Headless back end: the pointer's position, the association flag and the
// last suppression interval.
CGPoint CGHeadlessGetCursorPosition(void);
int CGHeadlessIsMouseAssociated(void);
double CGHeadlessGetSuppressionInterval(void);

// The main display's bounds in points and its backing scale (1920 x 1080 at
// 1 unless set). Setting keeps the pointer inside.
CGRect CGHeadlessMainDisplayBounds(void);
CGFloat CGHeadlessMainDisplayScale(void);
void CGHeadlessSetMainDisplay(CGFloat width, CGFloat height, CGFloat scale);

// Grows whenever the displays, their bounds or scale, or the pointer change
// (after the change is visible), so readers may keep what they derived from
// them while it stays the same. Every posted message asks: a single load,
// inline. Written only by the back end.
extern uint64_t gCGHeadlessChanges;
static inline uint64_t CGHeadlessChangeCount(void) { return __atomic_load_n(&gCGHeadlessChanges, __ATOMIC_ACQUIRE); }

typedef uint32_t CGDirectDisplayID;
typedef uint32_t CGOpenGLDisplayMask;
enum { kCGNullDirectDisplay = 0 };

// The online displays, main first; `ids` may be null to count them.
CGError CGGetOnlineDisplayList(uint32_t maxDisplays, CGDirectDisplayID* ids, uint32_t* count);
CGDirectDisplayID CGMainDisplayID(void);
// Global points, top-left origin; an empty rectangle for an unknown id.
CGRect CGDisplayBounds(CGDirectDisplayID display);
// The display this one mirrors, kCGNullDirectDisplay when none.
CGDirectDisplayID CGDisplayMirrorsDisplay(CGDirectDisplayID display);
// 1 << position in the online list; 0 for an unknown id.
CGOpenGLDisplayMask CGDisplayIDToOpenGLDisplayMask(CGDirectDisplayID display);

// One virtual display. `visibleFrame` uses the screen convention (origin at
// the bottom-left of the main display, y upwards); an empty one means the
// whole display. `hasScreen` 0 leaves the display without a screen object
// (no backing scale, no visible frame); `refresh` 0 is a mode that reports 0.
typedef struct CGHeadlessDisplayInfo {
    CGDirectDisplayID id;
    CGRect bounds;
    CGRect visibleFrame;
    CGFloat scale;
    double refresh;
    CGDirectDisplayID mirrors;
    int hasScreen;
} CGHeadlessDisplayInfo;

// Replaces the displays (the first is the main one); count 0 leaves none
// online. Ids must be non-zero and distinct, else nothing changes and
// kCGErrorIllegalArgument is answered.
CGError CGHeadlessSetDisplays(const CGHeadlessDisplayInfo* displays, uint32_t count);
// Back to the one default display (id 1, 1920 x 1080, scale 1, 60 Hz).
void CGHeadlessResetDisplays(void);
// The refresh rate of the display's current mode; kCGErrorIllegalArgument
// when the display has no mode (unknown id).
CGError CGHeadlessDisplayRefreshRate(CGDirectDisplayID display, double* hz);
// The screen object's backing scale and visible frame; 0 when the display
// has no screen.
int CGHeadlessScreenBackingScale(CGDirectDisplayID display, CGFloat* scale);
int CGHeadlessScreenVisibleFrame(CGDirectDisplayID display, CGRect* frame);


// Display modes. The headless back end gives each display one mode (its
// bounds and refresh rate, 32 bits per pixel, valid and safe) unless a list
// is set; the current mode is always that one.
typedef struct CGDisplayMode* CGDisplayModeRef;
enum {
    kDisplayModeValidFlag = 0x1,
    kDisplayModeSafeFlag = 0x2,
    kDisplayModeInterlacedFlag = 0x40,
    kDisplayModeStretchedFlag = 0x800
};
typedef struct CGHeadlessDisplayMode {
    uint32_t width;  // points
    uint32_t height;
    double refresh;
    uint32_t ioFlags;
    char encoding[40];  // e.g. "--------RRRRRRRRGGGGGGGGBBBBBBBB"; empty for none
} CGHeadlessDisplayMode;

// Replaces the modes listed for a display (count 0: back to its one mode);
// kCGErrorIllegalArgument for an unknown display.
CGError CGHeadlessSetDisplayModes(CGDirectDisplayID display, const CGHeadlessDisplayMode* modes, uint32_t count);
// Null for an unknown display. Release what these hand out.
CGDisplayModeRef CGDisplayCopyDisplayMode(CGDirectDisplayID display);
// Up to `maxModes` new mode objects; `count` gets the number written (the
// number listed when `modes` is null).
CGError CGHeadlessCopyAllDisplayModes(CGDirectDisplayID display, CGDisplayModeRef* modes, uint32_t maxModes,
                                      uint32_t* count);
void CGDisplayModeRelease(CGDisplayModeRef mode);
size_t CGDisplayModeGetWidth(CGDisplayModeRef mode);
size_t CGDisplayModeGetHeight(CGDisplayModeRef mode);
double CGDisplayModeGetRefreshRate(CGDisplayModeRef mode);
uint32_t CGDisplayModeGetIOFlags(CGDisplayModeRef mode);
// The pixel encoding text; "" when the mode has none or is null.
const char* CGHeadlessDisplayModePixelEncoding(CGDisplayModeRef mode);

// Gamma: a transfer table per display, the identity until set.
typedef float CGGammaValue;
enum { kCGHeadlessMaxGammaEntries = 1024 };
CGError CGGetDisplayTransferByTable(CGDirectDisplayID display, uint32_t capacity, CGGammaValue* red,
                                    CGGammaValue* green, CGGammaValue* blue, uint32_t* sampleCount);
CGError CGSetDisplayTransferByTable(CGDirectDisplayID display, uint32_t tableSize, const CGGammaValue* red,
                                    const CGGammaValue* green, const CGGammaValue* blue);
// Every display back to its colour profile's (the identity) table.
void CGDisplayRestoreColorSyncSettings(void);

// Reconfiguration notices: CGHeadlessSetDisplays sends, for every display
// before and after, the begin flag first, then what changed. Callbacks run on
// the thread that changes the displays, outside the back end's lock.
typedef uint32_t CGDisplayChangeSummaryFlags;
enum {
    kCGDisplayBeginConfigurationFlag = 1 << 0,
    kCGDisplaySetModeFlag = 1 << 3,
    kCGDisplayAddFlag = 1 << 4,
    kCGDisplayRemoveFlag = 1 << 5
};
typedef void (*CGDisplayReconfigurationCallBack)(CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags,
                                                 void* userInfo);
CGError CGDisplayRegisterReconfigurationCallback(CGDisplayReconfigurationCallBack callback, void* userInfo);
CGError CGDisplayRemoveReconfigurationCallback(CGDisplayReconfigurationCallBack callback, void* userInfo);

#ifdef __cplusplus
}
#endif
