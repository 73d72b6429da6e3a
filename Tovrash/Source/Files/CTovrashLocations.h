#pragma once
// The well-known Windows folders of the emulation (installation folder, the
// executable, roaming application data, pictures, temporary files), each a
// Windows-style path that the virtual file system maps to a native folder.

#include <map>

#include "Carbon/Text/CString.h"
#include "Dizi/NString.h"
#include "VFS/VFile.h"

class COskelVFS;

namespace Tovrash {

enum TovrashLocation : int {
    kTovrash_LocationFirst = 0,
    kTovrash_LocationAppInstall = 0,
    kTovrash_LocationAppInstallExe = 1,
    kTovrash_LocationUserDataRoaming = 2,
    kTovrash_LocationUserPictures = 3,
    kTovrash_LocationTemp = 4,
    kTovrash_LocationLast = 4,
};

class CTovrashLocations {
public:
    // With a virtual file system, the location's entry (empty until
    // InitLocationsFromVFS set it); without one, LegacyVFile(location).
    static VFile GetLocation(TovrashLocation location);

    // For locations 0 to 4: the virtual file system's file for the value of
    // the location's variable ("${VrashAppInstall}" ...); a missing variable
    // leaves the location empty.
    static void InitLocationsFromVFS(const std::map<NString, NString>& variables, COskelVFS& vfs);

    // The variable that names a location in the virtual file system's
    // description; empty above 4.
    static const char* GetVariableName(TovrashLocation location);

    // "C:\\oskel_installdir", "", "C:\\oskel_appdata", "C:\\oskel_mypictures",
    // "C:\\oskel_temp"; "W:\\T\\H" above 4.
    static CString GetDefaultFictionalPath(TovrashLocation location);

    // The default native folder: the data root (0), "AppData" (2) and
    // "OskelTemp" (4) beside the emulated registry file, "Oskel" in the
    // user's Pictures folder (3, not created); an empty file otherwise.
    static CFile GetDefaultNativeFile(TovrashLocation location);

    // The drive translation of the default path (for location 1, of the
    // legacy executable path).
    static VFile LegacyVFile(TovrashLocation location);

    // "C:\\oskel_installdir\\", the data sub-path and "\\" when there is one,
    // then the running program's file name with ".exe".
    static CString LegacyWindowsExePath();

private:
    static std::map<int, VFile>& LocationMap();
};

}  // namespace Tovrash
