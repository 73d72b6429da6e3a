#pragma once
// The game window's and the mouse's event handlers, owned by the game object.
// Least forms: they hold the bound window and take no event yet.

#include "Application/COskelEvent.h"

class COskelGame;

class COskelGameWindowController : public COskelEventHandler {
public:
    explicit COskelGameWindowController(COskelGame* game) : mGame(game) {}

    void* GetWindow() const { return mWindow; }
    void SetWindow(void* window) { mWindow = window; }

private:
    COskelGame* mGame;
    void* mWindow = nullptr;  // the Windows emulation's handle
};

class COskelGameMouseController : public COskelEventHandler {
public:
    explicit COskelGameMouseController(COskelGame* game) : mGame(game) {}

    bool IsConnected() const { return false; }
    void ResetMouse() {}

private:
    COskelGame* mGame;
};
