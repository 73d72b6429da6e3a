#pragma once
// Answers every operation of ISteamUtils with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamutils.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubUtils : public ISteamUtils, public IFakeBase {
public:
    uint32 GetSecondsSinceAppActive() override { return 0; }
    uint32 GetSecondsSinceComputerActive() override { return 0; }
    EUniverse GetConnectedUniverse() override { return k_EUniversePublic; }
    uint32 GetServerRealTime() override { return 0; }
    const char* GetIPCountry() override { return "US"; }
    bool GetImageSize(int, uint32*, uint32*) override { return false; }
    bool GetImageRGBA(int, uint8*, int) override { return false; }
    bool GetCSERIPPort(uint32*, uint16*) override { return false; }
    uint8 GetCurrentBatteryPower() override { return 255; }
    AppId_t GetAppID() override { return 4294967295u; }
    void SetOverlayNotificationPosition(ENotificationPosition) override {}
    bool IsAPICallCompleted(SteamAPICall_t, bool*) override { return false; }
    ESteamAPICallFailure GetAPICallFailureReason(SteamAPICall_t) override { return k_ESteamAPICallFailureNone; }
    bool GetAPICallResult(SteamAPICall_t, void*, int, int, bool*) override { return false; }
    void RunFrame() override {}
    uint32 GetIPCCallCount() override { return 0; }
    void SetWarningMessageHook(SteamAPIWarningMessageHook_t) override {}
    bool IsOverlayEnabled() override { return false; }
    bool BOverlayNeedsPresent() override { return false; }
    SteamAPICall_t CheckFileSignature(const char*) override { return 0; }
    bool ShowGamepadTextInput(EGamepadTextInputMode, EGamepadTextInputLineMode, const char*, uint32, const char*) override { return false; }
    uint32 GetEnteredGamepadTextLength() override { return 0; }
    bool GetEnteredGamepadTextInput(char*, uint32) override { return false; }
    const char* GetSteamUILanguage() override { return nullptr; }
    bool IsSteamRunningInVR() override { return false; }
    void SetOverlayNotificationInset(int, int) override {}
};
