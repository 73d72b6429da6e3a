#pragma once
// The mouse pointer: where it is, moving it, whether motion moves it, hiding
// it with an empty cursor, a temporary default-arrow override and keeping it
// inside a window.

#include <atomic>
#include <memory>
#include <mutex>

#include "Application/OskelGeometry.h"

class COskelCursor;
class COskelWindow;

class COskelMouse {
public:
    virtual ~COskelMouse() = default;
    static COskelMouse* Get();

    bool IsConnected() const { return mConnected.load(); }
    void SetConnected(bool connected);
    void UpdateConnection();
    // Global points, top-left origin; any thread.
    NPoint GetPosition() const;
    void SetPosition(const NPoint& point);

private:
    COskelMouse() = default;
    std::atomic<bool> mConnected{true};
};

class CMouseUtilities {
public:
    static void SetClipRectangle(const NRectangle& rectangle);
    static void UnsetClipRectangle();
    static bool GetClipRectangle(NRectangle& rectangle);  // false when not set

    static void BeginDefaultCursorOverride();
    static void EndDefaultCursorOverride();
    static void RestoreCursorIcon();

    static void HideCursor();
    static void UnhideCursor();
    static bool IsCursorHidden() { return !sIsVisible.load(); }
    static void DisposeEmptyCursor();
    static void DisableMomentumScrolling();

    // Corrects `in` into the window's frame (off its bottom corners unless
    // full screen); warps the pointer there when `move`. True on correction.
    static bool ClipMouseToWindow(COskelWindow* window, const NPoint& in, NPoint& out, bool move);

    static void SetMouseRestored(bool restored) { sWasRestored = restored; }
    static bool WasMouseRestored() { return sWasRestored.load(); }
    static void SetDockShowing(bool showing) { sDockShowing = showing; }
    static bool IsDockShowing() { return sDockShowing.load(); }

    static std::atomic<void (*)(bool)> DisconnectCallback;
    static std::atomic<bool> isBeingOverridden;
    static std::atomic<COskelCursor*> sCursorOverridenCursor;
    static std::atomic<bool> sCursorOverridenMouseAssociated;
    static std::atomic<COskelCursor*> sStashedCursorForHide;
    static std::atomic<bool> sIsVisible;
    static std::atomic<bool> sForceHide;
    static std::atomic<bool> isClampingDisabled;
    static std::atomic<bool> sDockShowing;
    static std::atomic<bool> sWasRestored;
    static std::atomic<bool> sWindowEntered;
    static std::atomic<bool> sWindowLeft;
    static std::atomic<bool> sDelayedRestore;
    static std::atomic<bool> sPerformEndOverride;
    static std::atomic<bool> sJumpToCenter;

private:
    static std::mutex sCursorLock;  // hide and show of the empty cursor
    static std::unique_ptr<COskelCursor> sEmptyCursor;
};
