#pragma once
// Game-server interface of the online services, in the SDK's operation order.

#include "steam/steamclientpublic.h"
#include "steam/isteamuser.h"


class ISteamGameServer {
public:
    virtual bool InitGameServer(uint32 ip, uint16 gamePort, uint16 queryPort, uint32 flags, AppId_t app, const char* version) = 0;
    virtual void SetProduct(const char* product) = 0;
    virtual void SetGameDescription(const char* description) = 0;
    virtual void SetModDir(const char* folder) = 0;
    virtual void SetDedicatedServer(bool dedicated) = 0;
    virtual void LogOn(const char* token) = 0;
    virtual void LogOnAnonymous() = 0;
    virtual void LogOff() = 0;
    virtual bool BLoggedOn() = 0;
    virtual bool BSecure() = 0;
    virtual CSteamID GetSteamID() = 0;
    virtual bool WasRestartRequested() = 0;
    virtual void SetMaxPlayerCount(int players) = 0;
    virtual void SetBotPlayerCount(int bots) = 0;
    virtual void SetServerName(const char* name) = 0;
    virtual void SetMapName(const char* map) = 0;
    virtual void SetPasswordProtected(bool protectedByPassword) = 0;
    virtual void SetSpectatorPort(uint16 port) = 0;
    virtual void SetSpectatorServerName(const char* name) = 0;
    virtual void ClearAllKeyValues() = 0;
    virtual void SetKeyValue(const char* key, const char* value) = 0;
    virtual void SetGameTags(const char* tags) = 0;
    virtual void SetGameData(const char* data) = 0;
    virtual void SetRegion(const char* region) = 0;
    virtual bool SendUserConnectAndAuthenticate(uint32 ipClient, const void* authBlob, uint32 authBlobSize, CSteamID* user) = 0;
    virtual CSteamID CreateUnauthenticatedUserConnection() = 0;
    virtual void SendUserDisconnect(CSteamID user) = 0;
    virtual bool BUpdateUserData(CSteamID user, const char* playerName, uint32 score) = 0;
    virtual HAuthTicket GetAuthSessionTicket(void* ticket, int maxTicket, uint32* ticketSize) = 0;
    virtual EBeginAuthSessionResult BeginAuthSession(const void* ticket, int ticketSize, CSteamID user) = 0;
    virtual void EndAuthSession(CSteamID user) = 0;
    virtual void CancelAuthTicket(HAuthTicket ticket) = 0;
    virtual EUserHasLicenseForAppResult UserHasLicenseForApp(CSteamID user, AppId_t app) = 0;
    virtual bool RequestUserGroupStatus(CSteamID user, CSteamID group) = 0;
    virtual void GetGameplayStats() = 0;
    virtual SteamAPICall_t GetServerReputation() = 0;
    virtual uint32 GetPublicIP() = 0;
    virtual bool HandleIncomingPacket(const void* data, int size, uint32 sourceIP, uint16 sourcePort) = 0;
    virtual int GetNextOutgoingPacket(void* out, int maxOut, uint32* address, uint16* port) = 0;
    virtual void EnableHeartbeats(bool active) = 0;
    virtual void SetHeartbeatInterval(int interval) = 0;
    virtual void ForceHeartbeat() = 0;
    virtual SteamAPICall_t AssociateWithClan(CSteamID clan) = 0;
    virtual SteamAPICall_t ComputeNewPlayerCompatibility(CSteamID newPlayer) = 0;

protected:
    ~ISteamGameServer() = default;
};
