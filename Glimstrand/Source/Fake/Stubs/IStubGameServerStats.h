#pragma once
// Answers every operation of ISteamGameServerStats with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamgameserverstats.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubGameServerStats : public ISteamGameServerStats, public IFakeBase {
public:
    SteamAPICall_t RequestUserStats(CSteamID) override { return 0; }
    bool GetUserStat(CSteamID, const char*, int32*) override { return false; }
    bool GetUserStat(CSteamID, const char*, float*) override { return false; }
    bool GetUserAchievement(CSteamID, const char*, bool*) override { return false; }
    bool SetUserStat(CSteamID, const char*, int32) override { return false; }
    bool SetUserStat(CSteamID, const char*, float) override { return false; }
    bool UpdateUserAvgRateStat(CSteamID, const char*, float, double) override { return false; }
    bool SetUserAchievement(CSteamID, const char*) override { return false; }
    bool ClearUserAchievement(CSteamID, const char*) override { return false; }
    SteamAPICall_t StoreUserStats(CSteamID) override { return 0; }
};
