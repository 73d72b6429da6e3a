#pragma once
// Answers every operation of ISteamGameServer with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamgameserver.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubGameServer : public ISteamGameServer, public IFakeBase {
public:
    bool InitGameServer(uint32, uint16, uint16, uint32, AppId_t, const char*) override { return true; }
    void LogOnAnonymous() override {}
    void LogOn(const char*) override {}
    void LogOff() override {}
    bool BLoggedOn() override { return false; }
    bool BSecure() override { return false; }
    CSteamID GetSteamID() override { return CSteamID(); }
};
