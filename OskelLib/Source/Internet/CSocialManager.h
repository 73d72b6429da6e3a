#pragma once
// The community services the game object hands its faces to: the social
// manager, Game Center and the local statistics store. This system has none
// of those services yet: the look-ups answer null, so the game object skips
// the set-up that needs them.

#include <cstdint>

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"
#include "Dizi/NBroadcaster.h"

// Turns the game's achievement identifiers into the service's.
class IAchievementRemapper {
public:
    virtual ~IAchievementRemapper() = default;
    virtual CString RemapAchievement(const CString& identifier) = 0;
};

// Turns leaderboard names and scores into the service's forms.
class ILeaderboardRemapper {
public:
    virtual ~ILeaderboardRemapper() = default;
    virtual CString RemapLeaderboard(const CString& name) = 0;
    virtual std::int64_t ReformatLeaderboardScore(const CString& name, std::int64_t score) = 0;
    virtual std::int64_t UnformatLeaderboardScore(const CString& name, std::int64_t score) = 0;
};

// The game as a Steam application: asked which other Steam applications are
// installed.
class ISocialSteamApp : public NBroadcaster {
public:
    ~ISocialSteamApp() override = default;
    virtual bool IsSteamAppInstalled(std::uint32_t appID) = 0;
};

class COskelWindow;

class CSocialManager {
public:
    // The game's social manager; null: this system has none.
    static CSocialManager* GetSocialManager() { return nullptr; }

    NBroadcaster& GetBroadcaster() { return mBroadcaster; }
    void AttachGameCenterToWindow(COskelWindow*) {}
    void SetMetadataFolder(const CFile& folder) { mMetadataFolder = folder; }
    void SetAchievementManagerProperties(const CString& properties, IAchievementRemapper* remapper) {
        mAchievementProperties = properties;
        mAchievementRemapper = remapper;
    }
    void SetLeaderboardManagerProperties(ILeaderboardRemapper* remapper) { mLeaderboardRemapper = remapper; }
    void SetSteamApp(ISocialSteamApp* app) { mSteamApp = app; }

private:
    NBroadcaster mBroadcaster;
    CFile mMetadataFolder;
    CString mAchievementProperties;
    IAchievementRemapper* mAchievementRemapper = nullptr;
    ILeaderboardRemapper* mLeaderboardRemapper = nullptr;
    ISocialSteamApp* mSteamApp = nullptr;
};

class CGameCenter {
public:
    // The Game Center service; null: this system has none.
    static CGameCenter* GetGameCenter() { return nullptr; }
    bool IsAvailable() const { return false; }
    // The process-wide switch that enables Game Center for the game; kept
    // even without the service, so that it reads back.
    static void SetAvailability(bool available) { Availability() = available; }
    static bool GetAvailability() { return Availability(); }

private:
    static bool& Availability() {
        static bool available = false;
        return available;
    }
};

class CSocialLocalUserStats {
public:
    // The local statistics store; null without a social manager.
    static CSocialLocalUserStats* GetLocalUserStats() { return nullptr; }
    void SetStatsFileName(const CString& name) { mFileName = name; }

private:
    CString mFileName;
};

// The user's account on the local social layer (member of the game object).
class COskelSocialAccount {
public:
    COskelSocialAccount() = default;
    COskelSocialAccount(const COskelSocialAccount&) = delete;
    COskelSocialAccount& operator=(const COskelSocialAccount&) = delete;
};
