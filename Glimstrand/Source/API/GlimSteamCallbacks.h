#pragma once
// The object through which the porting shell hooks the overlay and
// screenshot callbacks under any linkage.
// Made and destroyed on the main thread by glim_init and glim_shutdown; the
// hooks run on the thread that runs the callbacks.

#include "API/GlimAPI.h"

class GlimSteamCallbacks {
public:
    static void Create();
    static GlimSteamCallbacks* Get();
    // Unregisters the hooked callbacks when asked, then every callback
    // object still registered, and deletes the instance.
    static void Destroy(bool unregisterHooks);

    void Register_GameOverlayActivated(GlimOverlayHook hook);
    void Register_ScreenshotRequested(GlimScreenshotHook hook);

private:
    GlimSteamCallbacks() = default;
    void OnGameOverlayActivated(GameOverlayActivated_t* record);
    void OnScreenshotRequested(ScreenshotRequested_t* record);

    CCallbackManual<GlimSteamCallbacks, GameOverlayActivated_t> mOverlay;
    CCallbackManual<GlimSteamCallbacks, ScreenshotRequested_t> mScreenshot;
    GlimOverlayHook mOverlayHook = nullptr;
    GlimScreenshotHook mScreenshotHook = nullptr;
    static GlimSteamCallbacks* sInstance;
};
