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

class CMacGameOnlineServices {
public:
    // When property 'zoza' is set: makes the online-services manager and
    // configures the core (log and cache folders, game, server); always 0.
    static int InitOskelNet(CMacGame& game);
    // Steam builds (delivery method 6): keeps the save folder's alias to the
    // Steam cloud folder; always 0.
    static int InitSteam(CMacGame& game);

    // The application's key remembered by InitOskelNet; empty before.
    static NString GetRegistryKey();

    // "UseTestOskelNetServer" under the key, defaulting to tester mode.
    static int ServerType(const NString& registryKey, std::int32_t testerMode);
    // Leaves an alias that already resolves to the target; otherwise
    // replaces or makes it. False when no alias to the target could be made.
    static bool EnsureAlias(const CFile& alias, const CFile& target);
};
