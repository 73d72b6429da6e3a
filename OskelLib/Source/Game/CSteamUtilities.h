#pragma once
// The porting shell's operations around the online-services shim: the
// linkage chosen at start-up, the settings handed to the shim when the Steam
// client is not used, and the platform's answers and callbacks.

#include <cstddef>
#include <cstdint>

#include "Dizi/NString.h"
#include "System/COskelLanguage.h"

using GlimLinkage_t = std::int32_t;

struct SteamUtilitiesInit_t {
    ISOLanguage language = 0;
    const void* achievementData = nullptr;  // passed on unchanged
};

// The shim's game settings: 28 slots of 8 bytes.
struct GlimGameSettings_t {
    std::uint64_t appId;              // slot 0, low 32 bits
    const char* languages[26];        // slot 1 current, 2..26 supported
    const void* achievementData;      // slot 27
};
static_assert(sizeof(GlimGameSettings_t) == 28 * 8, "28 slots of 8 bytes");

struct GlimGameOverlayActivated_t {
    std::uint8_t active;  // non-zero when the overlay opened
};

// An image handed to the screenshot receiver: tightly packed rows after
// conversion, `bytesPerRow` apart in `pixels` (24-bit RGB).
struct SteamScreenshotImage_t {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint8_t* pixels = nullptr;
    std::size_t bytesPerRow = 0;
};

class CSteamUtilities {
public:
    static bool InitLinkage(GlimLinkage_t kind);
    static bool InitRealSteam();
    static bool InitFakeSettings(const SteamUtilitiesInit_t& init);
    static bool ApplyGlimSettings(const SteamUtilitiesInit_t& init);
    static void ShutdownGlimstrand();
    static GlimLinkage_t GetLinkage();

    static std::uint32_t GetAppId();
    static std::uint32_t GetAppIdFromTxtFile();
    static std::uint32_t GetAccountId();
    static ISOLanguage GetCurrentISOLanguage();
    static NString GetUserDataFolder();
    static bool IsLaunchedFromBigPicture();
    static bool IsOverlayActivated();
    static bool SteamLocationProvider(NString& country);

    static void CallbackGameOverlayActivated(const GlimGameOverlayActivated_t* event);
    static void CallbackScreenshotRequested();
    // False when the screenshot was skipped (size beyond memory or address
    // range, or no memory).
    static bool CallbackSaveScreenshot(const SteamScreenshotImage_t& image);
    // Bytes of the last screenshot handed to the platform.
    static std::size_t GetLastWrittenScreenshotSize();

    // The Steam name of a language (first row), null when it has none; the
    // language of a Steam name, en_US when unknown.
    static const char* GetSteamLanguageName(ISOLanguage language);
    static ISOLanguage GetISOLanguageForSteamName(const char* name);

    // The settings last handed to the shim (tests and the shim's accessors).
    static const GlimGameSettings_t* GetAppliedSettings();
};
