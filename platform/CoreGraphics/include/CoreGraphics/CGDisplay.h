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

#ifdef __cplusplus
}
#endif
