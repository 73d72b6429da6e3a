#include "API/GlimSteamCallbacks.h"

GlimSteamCallbacks* GlimSteamCallbacks::sInstance = nullptr;

void GlimSteamCallbacks::Create() {
    if (!sInstance) sInstance = new GlimSteamCallbacks;
}

GlimSteamCallbacks* GlimSteamCallbacks::Get() { return sInstance; }

void GlimSteamCallbacks::Destroy(bool unregisterHooks) {
    GlimSteamCallbacks* self = sInstance;
    if (!self) return;
    if (unregisterHooks) {
        if (self->mOverlayHook) {
            self->mOverlayHook = nullptr;
            SteamAPI_UnregisterCallback(&self->mOverlay);
        }
        if (self->mScreenshotHook) {
            self->mScreenshotHook = nullptr;
            SteamAPI_UnregisterCallback(&self->mScreenshot);
        }
    }
    self->mOverlay.Unregister();
    self->mScreenshot.Unregister();
    sInstance = nullptr;
    delete self;
}

void GlimSteamCallbacks::Register_GameOverlayActivated(GlimOverlayHook hook) {
    const bool had = mOverlayHook != nullptr;
    mOverlayHook = hook;
    if (had) return;
    mOverlay.Register(this, &GlimSteamCallbacks::OnGameOverlayActivated);
}

void GlimSteamCallbacks::Register_ScreenshotRequested(GlimScreenshotHook hook) {
    const bool had = mScreenshotHook != nullptr;
    mScreenshotHook = hook;
    if (had) return;
    mScreenshot.Register(this, &GlimSteamCallbacks::OnScreenshotRequested);
}

void GlimSteamCallbacks::OnGameOverlayActivated(GameOverlayActivated_t* record) {
    if (!mOverlayHook) return;
    GlimGameOverlayActivated_t event{record ? uint32(record->m_bActive) : 0u};
    mOverlayHook(&event);
}

void GlimSteamCallbacks::OnScreenshotRequested(ScreenshotRequested_t*) {
    if (mScreenshotHook) mScreenshotHook();
}
