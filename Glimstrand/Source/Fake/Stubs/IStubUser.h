#pragma once
// Answers every operation of ISteamUser with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamuser.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubUser : public ISteamUser, public IFakeBase {
public:
    HSteamUser GetHSteamUser() override { return 0; }
    bool BLoggedOn() override { return false; }
    CSteamID GetSteamID() override { return CSteamID(); }
    int InitiateGameConnection(void*, int, CSteamID, uint32, uint16, bool) override { return 1; }
    void TerminateGameConnection(uint32, uint16) override {}
    void TrackAppUsageEvent(CGameID, int, const char*) override {}
    bool GetUserDataFolder(char*, int) override { return false; }
    void StartVoiceRecording() override {}
    void StopVoiceRecording() override {}
    EVoiceResult GetAvailableVoice(uint32*, uint32*, uint32) override { return k_EVoiceResultNotInitialized; }
    EVoiceResult GetVoice(bool, void*, uint32, uint32*, bool, void*, uint32, uint32*, uint32) override { return k_EVoiceResultNotInitialized; }
    EVoiceResult DecompressVoice(const void*, uint32, void*, uint32, uint32*, uint32) override { return k_EVoiceResultNotInitialized; }
    uint32 GetVoiceOptimalSampleRate() override { return 0; }
    HAuthTicket GetAuthSessionTicket(void*, int, uint32*) override { return 0; }
    EBeginAuthSessionResult BeginAuthSession(const void*, int, CSteamID) override { return EBeginAuthSessionResult(0); }
    void EndAuthSession(CSteamID) override {}
    void CancelAuthTicket(HAuthTicket) override {}
    EUserHasLicenseForAppResult UserHasLicenseForApp(CSteamID, AppId_t) override { return EUserHasLicenseForAppResult(0); }
    bool BIsBehindNAT() override { return false; }
    void AdvertiseGame(CSteamID, uint32, uint16) override {}
    SteamAPICall_t RequestEncryptedAppTicket(void*, int) override { return 0; }
    bool GetEncryptedAppTicket(void*, int, uint32*) override { return false; }
    int GetGameBadgeLevel(int, bool) override { return 0; }
    int GetPlayerSteamLevel() override { return 0; }
    SteamAPICall_t RequestStoreAuthURL(const char*) override { return 0; }
};
