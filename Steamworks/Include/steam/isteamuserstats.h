#pragma once
// User statistics and achievements interface of the online services, in the SDK's operation order.

#include "steam/steamclientpublic.h"

struct LeaderboardEntry_t;

class ISteamUserStats {
public:
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetStat(const char* name, int32* data) = 0;
    virtual bool GetStat(const char* name, float* data) = 0;
    virtual bool SetStat(const char* name, int32 data) = 0;
    virtual bool SetStat(const char* name, float data) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool GetAchievementAndUnlockTime(const char* name, bool* achieved, uint32* unlockTime) = 0;
    virtual bool StoreStats() = 0;
    virtual int GetAchievementIcon(const char* name) = 0;
    virtual const char* GetAchievementDisplayAttribute(const char* name, const char* key) = 0;
    virtual bool IndicateAchievementProgress(const char* name, uint32 current, uint32 max) = 0;
    virtual uint32 GetNumAchievements() = 0;
    virtual const char* GetAchievementName(uint32 index) = 0;
    virtual SteamAPICall_t RequestUserStats(CSteamID user) = 0;
    virtual bool GetUserStat(CSteamID user, const char* name, int32* data) = 0;
    virtual bool GetUserStat(CSteamID user, const char* name, float* data) = 0;
    virtual bool GetUserAchievement(CSteamID user, const char* name, bool* achieved) = 0;
    virtual bool GetUserAchievementAndUnlockTime(CSteamID user, const char* name, bool* achieved, uint32* unlockTime) = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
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
    virtual SteamAPICall_t AttachLeaderboardUGC(SteamLeaderboard_t board, UGCHandle_t content) = 0;
    virtual SteamAPICall_t GetNumberOfCurrentPlayers() = 0;
    virtual SteamAPICall_t RequestGlobalAchievementPercentages() = 0;
    virtual int GetMostAchievedAchievementInfo(char* name, uint32 nameSize, float* percent, bool* achieved) = 0;
    virtual int GetNextMostAchievedAchievementInfo(int previous, char* name, uint32 nameSize, float* percent, bool* achieved) = 0;
    virtual bool GetAchievementAchievedPercent(const char* name, float* percent) = 0;
    virtual SteamAPICall_t RequestGlobalStats(int historyDays) = 0;
    virtual bool GetGlobalStat(const char* name, int64* data) = 0;
    virtual bool GetGlobalStat(const char* name, double* data) = 0;
    virtual int32 GetGlobalStatHistory(const char* name, int64* data, uint32 size) = 0;
    virtual int32 GetGlobalStatHistory(const char* name, double* data, uint32 size) = 0;

protected:
    ~ISteamUserStats() = default;
};
