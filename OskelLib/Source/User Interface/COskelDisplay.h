#pragma once
// One physical screen, named by its platform display id. A small value: it
// holds no platform object, so every answer is asked of the platform when
// the call is made.

#include <cstdint>

#include "Application/OskelGeometry.h"

enum : std::uint64_t { kFNativeDisplayIDNone = 0 };
enum : std::uint32_t { kFNativeDisplayGLMaskNone = 0 };

class COskelDisplay {
public:
    COskelDisplay() = default;
    explicit COskelDisplay(unsigned long id) { InitialiseSelf(id, kFNativeDisplayGLMaskNone); }
    virtual ~COskelDisplay() = default;
    COskelDisplay(const COskelDisplay&) = default;
    COskelDisplay& operator=(const COskelDisplay&) = default;

    // A missing mask is derived from the id; a given one is kept.
    void InitialiseSelf(unsigned long id, unsigned mask);
    void SetDisplayID(unsigned long id) { InitialiseSelf(id, mOpenGLMask); }
    unsigned long GetDisplayID() const { return mDisplayID; }
    unsigned GetOpenGLDisplayMask() const { return mOpenGLMask; }
    void SetOpenGLDisplayMask(unsigned mask) { mOpenGLMask = mask; }

    bool IsValid() const { return mDisplayID != kFNativeDisplayIDNone; }
    bool IsMain() const { return mDisplayID == GetMainDisplayID(); }
    bool IsRetina() const { return GetPhysicalScale() > 1; }
    static unsigned long GetMainDisplayID();

    // Global display coordinates: top-left of the main display, y down.
    NRectangle GetFrame() const;
    NSize GetSize() const { return GetFrame().size; }
    // The frame less the menu bar and the Dock.
    NRectangle GetVisibleFrame() const;
    // 60 when the mode cannot be had or reports 0.
    float GetRefreshRate() const;
    // 1 when the display has no screen object.
    float GetPhysicalScale() const;

    // Pixels are relative to the display's own top-left corner; points are
    // global. Points round to nearest, sizes away from zero.
    NPoint ToPhysical(const NPoint& point) const;
    NSize ToPhysical(const NSize& size) const;
    NRectangle ToPhysical(const NRectangle& rectangle) const;
    NRectangle FromPhysical(const NRectangle& rectangle) const;
    NSize FromPhysical(const NSize& size) const;

    // By id, then by mask, both unsigned.
    virtual int Compare(const COskelDisplay& other) const;
    bool operator==(const COskelDisplay& other) const { return Compare(other) == 0; }
    bool operator!=(const COskelDisplay& other) const { return Compare(other) != 0; }
    bool operator<(const COskelDisplay& other) const { return Compare(other) < 0; }

private:
    std::uint64_t mDisplayID = kFNativeDisplayIDNone;
    std::uint32_t mOpenGLMask = kFNativeDisplayGLMaskNone;
};
