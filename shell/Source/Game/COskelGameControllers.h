#pragma once
// The game window's and the mouse's event handlers, owned by the game object.
// Least forms: they hold the bound window and take no event yet.

#include "Application/COskelEvent.h"
#include "Application/OskelGeometry.h"

class COskelGame;
class COskelWindow;

class COskelGameWindowController : public COskelEventHandler {
public:
    explicit COskelGameWindowController(COskelGame* game) : mGame(game) {}

    void* GetWindow() const { return mWindow; }
    void SetWindow(void* window) { mWindow = window; }
    // The native window of the bound handle; null when none is bound or
    // the handle has gone.
    COskelWindow* GetOskelWindow() const;
    // The game's size constraints; none here.
    void AdjustProposedWindowSize(NSize&) const {}

private:
    COskelGame* mGame;
    void* mWindow = nullptr;  // the Windows emulation's handle
};

class COskelGameMouseController : public COskelEventHandler {
public:
    explicit COskelGameMouseController(COskelGame* game) : mGame(game) {}

    bool IsConnected() const { return false; }
    void ResetMouse() {}
    void DelayedRestore() {}

    // Policies the product sets at start-up.
    bool GetDisconnectWhenHidden() const { return mDisconnectWhenHidden; }
    void SetDisconnectWhenHidden(bool value) { mDisconnectWhenHidden = value; }
    bool GetDisconnect() const { return mDisconnect; }
    void SetDisconnect(bool value) { mDisconnect = value; }
    bool GetHide() const { return mHide; }
    void SetHide(bool value) { mHide = value; }
    bool GetClamp() const { return mClamp; }
    void SetClamp(bool value) { mClamp = value; }
    // The pointer may be hidden over the game window.
    bool CanHide() const { return mHide; }

private:
    COskelGame* mGame;
    bool mDisconnectWhenHidden = false;
    bool mDisconnect = false;
    bool mHide = false;
    bool mClamp = false;
};
