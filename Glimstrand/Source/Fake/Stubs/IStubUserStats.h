#pragma once
// Answers every operation of ISteamUserStats with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamuserstats.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubUserStats : public ISteamUserStats, public IFakeBase {
public:
    bool RequestCurrentStats() override { return false; }
    bool GetStat(const char*, int32*) override { return false; }
    bool GetStat(const char*, float*) override { return false; }
    bool SetStat(const char*, int32) override { return false; }
    bool SetStat(const char*, float) override { return false; }
    bool UpdateAvgRateStat(const char*, float, double) override { return false; }
    bool GetAchievement(const char*, bool*) override { return false; }
    bool SetAchievement(const char*) override { return false; }
    bool ClearAchievement(const char*) override { return false; }
    bool GetAchievementAndUnlockTime(const char*, bool*, uint32*) override { return false; }
    bool StoreStats() override { return false; }
    int GetAchievementIcon(const char*) override { return 0; }
    const char* GetAchievementDisplayAttribute(const char*, const char*) override { return nullptr; }
    bool IndicateAchievementProgress(const char*, uint32, uint32) override { return false; }
    uint32 GetNumAchievements() override { return 0; }
    const char* GetAchievementName(uint32) override { return nullptr; }
    SteamAPICall_t RequestUserStats(CSteamID) override { return 0; }
    bool GetUserStat(CSteamID, const char*, int32*) override { return false; }
    bool GetUserStat(CSteamID, const char*, float*) override { return false; }
    bool GetUserAchievement(CSteamID, const char*, bool*) override { return false; }
    bool GetUserAchievementAndUnlockTime(CSteamID, const char*, bool*, uint32*) override { return false; }
    bool ResetAllStats(bool) override { return false; }
    SteamAPICall_t FindOrCreateLeaderboard(const char*, int, int) override { return 0; }
    SteamAPICall_t FindLeaderboard(const char*) override { return 0; }
    const char* GetLeaderboardName(SteamLeaderboard_t) override { return nullptr; }
    int GetLeaderboardEntryCount(SteamLeaderboard_t) override { return 0; }
    int GetLeaderboardSortMethod(SteamLeaderboard_t) override { return 0; }
    int GetLeaderboardDisplayType(SteamLeaderboard_t) override { return 0; }
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t, int, int, int) override { return 0; }
    SteamAPICall_t DownloadLeaderboardEntriesForUsers(SteamLeaderboard_t, CSteamID*, int) override { return 0; }
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t, int, LeaderboardEntry_t*, int32*, int) override { return false; }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t, int, int32, const int32*, int) override { return 0; }
    SteamAPICall_t AttachLeaderboardUGC(SteamLeaderboard_t, UGCHandle_t) override { return 0; }
    SteamAPICall_t GetNumberOfCurrentPlayers() override { return 0; }
    SteamAPICall_t RequestGlobalAchievementPercentages() override { return 0; }
    int GetMostAchievedAchievementInfo(char*, uint32, float*, bool*) override { return 0; }
    int GetNextMostAchievedAchievementInfo(int, char*, uint32, float*, bool*) override { return 0; }
    bool GetAchievementAchievedPercent(const char*, float*) override { return false; }
    SteamAPICall_t RequestGlobalStats(int) override { return 0; }
    bool GetGlobalStat(const char*, int64*) override { return false; }
    bool GetGlobalStat(const char*, double*) override { return false; }
    int32 GetGlobalStatHistory(const char*, int64*, uint32) override { return 0; }
    int32 GetGlobalStatHistory(const char*, double*, uint32) override { return 0; }
};
