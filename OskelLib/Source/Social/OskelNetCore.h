#pragma once
// The porting maker's online-services core, as far as the shell starts it:
// the configuration it is given before it starts (log and cache folders,
// the game's identity, the server), and a user service that holds no
// login. The services themselves (accounts, friends, matchmaking) are not
// part of this system, so Update has no events to deliver.

#include <cstdint>

#include "Carbon/Files/CFile.h"
#include "Dizi/NBroadcaster.h"
#include "Dizi/NString.h"

// How the product was delivered, sent with logins: a key and a value.
struct OskelNetDelivery_t {
    NString key;
    NString value;
};

// The online-services identity of the game.
class COskelNetGame {
public:
    COskelNetGame() = default;
    COskelNetGame(const NString& code, const NString& sku, const NString& version)
        : mCode(code), mSKU(sku), mVersion(version) {}
    const NString& GetCode() const { return mCode; }
    const NString& GetSKU() const { return mSKU; }
    const NString& GetVersion() const { return mVersion; }

private:
    NString mCode, mSKU, mVersion;
};

class OskelNetCore {
public:
    enum : int { kCacheFolderPreferences = 0, kCacheFolderShared = 2 };
    enum : int { kServerProduction = 0, kServerTest = 1 };

    static void Init();
    // Forgets the configuration; a later Init starts afresh.
    static void Shutdown();
    static bool IsInitialised();
    // Delivers the services' pending events on the calling thread.
    static void Update();

    static void SetLogFolder(const CFile& folder);
    static CFile GetLogFolder();
    static void SetGame(const COskelNetGame& game);
    static COskelNetGame GetGame();
    // Kinds 0 and 2; other kinds are ignored.
    static void SetCacheFolder(const CFile& folder, int kind);
    static CFile GetCacheFolder(int kind);
    static void SetServerType(int type);
    static int GetServerType();
};

// The core's user service: nobody is ever logged in here.
class OskelNetUser {
public:
    static bool IsLoggedIn() { return false; }
    static bool IsDisconnected() { return false; }
    static NString GetToken() { return NString(); }
    static void SetUseKeychains(bool use);
    static bool GetUseKeychains();
    static void AddListener(NListener* listener);
    static void RemoveListener(NListener* listener);
    static bool HasListener(const NListener* listener);
};
