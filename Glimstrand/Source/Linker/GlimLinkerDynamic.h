#pragma once
// Linkage 3: forwards every operation to the Steam client library opened at
// run time. Without the library, or for a name it lacks, an operation
// answers as the none linker does.

#include "Linker/GlimLinker.h"

class GlimLinkerDynamic : public GlimLinker {
public:
    GlimLinkerDynamic() = default;
    GlimLinkerDynamic(const GlimLinkerDynamic&) = delete;
    GlimLinkerDynamic& operator=(const GlimLinkerDynamic&) = delete;
    // Shuts the library's service down when it runs, then closes it.
    ~GlimLinkerDynamic() override;

    // Opens the library with every symbol resolved now; false when it
    // cannot be opened (the linker then answers nothing).
    bool Load(const char* path);
    bool IsLoaded() const { return mLibrary != nullptr; }

    GlimLinkage_t GetLinkageType() override { return 3; }
    bool SteamAPI_Init() override;
    void SteamAPI_Shutdown() override;
    bool SteamAPI_IsSteamRunning() override;
    bool SteamAPI_RestartAppIfNecessary(uint32 appId) override;
    void SteamAPI_RunCallbacks() override;
    void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId) override;
    void SteamAPI_UnregisterCallback(CCallbackBase* callback) override;
    void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) override;
    void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) override;
    void SteamAPI_WriteMiniDump(uint32 exceptionCode, void* exceptionInfo, uint32 buildId) override;
    void SteamAPI_SetMiniDumpComment(const char* comment) override;
    ISteamGameServer* SteamGameServer() override;
    ISteamUtils* SteamGameServerUtils() override;
    uint64 SteamGameServer_GetSteamID() override;
    bool SteamGameServer_BSecure() override;
    ISteamGameServerStats* SteamGameServerStats() override;
    ISteamNetworking* SteamGameServerNetworking() override;
    bool SteamGameServer_Init(uint32 ip, uint16 steamPort, uint16 gamePort, uint16 queryPort, EServerMode mode,
                              const char* version) override;
    void SteamGameServer_Shutdown() override;
    void SteamGameServer_RunCallbacks() override;
    ISteamUser* SteamUser() override;
    ISteamFriends* SteamFriends() override;
    ISteamUtils* SteamUtils() override;
    ISteamMatchmaking* SteamMatchmaking() override;
    ISteamUserStats* SteamUserStats() override;
    ISteamApps* SteamApps() override;
    ISteamNetworking* SteamNetworking() override;
    ISteamMatchmakingServers* SteamMatchmakingServers() override;
    ISteamRemoteStorage* SteamRemoteStorage() override;
    ISteamClient* SteamClient() override;
    ISteamScreenshots* SteamScreenshots() override;
    ISteamController* SteamController() override;
    ISteamUGC* SteamUGC() override;
    ISteamAppList* SteamAppList() override;
    ISteamMusic* SteamMusic() override;
    ISteamHTMLSurface* SteamHTMLSurface() override;
    ISteamInventory* SteamInventory() override;
    ISteamVideo* SteamVideo() override;

    static constexpr int kEntryCount = 38;

private:
    void* Entry(int slot) const { return mLibrary ? mEntries[slot] : nullptr; }

    void* mLibrary = nullptr;
    // The library's entry points by linker slot, looked up when it loads so
    // an address never outlives the library it came from.
    void* mEntries[kEntryCount] = {};
};
