#include "Files/CTovrashLocations.h"

#include <unistd.h>

#include <string>

#include "Carbon/Files/CFileUtilities.h"
#include "Files/CTovrashDrive.h"
#include "Files/TovrashRegistry.h"
#include "VFS/COskelVFS.h"

namespace Tovrash {

namespace {

CString Text(const char* utf8) { return CString(utf8, -2, kCFStringEncodingUTF8); }

// The running program's file name, as /proc/self/exe names it (the Mac
// asks its bundle for the executable).
CString RunningProgramName() {
    std::string target;
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) target.assign(path, static_cast<std::size_t>(n));
    const auto slash = target.rfind('/');
    return Text((slash == std::string::npos ? target : target.substr(slash + 1)).c_str());
}

}  // namespace

std::map<int, VFile>& CTovrashLocations::LocationMap() {
    static std::map<int, VFile> locations;  // filled once at start-up, read afterwards
    return locations;
}

const char* CTovrashLocations::GetVariableName(TovrashLocation location) {
    switch (location) {
        case kTovrash_LocationAppInstall: return "${VrashAppInstall}";
        case kTovrash_LocationAppInstallExe: return "${VrashAppInstallExe}";
        case kTovrash_LocationUserDataRoaming: return "${VrashUserDataRoaming}";
        case kTovrash_LocationUserPictures: return "${VrashUserPictures}";
        case kTovrash_LocationTemp: return "${VrashTemp}";
    }
    return "";
}

VFile CTovrashLocations::GetLocation(TovrashLocation location) {
    if (COskelVFS::Get()) {
        auto found = LocationMap().find(location);
        return found == LocationMap().end() ? VFile() : found->second;
    }
    return LegacyVFile(location);
}

void CTovrashLocations::InitLocationsFromVFS(const std::map<NString, NString>& variables, COskelVFS& vfs) {
    // Every location comes from these variables: one without a variable is empty.
    LocationMap().clear();
    for (int location = kTovrash_LocationFirst; location <= kTovrash_LocationLast; ++location) {
        auto value = variables.find(NString(GetVariableName(static_cast<TovrashLocation>(location))));
        if (value == variables.end()) continue;
        LocationMap()[location] = vfs.GetFile(value->second);
    }
}

CString CTovrashLocations::GetDefaultFictionalPath(TovrashLocation location) {
    switch (location) {
        case kTovrash_LocationAppInstall: return Text("C:\\oskel_installdir");
        case kTovrash_LocationAppInstallExe: return CString();
        case kTovrash_LocationUserDataRoaming: return Text("C:\\oskel_appdata");
        case kTovrash_LocationUserPictures: return Text("C:\\oskel_mypictures");
        case kTovrash_LocationTemp: return Text("C:\\oskel_temp");
    }
    return location < kTovrash_LocationFirst ? CString() : Text("W:\\T\\H");
}

namespace {

// A folder beside the emulated registry file; none when there is no registry.
CFile RegistryFolderChild(const char* name) {
    const CFile folder = GetVrashRegistryLocation();
    return folder.IsSpecified() ? folder.GetChild(CString::CreateFromStringLiteral(name)) : CFile();
}

}  // namespace

CFile CTovrashLocations::GetDefaultNativeFile(TovrashLocation location) {
    switch (location) {
        case kTovrash_LocationAppInstall: return CFileUtilities::GetDataRoot();
        case kTovrash_LocationUserDataRoaming: return RegistryFolderChild("AppData");
        case kTovrash_LocationUserPictures: return CFileUtilities::GetPicturesFolder().GetChild(Text("Oskel"));
        case kTovrash_LocationTemp: return RegistryFolderChild("OskelTemp");
        default: return CFile();
    }
}

VFile CTovrashLocations::LegacyVFile(TovrashLocation location) {
    if (location == kTovrash_LocationAppInstallExe) return CTovrashDrive::TranslateToFile(LegacyWindowsExePath());
    return CTovrashDrive::TranslateToFile(GetDefaultFictionalPath(location));
}

CString CTovrashLocations::LegacyWindowsExePath() {
    const CString subpath = CFileUtilities::GetDataSubpath();
    const CString program = RunningProgramName();
    CString path = Text("C:\\oskel_installdir\\");
    if (!subpath.IsEmpty()) {
        path.Append(subpath);
        path.Append(Text("\\"));
    }
    path.Append(program);
    path.Append(Text(".exe"));
    return path;
}

}  // namespace Tovrash
