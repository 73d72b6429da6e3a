#pragma once
// User interface of the online services, in the SDK's operation order.

#include "steam/steamclientpublic.h"

enum EVoiceResult { k_EVoiceResultOK = 0, k_EVoiceResultNotInitialized = 1 };
enum EBeginAuthSessionResult { k_EBeginAuthSessionResultOK = 0 };
enum EUserHasLicenseForAppResult { k_EUserHasLicenseResultHasLicense = 0 };

class ISteamUser {
public:
    virtual HSteamUser GetHSteamUser() = 0;
    virtual bool BLoggedOn() = 0;
    virtual CSteamID GetSteamID() = 0;
    virtual int InitiateGameConnection(void* authBlob, int maxAuthBlob, CSteamID gameServer, uint32 ipServer,
                                       uint16 portServer, bool secure) = 0;
    virtual void TerminateGameConnection(uint32 ipServer, uint16 portServer) = 0;
    virtual void TrackAppUsageEvent(CGameID gameId, int appUsageEvent, const char* extraInfo) = 0;
    virtual bool GetUserDataFolder(char* buffer, int bufferSize) = 0;
    virtual void StartVoiceRecording() = 0;
    virtual void StopVoiceRecording() = 0;
    virtual EVoiceResult GetAvailableVoice(uint32* compressed, uint32* uncompressed, uint32 sampleRate) = 0;
    virtual EVoiceResult GetVoice(bool wantCompressed, void* dest, uint32 destSize, uint32* written,
                                  bool wantUncompressed, void* uncompressedDest, uint32 uncompressedDestSize,
                                  uint32* uncompressedWritten, uint32 sampleRate) = 0;
    virtual EVoiceResult DecompressVoice(const void* compressed, uint32 compressedSize, void* dest, uint32 destSize,
                                         uint32* written, uint32 sampleRate) = 0;
    virtual uint32 GetVoiceOptimalSampleRate() = 0;
    virtual HAuthTicket GetAuthSessionTicket(void* ticket, int maxTicket, uint32* ticketSize) = 0;
    virtual EBeginAuthSessionResult BeginAuthSession(const void* ticket, int ticketSize, CSteamID user) = 0;
    virtual void EndAuthSession(CSteamID user) = 0;
    virtual void CancelAuthTicket(HAuthTicket ticket) = 0;
    virtual EUserHasLicenseForAppResult UserHasLicenseForApp(CSteamID user, AppId_t app) = 0;
    virtual bool BIsBehindNAT() = 0;
    virtual void AdvertiseGame(CSteamID gameServer, uint32 ipServer, uint16 portServer) = 0;
    virtual SteamAPICall_t RequestEncryptedAppTicket(void* dataToInclude, int dataSize) = 0;
    virtual bool GetEncryptedAppTicket(void* ticket, int maxTicket, uint32* ticketSize) = 0;
    virtual int GetGameBadgeLevel(int series, bool foil) = 0;
    virtual int GetPlayerSteamLevel() = 0;
    virtual SteamAPICall_t RequestStoreAuthURL(const char* redirectURL) = 0;

protected:
    ~ISteamUser() = default;
};
