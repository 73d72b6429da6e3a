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

#ifdef __cplusplus
}
#endif
