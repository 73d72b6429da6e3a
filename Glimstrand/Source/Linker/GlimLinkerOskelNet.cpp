#include "Linker/GlimLinkerOskelNet.h"

#include "Fake/Common/CFakeCallbacks.h"

namespace {

template <class T>
void MakeIfMissing(std::unique_ptr<T>& member) {
    if (!member) member = std::make_unique<T>();
}

}  // namespace

bool GlimLinkerOskelNet::SteamAPI_Init() {
    MakeIfMissing(mClient);
    MakeIfMissing(mFriends);
    MakeIfMissing(mMatchmaking);
    MakeIfMissing(mMatchmakingServers);
    MakeIfMissing(mNetworking);
    MakeIfMissing(mRemoteStorage);
    MakeIfMissing(mUser);
    MakeIfMissing(mUserStats);
    MakeIfMissing(mUtils);
    MakeIfMissing(mHTMLSurface);
    return true;
}

void GlimLinkerOskelNet::SteamAPI_Shutdown() {
    mClient.reset();
    mFriends.reset();
    mGameServer.reset();
    mGameServerStats.reset();
    mGameServerNetworking.reset();
    mGameServerUtils.reset();
    mMatchmaking.reset();
    mMatchmakingServers.reset();
    mNetworking.reset();
    mRemoteStorage.reset();
    mUser.reset();
    mUserStats.reset();
    mUtils.reset();
    mHTMLSurface.reset();
}

void GlimLinkerOskelNet::SteamAPI_RunCallbacks() { CFakeCallbacks::Get()->RunCallbacks(); }

void GlimLinkerOskelNet::SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId) {
    CFakeCallbacks::Get()->RegisterCallback(callback, callbackId);
}

void GlimLinkerOskelNet::SteamAPI_UnregisterCallback(CCallbackBase* callback) {
    CFakeCallbacks::Get()->UnregisterCallback(callback);
}

void GlimLinkerOskelNet::SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
    CFakeCallbacks::Get()->RegisterCallResult(callback, call);
}

void GlimLinkerOskelNet::SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
    CFakeCallbacks::Get()->UnregisterCallResult(callback, call);
}

uint64 GlimLinkerOskelNet::SteamGameServer_GetSteamID() {
    return mGameServer ? mGameServer->GetSteamID().ConvertToUint64() : 0;
}

bool GlimLinkerOskelNet::SteamGameServer_Init(uint32 ip, uint16, uint16 gamePort, uint16 queryPort, EServerMode,
                                              const char* version) {
    MakeIfMissing(mGameServer);
    MakeIfMissing(mGameServerStats);
    MakeIfMissing(mGameServerNetworking);
    MakeIfMissing(mGameServerUtils);
    // Before SteamAPI_Init there is no utilities object: no application id.
    const AppId_t app = mUtils ? mUtils->GetAppID() : 0;
    return mGameServer->InitGameServer(ip, gamePort, queryPort, 0, app, version);
}
