#pragma once
// The plain functions with which the porting shell sets up the
// online-services shim and reads what it needs from the current linker.
// The set-up functions run on the main thread before the game's thread
// starts and after it ends; the readers on any thread.

#include <cstdint>

#include "Linker/GlimLinker.h"

// The game settings the shell hands to the shim. The strings and the remap
// table belong to the caller and live for the whole process.
struct GlimGameSettings {
    uint64 appId;                       // the 32-bit application id, zero-extended
    const char* currentLanguage;        // "english", "german", ...
    const char* supportedLanguages[25];  // product order; unused slots null
    const char* const* achievementRemap;  // pairs (game name, service id); ends at a null in a pair
};

// One 32-bit field: the overlay's active state (0 or 1).
struct GlimGameOverlayActivated_t {
    uint32 active;
};
using GlimOverlayHook = void (*)(GlimGameOverlayActivated_t*);
using GlimScreenshotHook = void (*)();

// The kinds this build allows, ending with 0.
const GlimLinkage_t* glim_supported_linkages();
void glim_init();
GlimLinkage_t glim_set_linkage(GlimLinkage_t kind);
GlimLinkage_t glim_get_linkage();
bool glim_dlopen(const char* path);
void glim_gamesettings_init(GlimGameSettings* record);
bool glim_set_gamesettings(const GlimGameSettings* record);
GlimGameSettings* glim_get_gamesettings();
GlimLinkage_t glim_shutdown();

bool glim_SteamAPI_Init();
const char* glim_SteamApps_GetCurrentGameLanguage();
const char* glim_SteamUtils_GetIPCountry();
// out[0] the account id, out[1] the whole id; true when the id is valid.
bool glim_SteamUser_GetSteamID(uint64* out);
bool glim_SteamUser_GetUserDataFolder(char* buffer, int size);
void glim_SteamAPI_RegisterCallback_GameOverlayActivated(GlimOverlayHook hook);
void glim_SteamAPI_RegisterCallback_ScreenshotRequested(GlimScreenshotHook hook);
void glim_SteamScreenshots_HookScreenshots(bool hook);
ScreenshotHandle glim_SteamScreenshots_WriteScreenshot(void* rgb, uint32 size, int width, int height);

// Registrations waiting for a linkage (made while the linkage is 0).
std::size_t glim_delayed_callback_count();
