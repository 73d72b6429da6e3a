#pragma once
// Game-server statistics interface of the online services, in the SDK's operation order.

#include "steam/steamclientpublic.h"


class ISteamGameServerStats {
public:
    virtual SteamAPICall_t RequestUserStats(CSteamID user) = 0;
    virtual bool GetUserStat(CSteamID user, const char* name, int32* data) = 0;
    virtual bool GetUserStat(CSteamID user, const char* name, float* data) = 0;
    virtual bool GetUserAchievement(CSteamID user, const char* name, bool* achieved) = 0;
    virtual bool SetUserStat(CSteamID user, const char* name, int32 data) = 0;
    virtual bool SetUserStat(CSteamID user, const char* name, float data) = 0;
    virtual bool UpdateUserAvgRateStat(CSteamID user, const char* name, float countThisSession, double sessionLength) = 0;
    virtual bool SetUserAchievement(CSteamID user, const char* name) = 0;
    virtual bool ClearUserAchievement(CSteamID user, const char* name) = 0;
    virtual SteamAPICall_t StoreUserStats(CSteamID user) = 0;

protected:
    ~ISteamGameServerStats() = default;
};
