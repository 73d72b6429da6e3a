#pragma once
// Utilities interface of the online services, in the SDK's operation order.

#include "steam/steamclientpublic.h"

enum ENotificationPosition { k_EPositionTopLeft = 0, k_EPositionTopRight = 1, k_EPositionBottomLeft = 2,
                             k_EPositionBottomRight = 3 };
enum ESteamAPICallFailure { k_ESteamAPICallFailureNone = -1, k_ESteamAPICallFailureSteamGone = 0,
                            k_ESteamAPICallFailureNetworkFailure = 1, k_ESteamAPICallFailureInvalidHandle = 2,
                            k_ESteamAPICallFailureMismatchedCallback = 3 };
enum EGamepadTextInputMode { k_EGamepadTextInputModeNormal = 0, k_EGamepadTextInputModePassword = 1 };
enum EGamepadTextInputLineMode { k_EGamepadTextInputLineModeSingleLine = 0,
                                 k_EGamepadTextInputLineModeMultipleLines = 1 };
using SteamAPIWarningMessageHook_t = void (*)(int, const char*);

class ISteamUtils {
public:
    virtual uint32 GetSecondsSinceAppActive() = 0;
    virtual uint32 GetSecondsSinceComputerActive() = 0;
    virtual EUniverse GetConnectedUniverse() = 0;
    virtual uint32 GetServerRealTime() = 0;
    // The player's two-letter country code as seen from the service (may be null).
    virtual const char* GetIPCountry() = 0;
    virtual bool GetImageSize(int image, uint32* width, uint32* height) = 0;
    virtual bool GetImageRGBA(int image, uint8* dest, int destSize) = 0;
    virtual bool GetCSERIPPort(uint32* ip, uint16* port) = 0;
    virtual uint8 GetCurrentBatteryPower() = 0;
    virtual AppId_t GetAppID() = 0;
    virtual void SetOverlayNotificationPosition(ENotificationPosition position) = 0;
    virtual bool IsAPICallCompleted(SteamAPICall_t call, bool* failed) = 0;
    virtual ESteamAPICallFailure GetAPICallFailureReason(SteamAPICall_t call) = 0;
    virtual bool GetAPICallResult(SteamAPICall_t call, void* callback, int callbackSize, int callbackExpected,
                                  bool* failed) = 0;
    virtual void RunFrame() = 0;
    virtual uint32 GetIPCCallCount() = 0;
    virtual void SetWarningMessageHook(SteamAPIWarningMessageHook_t function) = 0;
    virtual bool IsOverlayEnabled() = 0;
    virtual bool BOverlayNeedsPresent() = 0;
    virtual SteamAPICall_t CheckFileSignature(const char* fileName) = 0;
    virtual bool ShowGamepadTextInput(EGamepadTextInputMode inputMode, EGamepadTextInputLineMode lineMode,
                                      const char* description, uint32 charMax, const char* existingText) = 0;
    virtual uint32 GetEnteredGamepadTextLength() = 0;
    virtual bool GetEnteredGamepadTextInput(char* text, uint32 textSize) = 0;
    virtual const char* GetSteamUILanguage() = 0;
    virtual bool IsSteamRunningInVR() = 0;
    virtual void SetOverlayNotificationInset(int horizontalInset, int verticalInset) = 0;

protected:
    ~ISteamUtils() = default;
};
