#pragma once
// Game-server statistics interface of the online services: the operations the porting layer and
// the game name, in the SDK's relative order.

#include "steam/steamclientpublic.h"


class ISteamGameServerStats {
public:
    virtual SteamAPICall_t RequestUserStats(CSteamID user) = 0;
    virtual bool GetUserStat(CSteamID user, const char* name, int32* data) = 0;
    virtual bool GetUserAchievement(CSteamID user, const char* name, bool* achieved) = 0;
    virtual bool SetUserStat(CSteamID user, const char* name, int32 data) = 0;
    virtual SteamAPICall_t StoreUserStats(CSteamID user) = 0;

protected:
    ~ISteamGameServerStats() = default;
};
