#pragma once
// Game-server interface of the online services: the operations the porting layer and
// the game name, in the SDK's relative order.

#include "steam/steamclientpublic.h"


class ISteamGameServer {
public:
    virtual bool InitGameServer(uint32 ip, uint16 gamePort, uint16 queryPort, uint32 flags, AppId_t app, const char* version) = 0;
    virtual void LogOnAnonymous() = 0;
    virtual void LogOn(const char* token) = 0;
    virtual void LogOff() = 0;
    virtual bool BLoggedOn() = 0;
    virtual bool BSecure() = 0;
    virtual CSteamID GetSteamID() = 0;

protected:
    ~ISteamGameServer() = default;
};
