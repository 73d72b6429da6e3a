#pragma once
// The online-services steps of the Mac game's start-up chain: the settings
// handed to the porting maker's online-services client, and the shortcut
// from the save folder to the Steam cloud folder in Steam builds. The
// chain's CMacGame::InitOskelNet and CMacGame::InitSteam answer through
// these.

#include <cstdint>

#include "Carbon/Files/CFile.h"
#include "Dizi/NString.h"

class CMacGame;

// What the start-up handed to the maker's online-services client.
struct OskelNetClientSettings {
    bool configured = false;
    NString registryKey;  // the application's key, for later reads
    CFile logFolder;      // "OskelNetLogs" beside the porting log
    NString gameCode;     // property 'gcod'
    NString skuName;
    NString gameVersion;  // without suffix
    CFile cacheFolder;        // kind 0: "cache"/"OskelNet" in the preferences folder
    CFile sharedCacheFolder;  // kind 2: "Library"/"Caches"/"OskelNet" in the shared folder
    int serverType = 0;       // 0 production, 1 test
};

class CMacGameOnlineServices {
public:
    // Configures the client when property 'zoza' is set; always 0.
    static int InitOskelNet(CMacGame& game);
    // Steam builds (delivery method 6): keeps the save folder's alias to the
    // Steam cloud folder; always 0.
    static int InitSteam(CMacGame& game);

    static const OskelNetClientSettings& GetClientSettings();

    // "UseTestOskelNetServer" under the key, defaulting to tester mode.
    static int ServerType(const NString& registryKey, std::int32_t testerMode);
    // Leaves an alias that already resolves to the target; otherwise
    // replaces or makes it. False when no alias to the target could be made.
    static bool EnsureAlias(const CFile& alias, const CFile& target);
};
