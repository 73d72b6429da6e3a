#pragma once
// Answers every operation of ISteamGameServerStats with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamgameserverstats.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubGameServerStats : public ISteamGameServerStats, public IFakeBase {
public:
    SteamAPICall_t RequestUserStats(CSteamID) override { return 0; }
    bool GetUserStat(CSteamID, const char*, int32*) override { return false; }
    bool GetUserAchievement(CSteamID, const char*, bool*) override { return false; }
    bool SetUserStat(CSteamID, const char*, int32) override { return false; }
    SteamAPICall_t StoreUserStats(CSteamID) override { return 0; }
};
