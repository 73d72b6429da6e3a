#pragma once
// The callback records the porting layer produces or listens to. Records
// are packed to 4 bytes, as the SDK packs them on the game's platform.

#include "steam/steamclientpublic.h"

#pragma pack(push, 4)

// The overlay opened (m_bActive 1) or closed (0).
struct GameOverlayActivated_t {
    enum { k_iCallback = k_iSteamFriendsCallbacks + 31 };
    uint8 m_bActive;
};

// A friend asked the player to join a lobby.
struct GameLobbyJoinRequested_t {
    enum { k_iCallback = k_iSteamFriendsCallbacks + 33 };
    CSteamID m_steamIDLobby;
    CSteamID m_steamIDFriend;
};

// The service is going away: the game should quit.
struct SteamShutdown_t {
    enum { k_iCallback = k_iSteamUtilsCallbacks + 4 };
};

// Downloadable content finished installing.
struct DlcInstalled_t {
    enum { k_iCallback = k_iSteamAppsCallbacks + 5 };
    AppId_t m_nAppID;
};

// The player asked for a screenshot while the game hooks screenshots.
struct ScreenshotRequested_t {
    enum { k_iCallback = k_iSteamScreenshotsCallbacks + 2 };
};

#pragma pack(pop)

static_assert(sizeof(GameOverlayActivated_t) == 1, "one byte");
static_assert(sizeof(GameLobbyJoinRequested_t) == 16, "two ids");
static_assert(sizeof(DlcInstalled_t) == 4, "one id");
