#pragma once
// Answers every operation of ISteamClient with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamclient.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubClient : public ISteamClient, public IFakeBase {
public:
    HSteamPipe CreateSteamPipe() override { return 0; }
    bool BReleaseSteamPipe(HSteamPipe) override { return false; }
    HSteamUser ConnectToGlobalUser(HSteamPipe) override { return 0; }
    HSteamUser CreateLocalUser(HSteamPipe*, int) override { return 0; }
    void ReleaseUser(HSteamPipe, HSteamUser) override {}
    ISteamUser* GetISteamUser(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamGameServer* GetISteamGameServer(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    void SetLocalIPBinding(uint32, uint16) override {}
    ISteamFriends* GetISteamFriends(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamUtils* GetISteamUtils(HSteamPipe, const char*) override { return nullptr; }
    ISteamMatchmaking* GetISteamMatchmaking(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamMatchmakingServers* GetISteamMatchmakingServers(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    void* GetISteamGenericInterface(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamUserStats* GetISteamUserStats(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamGameServerStats* GetISteamGameServerStats(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamApps* GetISteamApps(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamNetworking* GetISteamNetworking(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamScreenshots* GetISteamScreenshots(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    void RunFrame() override {}
    uint32 GetIPCCallCount() override { return 0; }
    void SetWarningMessageHook(SteamAPIWarningMessageHook_t) override {}
    bool BShutdownIfAllPipesClosed() override { return false; }
    ISteamHTTP* GetISteamHTTP(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamUnifiedMessages* GetISteamUnifiedMessages(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamController* GetISteamController(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamUGC* GetISteamUGC(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamAppList* GetISteamAppList(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamMusic* GetISteamMusic(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamMusicRemote* GetISteamMusicRemote(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamHTMLSurface* GetISteamHTMLSurface(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    void Set_SteamAPI_CPostAPIResultInProcess(SteamAPI_PostAPIResultInProcess_t) override {}
    void Remove_SteamAPI_CPostAPIResultInProcess(SteamAPI_PostAPIResultInProcess_t) override {}
    void Set_SteamAPI_CCheckCallbackRegisteredInProcess(SteamAPI_CheckCallbackRegistered_t) override {}
    ISteamInventory* GetISteamInventory(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
    ISteamVideo* GetISteamVideo(HSteamUser, HSteamPipe, const char*) override { return nullptr; }
};
