#pragma once
// User statistics and achievements interface of the online services: the operations the porting layer and
// the game name, in the SDK's relative order.

#include "steam/steamclientpublic.h"

struct LeaderboardEntry_t;

class ISteamUserStats {
public:
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetStat(const char* name, int32* data) = 0;
    virtual bool SetStat(const char* name, int32 data) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool StoreStats() = 0;
    virtual const char* GetAchievementDisplayAttribute(const char* name, const char* key) = 0;
    virtual bool IndicateAchievementProgress(const char* name, uint32 current, uint32 max) = 0;
    virtual SteamAPICall_t GetNumberOfCurrentPlayers() = 0;
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int sortMethod, int displayType) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t board) = 0;
    virtual int GetLeaderboardEntryCount(SteamLeaderboard_t board) = 0;
    virtual int GetLeaderboardSortMethod(SteamLeaderboard_t board) = 0;
    virtual int GetLeaderboardDisplayType(SteamLeaderboard_t board) = 0;
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int request, int start, int end) = 0;
    virtual SteamAPICall_t DownloadLeaderboardEntriesForUsers(SteamLeaderboard_t board, CSteamID* users, int count) = 0;
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry, int32* details, int detailsMax) = 0;
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int method, int32 score, const int32* details, int detailCount) = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;

protected:
    ~ISteamUserStats() = default;
};
