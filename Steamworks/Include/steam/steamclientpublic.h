#pragma once
// The 64-bit Steam id: bits 0-31 account id, 32-51 instance, 52-55 account
// type, 56-63 universe. Zero is the invalid id.

#include "steam/steamtypes.h"

enum EUniverse { k_EUniverseInvalid = 0, k_EUniversePublic = 1, k_EUniverseBeta = 2, k_EUniverseInternal = 3,
                 k_EUniverseDev = 4, k_EUniverseMax };

enum EAccountType {
    k_EAccountTypeInvalid = 0,
    k_EAccountTypeIndividual = 1,
    k_EAccountTypeMultiseat = 2,
    k_EAccountTypeGameServer = 3,
    k_EAccountTypeAnonGameServer = 4,
    k_EAccountTypePending = 5,
    k_EAccountTypeContentServer = 6,
    k_EAccountTypeClan = 7,
    k_EAccountTypeChat = 8,
    k_EAccountTypeConsoleUser = 9,
    k_EAccountTypeAnonUser = 10,
    k_EAccountTypeMax
};

enum EServerMode { eServerModeInvalid = 0, eServerModeNoAuthentication = 1, eServerModeAuthentication = 2,
                   eServerModeAuthenticationAndSecure = 3 };

class CSteamID {
public:
    CSteamID() = default;
    explicit CSteamID(uint64 id) : mBits(id) {}
    CSteamID(uint32 accountId, uint32 instance, EUniverse universe, EAccountType type)
        : mBits(uint64{accountId} | (uint64{instance & 0xFFFFFu} << 32) | (uint64{uint32(type) & 0xFu} << 52) |
                (uint64{uint32(universe) & 0xFFu} << 56)) {}

    uint64 ConvertToUint64() const { return mBits; }
    void SetFromUint64(uint64 id) { mBits = id; }
    uint32 GetAccountID() const { return uint32(mBits); }
    uint32 GetUnAccountInstance() const { return uint32(mBits >> 32) & 0xFFFFFu; }
    EAccountType GetEAccountType() const { return EAccountType((mBits >> 52) & 0xFu); }
    EUniverse GetEUniverse() const { return EUniverse(mBits >> 56); }

    bool IsValid() const {
        const uint32 type = GetEAccountType();
        const uint32 universe = GetEUniverse();
        if (type <= k_EAccountTypeInvalid || type >= k_EAccountTypeMax) return false;
        if (universe <= k_EUniverseInvalid || universe >= k_EUniverseMax) return false;
        if (type == k_EAccountTypeIndividual && (GetAccountID() == 0 || GetUnAccountInstance() > 4)) return false;
        if (type == k_EAccountTypeClan && (GetAccountID() == 0 || GetUnAccountInstance() != 0)) return false;
        if (type == k_EAccountTypeGameServer && GetAccountID() == 0) return false;
        return true;
    }

    bool operator==(const CSteamID& other) const { return mBits == other.mBits; }
    bool operator!=(const CSteamID& other) const { return mBits != other.mBits; }

private:
    uint64 mBits = 0;
};

// A game's id: the application id in the low 24 bits.
class CGameID {
public:
    CGameID() = default;
    explicit CGameID(uint64 id) : m_ulGameID(id) {}
    uint64 ToUint64() const { return m_ulGameID; }
    AppId_t AppID() const { return AppId_t(m_ulGameID & 0xFFFFFFu); }

private:
    uint64 m_ulGameID = 0;
};

constexpr int k_iSteamUserCallbacks = 100;
constexpr int k_iSteamFriendsCallbacks = 300;
constexpr int k_iSteamUtilsCallbacks = 700;
constexpr int k_iSteamAppsCallbacks = 1000;
constexpr int k_iSteamScreenshotsCallbacks = 2300;
