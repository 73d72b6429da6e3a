#pragma once
// The process-wide current linker answers every Steam-shaped entry point.
// Until a linkage is chosen the none linker (GlimLinkerStubs) answers:
// accessors return null, queries zero or false.
// The linker is chosen on the main thread before the game's thread starts;
// the entry points then run on any thread, SteamAPI_RunCallbacks under one
// lock.

#include <cstdint>

#include "steam/isteamclient.h"
#include "steam/isteamfriends.h"
#include "steam/isteamgameserver.h"
#include "steam/isteamgameserverstats.h"
#include "steam/isteamhtmlsurface.h"
#include "steam/isteammatchmaking.h"
#include "steam/isteammatchmakingservers.h"
#include "steam/isteamnetworking.h"
#include "steam/isteamremotestorage.h"
#include "steam/isteamscreenshots.h"
#include "steam/isteamuser.h"
#include "steam/isteamuserstats.h"
#include "steam/steam_api.h"

// 0 none, 1 the maker's services, 2 the local service, 3 the Steam client library.
using GlimLinkage_t = std::int32_t;

class GlimLinker {
public:
    virtual ~GlimLinker() = default;
    virtual GlimLinkage_t GetLinkageType() = 0;
    virtual bool SteamAPI_Init() = 0;
    virtual void SteamAPI_Shutdown() = 0;
    virtual bool SteamAPI_IsSteamRunning() = 0;
    virtual bool SteamAPI_RestartAppIfNecessary(uint32 appId) = 0;
    virtual void SteamAPI_RunCallbacks() = 0;
    virtual void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId) = 0;
    virtual void SteamAPI_UnregisterCallback(CCallbackBase* callback) = 0;
    virtual void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) = 0;
    virtual void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) = 0;
    virtual void SteamAPI_WriteMiniDump(uint32 exceptionCode, void* exceptionInfo, uint32 buildId) = 0;
    virtual void SteamAPI_SetMiniDumpComment(const char* comment) = 0;
    virtual ISteamGameServer* SteamGameServer() = 0;
    virtual ISteamUtils* SteamGameServerUtils() = 0;
    virtual uint64 SteamGameServer_GetSteamID() = 0;
    virtual bool SteamGameServer_BSecure() = 0;
    virtual ISteamGameServerStats* SteamGameServerStats() = 0;
    virtual ISteamNetworking* SteamGameServerNetworking() = 0;
    virtual bool SteamGameServer_Init(uint32 ip, uint16 steamPort, uint16 gamePort, uint16 queryPort,
                                      EServerMode mode, const char* version) = 0;
    virtual void SteamGameServer_Shutdown() = 0;
    virtual void SteamGameServer_RunCallbacks() = 0;
    virtual ISteamUser* SteamUser() = 0;
    virtual ISteamFriends* SteamFriends() = 0;
    virtual ISteamUtils* SteamUtils() = 0;
    virtual ISteamMatchmaking* SteamMatchmaking() = 0;
    virtual ISteamUserStats* SteamUserStats() = 0;
    virtual ISteamApps* SteamApps() = 0;
    virtual ISteamNetworking* SteamNetworking() = 0;
    virtual ISteamMatchmakingServers* SteamMatchmakingServers() = 0;
    virtual ISteamRemoteStorage* SteamRemoteStorage() = 0;
    virtual ISteamClient* SteamClient() = 0;
    virtual ISteamScreenshots* SteamScreenshots() = 0;
    virtual ISteamController* SteamController() = 0;
    virtual ISteamUGC* SteamUGC() = 0;
    virtual ISteamAppList* SteamAppList() = 0;
    virtual ISteamMusic* SteamMusic() = 0;
    virtual ISteamHTMLSurface* SteamHTMLSurface() = 0;
    virtual ISteamInventory* SteamInventory() = 0;
    virtual ISteamVideo* SteamVideo() = 0;

    // The current linker, not owned; null until a linkage is chosen.
    static GlimLinker* sCurrent;
    static void SetCurrent(GlimLinker* linker) { sCurrent = linker; }
    // The current linker, or the none linker while there is none.
    static GlimLinker* GetCurrent() { return sCurrent ? sCurrent : GetLinkerNone(); }
    static GlimLinker& Current() { return *GetCurrent(); }
    static GlimLinker* GetLinkerNone();
};

class GlimLinkerStubs : public GlimLinker {
public:
    GlimLinkage_t GetLinkageType() override { return 0; }
    bool SteamAPI_Init() override { return false; }
    void SteamAPI_Shutdown() override {}
    bool SteamAPI_IsSteamRunning() override { return false; }
    bool SteamAPI_RestartAppIfNecessary(uint32) override { return false; }
    void SteamAPI_RunCallbacks() override {}
    void SteamAPI_RegisterCallback(CCallbackBase*, int) override {}
    void SteamAPI_UnregisterCallback(CCallbackBase*) override {}
    void SteamAPI_RegisterCallResult(CCallbackBase*, SteamAPICall_t) override {}
    void SteamAPI_UnregisterCallResult(CCallbackBase*, SteamAPICall_t) override {}
    void SteamAPI_WriteMiniDump(uint32, void*, uint32) override {}
    void SteamAPI_SetMiniDumpComment(const char*) override {}
    ISteamGameServer* SteamGameServer() override { return nullptr; }
    ISteamUtils* SteamGameServerUtils() override { return nullptr; }
    uint64 SteamGameServer_GetSteamID() override { return 0; }
    bool SteamGameServer_BSecure() override { return false; }
    ISteamGameServerStats* SteamGameServerStats() override { return nullptr; }
    ISteamNetworking* SteamGameServerNetworking() override { return nullptr; }
    bool SteamGameServer_Init(uint32, uint16, uint16, uint16, EServerMode, const char*) override { return false; }
    void SteamGameServer_Shutdown() override {}
    void SteamGameServer_RunCallbacks() override {}
    ISteamUser* SteamUser() override { return nullptr; }
    ISteamFriends* SteamFriends() override { return nullptr; }
    ISteamUtils* SteamUtils() override { return nullptr; }
    ISteamMatchmaking* SteamMatchmaking() override { return nullptr; }
    ISteamUserStats* SteamUserStats() override { return nullptr; }
    ISteamApps* SteamApps() override { return nullptr; }
    ISteamNetworking* SteamNetworking() override { return nullptr; }
    ISteamMatchmakingServers* SteamMatchmakingServers() override { return nullptr; }
    ISteamRemoteStorage* SteamRemoteStorage() override { return nullptr; }
    ISteamClient* SteamClient() override { return nullptr; }
    ISteamScreenshots* SteamScreenshots() override { return nullptr; }
    ISteamController* SteamController() override { return nullptr; }
    ISteamUGC* SteamUGC() override { return nullptr; }
    ISteamAppList* SteamAppList() override { return nullptr; }
    ISteamMusic* SteamMusic() override { return nullptr; }
    ISteamHTMLSurface* SteamHTMLSurface() override { return nullptr; }
    ISteamInventory* SteamInventory() override { return nullptr; }
    ISteamVideo* SteamVideo() override { return nullptr; }
};
