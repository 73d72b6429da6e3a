#include "MacGame/CMacGame.h"

#include <cstring>
#include <string>
#include <vector>

#include "Carbon/Files/CFileUtilities.h"
#include "Core/COskelGPU.h"
#include "Carbon/Files/CUpdatingFile.h"
#include "Carbon/Files/CUpdatingFolder.h"
#include "Carbon/Text/CTextUtilities.h"
#include "Debugging/OskelLog.h"
#include "Game/COskelGameProperties.h"
#include "Internet/CClientHTTP.h"
#include "Internet/CInternetUtilities.h"
#include "MachineRules/CGameMachineRulesLoader.h"
#include "Support/CNoisyCollisionResolver.h"
#include "Text/COskelStrings.h"
#include "Threads/CProcessUtilities.h"
#include "Tovrash/WinReg.h"
#include "Files/TovrashRegistry.h"
#include "User Interface/COskelAlert.h"
#include "User Interface/COskelDisplayManager.h"

namespace {

constexpr const char* kMacGameConfigKey = "Software\\Tovrash\\Config";
constexpr const char* kGameCenterDebugKey = "Software\\GameCenterDebug\\Config";

CString MacGameText(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }

}  // namespace

CMacGame::CMacGame() : mCloudContainer(CString()) { mCanQuit = true; }

CMacGame::~CMacGame() {
    mStringsUpdater.reset();
    mOverrideStringsFile.reset();
    mInputDeviceUpdater.reset();
    mCloudContainer.SetCollisionResolver(nullptr);
}

CMacGame* CMacGame::GetMacGame() { return dynamic_cast<CMacGame*>(COskelGame::Get()); }

const char* CMacGame::RegistryKey() {
    const char* key = GetPropertyString(NFourCharCode("regk"));
    return key ? key : "";
}

// ---------------------------------------------------------------------------
// the step chain

int CMacGame::StartInitialiseSelf() {
    const int result = COskelGameLegacy::StartInitialiseSelf();

    // With several GPUs the display in use may move between them.
    {
        std::vector<const COskelGPU*> gpus;
        COskelGPU::GetGPUList(gpus);
        if (gpus.size() >= 2) COskelDisplayManager::OnScreenDeviceMayChange();
    }

    // The porting layer's HTTP requests name the game, its edition and build.
    {
        std::string version = GetGameVersion(false).GetUTF8();
        version += "-";
        version += GetSKUName().GetUpper().GetUTF8();
        version += "/";
        version += CFileUtilities::GetBundleInfoPListKeyValue(nullptr, CString("CFBundleVersion")).GetUTF8();
        CString executable;
        const CString program = CFileUtilities::GetProgramBinary();
        CFileUtilities::GetFileNameFromPath(program, executable, kCFURLPOSIXPathStyle);
        CClientHTTP::SetDefaultUserAgent(CInternetUtilities::GetUserAgent(executable, MacGameText(version)));
    }

    SetStandardSubstitutions();
    COskelStrings::SetDebugMode(GetPropertyNumber(NFourCharCode("test")) != 0);
    MachineRules::CMachineRulesMsgBroadcaster::GetMsgBroadcaster()->AddListener(this);

    CFile preferences = GetGamePreferences(CString(), true);
    if (!preferences.IsSpecified()) {
        ShowPreferencesFolderUnusableError();
        return kStartupPrefsUnusable;
    }

    if (Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, kMacGameConfigKey, "ClearPreferencesFolderOnLaunch"))
        preferences.DeleteDirectoryContents();

    SetSynchronousDownloadFiles();
    BackupMachineRulesFile();
    MachineRules::CGameMachineRulesLoader::GetInstance();

    if (!Tovrash::HaveRegistryValue(HKEY_CURRENT_USER, kGameCenterDebugKey, "VerboseLogging"))
        Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, kGameCenterDebugKey, "VerboseLogging", false);

    // No code signature grants the cloud container here.
    const char* key = RegistryKey();
    if (!Tovrash::HaveRegistryValue(HKEY_CURRENT_USER, key, "EnableiCloud"))
        Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, key, "EnableiCloud", false);

    CProcessUtilities::SetShouldPauseTimers(Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, key, "PauseTimersOnPause"));
    CProcessUtilities::SetShouldPauseSound(Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, key, "PauseSoundOnPause"));
    CProcessUtilities::SetShouldPauseMovies(Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, key, "PauseMoviesOnPause"));
    CProcessUtilities::SetBlockOnPauseStartAndEndEventCallbacks(&CMacGame::DoOskelEventBlockThreadStartCallback,
                                                                &CMacGame::DoOskelEventBlockThreadEndCallback);

    CProcessUtilities::SetFrontProcess();

    if (!mCloudContainer.GetCollisionResolver()) {
        mCollisionResolver = std::make_unique<CNoisyCollisionResolver>();
        mCloudContainer.SetCollisionResolver(mCollisionResolver.get());
    }

    UpdateLocalisedOverrideStrings();
    UpdateInputDeviceConfigDirectory();

    const CFile overrideCache = GetLocalisedOverrideStringsCache();
    if (overrideCache.IsSpecified() && overrideCache.FileExists()) {
        mOverrideStringsFile = std::make_unique<CFile>(overrideCache);
        CTextUtilities::SetGameStringsOverrideFile(new CFile(overrideCache));
    }

    if (result == 0) {
        InitGameCenter();
        InitSocialManager();
    }
    return result;
}

int CMacGame::InitialisePreferences() {
    const char* key = RegistryKey();
    unsigned stored = 0;
    if (!Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, key, "GameVersionNew", stored) ||
        stored < GetGameVersionNumber())
        mNewVersion = true;
    if (GetDeliveryMethod() == kDeliveryCompanion)
        Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, key, "GameVersionShim", GetGameVersionNumber());
    GetSavedUpdateURL();
    if (!Tovrash::HaveRegistryValue(HKEY_CURRENT_USER, key, "SUCheckAtStartup"))
        Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, key, "SUCheckAtStartup", true);
    return 0;
}

int CMacGame::InitGameCenter() {
    bool available = false;
    CGameCenter* gameCenter = CGameCenter::GetGameCenter();
    if (CSocialManager::GetSocialManager() && GetPropertyNumber(NFourCharCode("gkit")) != 0 && gameCenter &&
        gameCenter->IsAvailable()) {
        COskelGameProperties* properties = COskelGameProperties::Get();
        if (properties && properties->HasRegistryValue(NString("EnableGameCenter")))
            available = properties->GetRegistryBoolean(NString("EnableGameCenter"));
        else
            available = GetDeliveryMethod() == kDeliveryMacAppStore;
    }
    CGameCenter::SetAvailability(available);
    return 0;
}

int CMacGame::InitSocialManager() {
    CSocialManager* manager = CSocialManager::GetSocialManager();
    if (!manager) return 0;
    manager->GetBroadcaster().AddListener(this);
    const char* metadata = GetPropertyString(NFourCharCode("fgcd"));
    manager->SetMetadataFolder(GetGamePreferences(CString(), false).GetChild(MacGameText(metadata ? metadata : "")));
    if (CSocialLocalUserStats* stats = CSocialLocalUserStats::GetLocalUserStats()) {
        const char* statsFile = GetPropertyString(NFourCharCode("fust"));
        stats->SetStatsFileName(MacGameText(statsFile ? statsFile : ""));
    }
    const char* achievements = GetPropertyString(NFourCharCode("ofla"));
    manager->SetAchievementManagerProperties(MacGameText(achievements ? achievements : ""), this);
    manager->SetLeaderboardManagerProperties(this);
    manager->SetSteamApp(this);
    return 0;
}

void CMacGame::ShowPreferencesFolderUnusableError() {
    COskelStrings* strings = COskelStrings::Get();
    CString support = CFileUtilities::GetApplicationSupportFolder().GetFullPath(kCFURLPOSIXPathStyle);
    CFileUtilities::AddTrailingSeparator(support, kCFURLPOSIXPathStyle);
    std::string folder = support.GetUTF8();
    folder += CFileUtilities::GetBundleInfoPListKeyValue(nullptr, CString("OskelRegistryPath")).GetUTF8();
    // The string is a format with one string argument, in the Mac's or C's
    // conversion.
    CString explanation(strings->GetString(NString("GenericUI.CannotUsePreferencesFolderMessageMinor")));
    for (const char* conversion : {"%@", "%ls", "%S", "%s"}) {
        const long at = explanation.Find(CString(conversion), 0);
        if (at < 0) continue;
        explanation.Replace(at, static_cast<long>(std::strlen(conversion)), MacGameText(folder));
        break;
    }
    COskelAlert alert;
    alert.SetType(kAlertCritical);
    alert.SetMessage(strings->GetString(NString("GenericUI.CannotUsePreferencesFolderMessageMajor")));
    alert.SetExplanation(NString(explanation));
    alert.AddButton(strings->GetString(NString("Startup.Quit")), 5, kAlertButtonFirst);
    alert.DoDialog();
}

void CMacGame::BackupMachineRulesFile() {
    CFile cache = GetGamePreferences(CString("cache"), true);
    if (!cache.IsSpecified()) return;
    const CString name = MachineRules::CGameMachineRulesLoader::GetMachineRulesFileName();
    CFile rules = cache.GetChild(name);
    CFile backup = cache.GetChild(name + CString(".backup"));
    CFile etag = cache.GetChild(name + CString(".etag"));
    CFile etagBackup = cache.GetChild(name + CString(".etag.backup"));
    if (!rules.Exists()) return;
    if (backup.Exists() && backup.Delete(false) != 0) return;
    rules.MoveTo(backup);
    if (etagBackup.Exists()) etagBackup.Delete(false);
    if (etag.Exists()) etag.CopyTo(etagBackup);
}

bool CMacGame::DoOskelEventBlockThreadStartCallback() {
    CMacGame* game = GetMacGame();
    return game ? game->DoOskelEventBlockThreadStart() : false;
}

void CMacGame::DoOskelEventBlockThreadEndCallback(bool waited) {
    if (CMacGame* game = GetMacGame()) game->DoOskelEventBlockThreadEnd(waited);
}

void CMacGame::DoMessage(NBroadcastMsg message, const void* data) {
    // Rule actions are carried out once the rules are read.
    if (message == MachineRules::kMachineRulesActionMsg) return;
    COskelGameLegacy::DoMessage(message, data);
}

std::int64_t CMacGame::ReformatLeaderboardScore(const CString&, std::int64_t score) { return score; }
std::int64_t CMacGame::UnformatLeaderboardScore(const CString&, std::int64_t score) { return score; }

// ---------------------------------------------------------------------------
// update addresses

CString CMacGame::GetSavedUpdateURL() {
    // The feed address is composed once the update server settings exist;
    // until then the stored one is kept as it is.
    return Tovrash::GetRegistryString(HKEY_CURRENT_USER, RegistryKey(), "SUFeedURL");
}

CFile CMacGame::GetLocalisedOverrideStringsCache() {
    CFile cache = GetGamePreferences(CString("cache"), true);
    if (!cache.IsSpecified()) return CFile();
    CFile folder = cache.GetChild(CString(GetLanguageName()) + CString(".lproj"));
    if (!folder.DirectoryExists()) CFileUtilities::CreateFullPath(folder);
    return folder.GetChild(CString("AutoUpdate.strings"));
}
