#pragma once
// The start-up step that builds the process-wide virtual file system from
// "vfs-config.xml" and the shut-down step that removes it. The game object
// calls these; the folders are given so the step does not depend on it.
// Main thread, during start-up and at the game object's end.

#include "Carbon/Files/CFile.h"
#include "Dizi/NString.h"

class COskelVFS;
class COskelVFSXMLBuilder;

struct VFSStartupFolders {
    CFile description;   // the bundle resource "vfs-config.xml"
    CFile dataRoot;      // the game's data root ("${AppData}")
    CFile resources;     // the bundle's resources folder ("${AppResources}")
    CFile preferences;   // the game's preferences folder ("${AppPreferences}")
    NString sku;         // the distribution edition code
    // The Steam client's user-data folder when the game runs under it;
    // empty otherwise.
    NString steamStorage;
};

class COskelVFSStartup {
public:
    // The built-in values and implicit mappings every description starts
    // from; a Steam storage folder maps "${VrashSteamStorage}" after the
    // default. Creates nothing.
    static void DefineBuiltIns(COskelVFSXMLBuilder& builder, const VFSStartupFolders& folders);

    // Loads the description and, when that works, makes the file system the
    // process-wide one, performs its actions, hands the built values to the
    // emulated locations, moves the emulated current directory to the
    // installation folder, creates "VFS/Local", "VFS/User" and "VFS/Temp"
    // (emptying the last) and lowers sub-paths below the data root.
    // 0 when a file system was made; -43 without a description or a
    // preferences folder (the root of the disk does not count), -10 when it
    // fails to load, -108 when building failed. Nothing is made on failure,
    // and the failure is logged.
    static int InitialiseVFS(const VFSStartupFolders& folders);

    // Clears the process-wide instance and deletes it.
    static void ShutdownVFS();
};
