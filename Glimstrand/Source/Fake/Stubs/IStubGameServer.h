#pragma once
// Answers every operation of ISteamGameServer with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamgameserver.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubGameServer : public ISteamGameServer, public IFakeBase {
public:
    bool InitGameServer(uint32, uint16, uint16, uint32, AppId_t, const char*) override { return true; }
    void SetProduct(const char*) override {}
    void SetGameDescription(const char*) override {}
    void SetModDir(const char*) override {}
    void SetDedicatedServer(bool) override {}
    void LogOn(const char*) override {}
    void LogOnAnonymous() override {}
    void LogOff() override {}
    bool BLoggedOn() override { return false; }
    bool BSecure() override { return false; }
    CSteamID GetSteamID() override { return CSteamID(); }
    bool WasRestartRequested() override { return false; }
    void SetMaxPlayerCount(int) override {}
    void SetBotPlayerCount(int) override {}
    void SetServerName(const char*) override {}
    void SetMapName(const char*) override {}
    void SetPasswordProtected(bool) override {}
    void SetSpectatorPort(uint16) override {}
    void SetSpectatorServerName(const char*) override {}
    void ClearAllKeyValues() override {}
    void SetKeyValue(const char*, const char*) override {}
    void SetGameTags(const char*) override {}
    void SetGameData(const char*) override {}
    void SetRegion(const char*) override {}
    bool SendUserConnectAndAuthenticate(uint32, const void*, uint32, CSteamID*) override { return false; }
    CSteamID CreateUnauthenticatedUserConnection() override { return CSteamID(); }
    void SendUserDisconnect(CSteamID) override {}
    bool BUpdateUserData(CSteamID, const char*, uint32) override { return false; }
    HAuthTicket GetAuthSessionTicket(void*, int, uint32*) override { return 0; }
    EBeginAuthSessionResult BeginAuthSession(const void*, int, CSteamID) override { return EBeginAuthSessionResult(0); }
    void EndAuthSession(CSteamID) override {}
    void CancelAuthTicket(HAuthTicket) override {}
    EUserHasLicenseForAppResult UserHasLicenseForApp(CSteamID, AppId_t) override { return EUserHasLicenseForAppResult(0); }
    bool RequestUserGroupStatus(CSteamID, CSteamID) override { return false; }
    void GetGameplayStats() override {}
    SteamAPICall_t GetServerReputation() override { return 0; }
    uint32 GetPublicIP() override { return 0; }
    bool HandleIncomingPacket(const void*, int, uint32, uint16) override { return false; }
    int GetNextOutgoingPacket(void*, int, uint32*, uint16*) override { return 0; }
    void EnableHeartbeats(bool) override {}
    void SetHeartbeatInterval(int) override {}
    void ForceHeartbeat() override {}
    SteamAPICall_t AssociateWithClan(CSteamID) override { return 0; }
    SteamAPICall_t ComputeNewPlayerCompatibility(CSteamID) override { return 0; }
};
