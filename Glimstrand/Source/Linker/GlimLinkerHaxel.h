#pragma once
// Linkage 2: the local Steam-shaped service. Until that service exists its
// interfaces answer as the none linker's do, while callbacks go through the
// emulated services' registry so queued records (the service-shutdown
// callback among them) still reach the game's listeners.

#include "Fake/Common/CFakeCallbacks.h"
#include "Linker/GlimLinker.h"

class GlimLinkerHaxel : public GlimLinkerStubs {
public:
    GlimLinkage_t GetLinkageType() override { return 2; }
    bool SteamAPI_Init() override { return true; }
    void SteamAPI_RunCallbacks() override { CFakeCallbacks::Get()->RunCallbacks(); }
    void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId) override {
        CFakeCallbacks::Get()->RegisterCallback(callback, callbackId);
    }
    void SteamAPI_UnregisterCallback(CCallbackBase* callback) override {
        CFakeCallbacks::Get()->UnregisterCallback(callback);
    }
    void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) override {
        CFakeCallbacks::Get()->RegisterCallResult(callback, call);
    }
    void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) override {
        CFakeCallbacks::Get()->UnregisterCallResult(callback, call);
    }
};
