#include "MacGame/CMacGameOnlineServices.h"

#include <cstdio>

#include "Carbon/Files/CFileUtilities.h"
#include "Debugging/OskelLog.h"
#include "Files/TovrashRegistry.h"
#include "Game/COskelGameProperties.h"
#include "Game/CSteamUtilities.h"
#include "MacGame/CMacGame.h"
#include "Social/COskelNetManager.h"
#include "Text/COskelStrings.h"

namespace {

NString& RegistryKey() {
    static NString sKey;
    return sKey;
}

CString Text(const NString& text) { return CString(text.GetUTF8(), -2, kCFStringEncodingUTF8); }

}  // namespace

NString CMacGameOnlineServices::GetRegistryKey() { return RegistryKey(); }

int CMacGameOnlineServices::ServerType(const NString& registryKey, std::int32_t testerMode) {
    const NString name("UseTestOskelNetServer");
    bool test = testerMode != 0;
    if (Tovrash::HasVrashRegistryValue(HKEY_CURRENT_USER, registryKey, name))
        test = Tovrash::GetVrashRegistryBoolean(HKEY_CURRENT_USER, registryKey, name);
    return test ? 1 : 0;
}

int CMacGameOnlineServices::InitOskelNet(CMacGame& game) {
    if (game.GetPropertyNumber(NFourCharCode("zoza")) == 0) return 0;
    const char* key = game.GetPropertyString(NFourCharCode("regk"));
    RegistryKey() = NString(key ? key : "");
    COskelNetManager::Create(game.GetOskelNetDeliveryInfo());
    const NString logPath = COskelLog::GetLogFilePath();
    if (!logPath.IsEmpty())
        OskelNetCore::SetLogFolder(
            CFile(Text(logPath), kCFURLPOSIXPathStyle).GetParent().GetChild(CString("OskelNetLogs")));
    const char* code = game.GetPropertyString(NFourCharCode("gcod"));
    OskelNetCore::SetGame(COskelNetGame(NString(code ? code : ""), NString(game.GetSKUName().GetUTF8()),
                                        NString(game.GetGameVersion(false).GetUTF8())));
    const CFile cache = COskelGame::GetGamePreferences(CString("cache"), false);
    if (cache.IsSpecified())
        OskelNetCore::SetCacheFolder(cache.GetChild(CString("OskelNet")), OskelNetCore::kCacheFolderPreferences);
    const CFile shared = CFileUtilities::GetSharedFolder();
    if (shared.IsSpecified())
        OskelNetCore::SetCacheFolder(
            shared.GetChild(CString("Library")).GetChild(CString("Caches")).GetChild(CString("OskelNet")),
            OskelNetCore::kCacheFolderShared);
    OskelNetCore::SetServerType(ServerType(RegistryKey(), game.GetPropertyNumber(NFourCharCode("test"))));
    return 0;
}

bool CMacGameOnlineServices::EnsureAlias(const CFile& alias, const CFile& target) {
    if (!alias.IsSpecified() || !target.IsSpecified()) return false;
    if (alias.Exists()) {
        CFile resolved = alias;
        if (CFileUtilities::ResolveAlias(resolved) && resolved.GetPath(kCFURLPOSIXPathStyle) ==
                                                          CFile(target).GetPath(kCFURLPOSIXPathStyle))
            return true;
    }
    CFile made = alias;
    // Made beside the old one and renamed over it, so a wrong or broken alias
    // is replaced in one step.
    return CFileUtilities::CreateBookmarkAliasToFile(target, made, nullptr);
}

int CMacGameOnlineServices::InitSteam(CMacGame& game) {
    if (game.GetDetailedDeliveryMethod() != 6) return 0;
    const std::uint32_t appId = CSteamUtilities::GetAppId();
    const std::uint32_t accountId = CSteamUtilities::GetAccountId();
    const bool wanted = COskelGameProperties::Get()->GetRegistryBoolean(NString("AddSteamCloudAlias"));
    if (accountId == 0 || appId == 0 || !wanted) return 0;
    COskelStrings* strings = COskelStrings::Get();
    char account[16], app[16];
    std::snprintf(account, sizeof account, "%u", accountId);
    std::snprintf(app, sizeof app, "%u", appId);
    NString aliasName = strings->GetString(NString("Oskel.SteamSaveDataAliasName"));
    aliasName = strings->GetSubstitutedString(aliasName);
    strings->AddSubstitution(NString("accID"), NString(account), true);
    strings->AddSubstitution(NString("appID"), NString(app), true);
    const NString path = strings->GetSubstitutedString(strings->GetString(NString("Oskel.SteamRemoteStoragePath")));
    strings->RemoveSubstitution(NString("accID"));
    strings->RemoveSubstitution(NString("appID"));
    const CFile support = CFileUtilities::GetApplicationSupportFolder();
    if (!support.IsSpecified() || path.IsEmpty() || aliasName.IsEmpty()) return 0;  // no target: no alias
    NString targetPath = support.GetPath(kCFURLPOSIXPathStyle);
    if (!targetPath.EndsWith("/")) targetPath += NString("/");
    targetPath += path;
    const CFile target(Text(targetPath), kCFURLPOSIXPathStyle);
    const CFile alias = game.GetSaveGameFolder(CString(), false).GetChild(Text(aliasName));
    EnsureAlias(alias, target);
    return 0;
}
