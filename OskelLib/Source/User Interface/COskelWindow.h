#pragma once
// The application shell's native window, display and cursor, over the
// headless back end.

#include <cstdint>
#include <memory>
#include <string>

#include "Application/COskelEvent.h"
#include "Application/OskelGeometry.h"
#include "User Interface/COskelDisplay.h"
#include "User Interface/COskelDisplayManager.h"

class NSWindow;
class NSCursor;

enum : std::uint32_t {
    kOskelWindowFloating = 0x1,
    kOskelWindowResizable = 0x2,
    kOskelWindowBordered = 0x4,
    kOskelWindowShadow = 0x8,
    kOskelWindowTitleBar = 0x10,
    kOskelWindowCloseButton = 0x20,
    kOskelWindowMinimiseButton = 0x40,
    kOskelWindowZoomButton = 0x80,
    kOskelWindowFirstResponderLock = 0x100,
};

struct COskelColor {
    float red = 0, green = 0, blue = 0, alpha = 1;
};

class COskelWindow : public COskelEventSource {
public:
    COskelWindow(const NRectangle& frame, std::uint32_t attributes);
    ~COskelWindow() override;

    std::uint32_t GetAttributes() const;
    void SetAttributes(std::uint32_t set, std::uint32_t clear);

    // Native points, global, top-left origin.
    NRectangle GetFrame() const;
    void SetFrame(const NRectangle& frame);
    bool IsVisible() const;
    void SetVisible(bool visible);
    bool IsMinimised() const;
    void SetMinimised(bool minimised);
    std::string GetTitle() const;
    void SetTitle(const std::string& title);
    void SetBackgroundColor(const COskelColor& colour) { mBackground = colour; }
    COskelColor GetBackgroundColor() const { return mBackground; }
    void OrderAbove(COskelWindow* other);
    void OrderBelow(COskelWindow* other);
    void GetSizeLimits(NSize& minimum, NSize& maximum) const;
    void SetSizeLimits(const NSize& minimum, const NSize& maximum);
    // The size the game renders at, or the frame size when none is set.
    NSize GetVirtualSize() const;
    void SetVirtualSize(const NSize& size) { mVirtualSize = size; }
    bool WantsFullScreen() const { return false; }
    bool IsInFullScreenMode() const { return false; }
    bool IsActive() const;  // the key window
    // Makes the window key (and main) and orders it in front.
    void Select();
    void SetParentDisplay(const COskelDisplay& display) { mParentDisplay = display; }
    const COskelDisplay& GetParentDisplay() const { return mParentDisplay; }
    // Places the frame, size unchanged, in the display's visible frame (the
    // parent display when `display` is invalid; the window's own frame when
    // it wants full screen): 1 centred, 5 top-left, ... (codes 0 to 9; any
    // other leaves it). Codes 0 and 1 round down to whole points.
    void SetPosition(int code, const COskelDisplay& display);
    // Pixels of the parent display to points and back.
    NSize FromPhysical(const NSize& size) const;
    NSize ToPhysical(const NSize& size) const;
    NPoint ToGlobal(const NPoint& point) const;
    NSWindow* GetNativeWindow(int kind = 0) const;

    void RegisterSource() override;
    void UnregisterSource() override;

private:
    std::unique_ptr<NSWindow> mWindow;
    std::uint32_t mAttributes;
    COskelColor mBackground;
    NSize mVirtualSize{};
    COskelDisplay mParentDisplay;
};

// The mouse cursor, by kind (FCursorID): 4 is the empty cursor.
class COskelCursor {
public:
    explicit COskelCursor(int kind);
    ~COskelCursor();
    COskelCursor(const COskelCursor&) = delete;
    COskelCursor& operator=(const COskelCursor&) = delete;

    int GetKind() const { return mKind; }
    // The current cursor, null when none.
    static COskelCursor* Get();
    // Makes this cursor current unless it already is and `force` is false.
    void Set(bool force = false);
    static void SetDefault();
    static void Reset();

private:
    int mKind;
    std::unique_ptr<NSCursor> mNative;
};
