#pragma once
// Applications interface of the online services, in the SDK's operation
// order (the client library's own objects are called through it). Only the
// language is asked for here: the other operations answer nothing unless an
// implementation overrides them, so that implementations need only the one.

#include "steam/steamclientpublic.h"

class ISteamApps {
public:
    virtual bool BIsSubscribed() { return false; }
    virtual bool BIsLowViolence() { return false; }
    virtual bool BIsCybercafe() { return false; }
    virtual bool BIsVACBanned() { return false; }
    // The game's language in the service's naming ("english", "german", ...).
    virtual const char* GetCurrentGameLanguage() = 0;
    virtual const char* GetAvailableGameLanguages() { return ""; }
    virtual bool BIsSubscribedApp(AppId_t) { return false; }
    virtual bool BIsDlcInstalled(AppId_t) { return false; }
    virtual uint32 GetEarliestPurchaseUnixTime(AppId_t) { return 0; }
    virtual bool BIsSubscribedFromFreeWeekend() { return false; }
    virtual int GetDLCCount() { return 0; }
    virtual bool BGetDLCDataByIndex(int, AppId_t*, bool*, char*, int) { return false; }
    virtual void InstallDLC(AppId_t) {}
    virtual void UninstallDLC(AppId_t) {}
    virtual void RequestAppProofOfPurchaseKey(AppId_t) {}
    virtual bool GetCurrentBetaName(char*, int) { return false; }
    virtual bool MarkContentCorrupt(bool) { return false; }
    virtual uint32 GetInstalledDepots(AppId_t, DepotId_t*, uint32) { return 0; }
    virtual uint32 GetAppInstallDir(AppId_t, char*, uint32) { return 0; }
    virtual bool BIsAppInstalled(AppId_t) { return false; }
    virtual CSteamID GetAppOwner() { return CSteamID(); }
    virtual const char* GetLaunchQueryParam(const char*) { return ""; }
    virtual bool GetDlcDownloadProgress(AppId_t, uint64*, uint64*) { return false; }
    virtual int GetAppBuildId() { return 0; }

protected:
    ~ISteamApps() = default;
};
