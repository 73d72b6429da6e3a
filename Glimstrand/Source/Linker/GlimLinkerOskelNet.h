#pragma once
// Linkage 1: the maker's online services. Callbacks go through the emulated
// services' registry; until the service adapters exist the interfaces are
// the stub family's, made by SteamAPI_Init.

#include <memory>

#include "Fake/Stubs/IStubClient.h"
#include "Fake/Stubs/IStubFriends.h"
#include "Fake/Stubs/IStubGameServer.h"
#include "Fake/Stubs/IStubGameServerStats.h"
#include "Fake/Stubs/IStubHTMLSurface.h"
#include "Fake/Stubs/IStubMatchmaking.h"
#include "Fake/Stubs/IStubMatchmakingServers.h"
#include "Fake/Stubs/IStubNetworking.h"
#include "Fake/Stubs/IStubRemoteStorage.h"
#include "Fake/Stubs/IStubUser.h"
#include "Fake/Stubs/IStubUserStats.h"
#include "Fake/Stubs/IStubUtils.h"
#include "Linker/GlimLinker.h"

class GlimLinkerOskelNet : public GlimLinkerStubs {
public:
    ~GlimLinkerOskelNet() override { SteamAPI_Shutdown(); }

    GlimLinkage_t GetLinkageType() override { return 1; }
    bool SteamAPI_Init() override;
    void SteamAPI_Shutdown() override;
    bool SteamAPI_IsSteamRunning() override { return true; }
    void SteamAPI_RunCallbacks() override;
    void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId) override;
    void SteamAPI_UnregisterCallback(CCallbackBase* callback) override;
    void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) override;
    void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) override;

    ISteamGameServer* SteamGameServer() override { return mGameServer.get(); }
    ISteamUtils* SteamGameServerUtils() override { return mGameServerUtils.get(); }
    uint64 SteamGameServer_GetSteamID() override;
    bool SteamGameServer_BSecure() override { return mGameServer && mGameServer->BSecure(); }
    ISteamGameServerStats* SteamGameServerStats() override { return mGameServerStats.get(); }
    ISteamNetworking* SteamGameServerNetworking() override { return mGameServerNetworking.get(); }
    bool SteamGameServer_Init(uint32 ip, uint16 steamPort, uint16 gamePort, uint16 queryPort, EServerMode mode,
                              const char* version) override;
    void SteamGameServer_Shutdown() override { mGameServer.reset(); }

    ISteamUser* SteamUser() override { return mUser.get(); }
    ISteamFriends* SteamFriends() override { return mFriends.get(); }
    ISteamUtils* SteamUtils() override { return mUtils.get(); }
    ISteamMatchmaking* SteamMatchmaking() override { return mMatchmaking.get(); }
    ISteamUserStats* SteamUserStats() override { return mUserStats.get(); }
    ISteamNetworking* SteamNetworking() override { return mNetworking.get(); }
    ISteamMatchmakingServers* SteamMatchmakingServers() override { return mMatchmakingServers.get(); }
    ISteamRemoteStorage* SteamRemoteStorage() override { return mRemoteStorage.get(); }
    ISteamClient* SteamClient() override { return mClient.get(); }
    ISteamHTMLSurface* SteamHTMLSurface() override { return mHTMLSurface.get(); }

private:
    std::unique_ptr<IStubClient> mClient;
    std::unique_ptr<IStubFriends> mFriends;
    std::unique_ptr<IStubGameServer> mGameServer;
    std::unique_ptr<IStubGameServerStats> mGameServerStats;
    std::unique_ptr<IStubNetworking> mGameServerNetworking;
    std::unique_ptr<IStubUtils> mGameServerUtils;
    std::unique_ptr<IStubMatchmaking> mMatchmaking;
    std::unique_ptr<IStubMatchmakingServers> mMatchmakingServers;
    std::unique_ptr<IStubNetworking> mNetworking;
    std::unique_ptr<IStubRemoteStorage> mRemoteStorage;
    std::unique_ptr<IStubUser> mUser;
    std::unique_ptr<IStubUserStats> mUserStats;
    std::unique_ptr<IStubUtils> mUtils;
    std::unique_ptr<IStubHTMLSurface> mHTMLSurface;
};
