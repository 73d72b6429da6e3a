#pragma once
// Plain functions through which the porting layer reaches the desktop's
// application services: font metrics, autorelease pools for worker threads
// and the application's registered defaults.

#include <string>

#include "CoreFoundation/CFBase.h"
#include "CoreGraphics/CGImage.h"

class NSImage;

// As the font reports them, in points; the descender is negative.
struct FWFontMetric {
    double xHeight;
    double ascender;
    double descender;
    double leading;
};

// True if a font of that name (PostScript name, full name or family name)
// exists; `metric` is filled only then.
bool FWGetNSFontMetrics(CFStringRef fontName, double size, FWFontMetric* metric);

// Pools belong to the thread that made them and are deleted there, innermost
// first; deleting an outer pool drains the inner ones too. A thread that ends
// with pools left drains them.
void* FWCreateAutoreleasePool();
void FWDeleteAutoreleasePool(void* pool);
// Hands `object` to the calling thread's innermost pool, which calls
// release(object) when drained. False (and nothing kept) without a pool.
bool FWAutorelease(void* object, void (*release)(void*));

// Registers "AppleMomentumScrollSupported" = "NO" among the registered
// defaults; the scroll-event code reads it from there.
void FWDisableMomentumScrolling();
// The application's registration domain of defaults (process-wide).
void FWRegisterDefault(std::string const& key, std::string const& value);
bool FWGetRegisteredDefault(std::string const& key, std::string& value);

// The image's best representation as a Core Graphics image; the image keeps
// it (not retained for the caller). Null for a null image.
CGImageRef GetCGImageRefFromNSImage(NSImage* image);

