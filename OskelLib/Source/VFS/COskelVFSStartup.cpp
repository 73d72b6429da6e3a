#include "VFS/COskelVFSStartup.h"

#include <string>

#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Text/CString.h"
#include "Debugging/OskelLog.h"
#include "Files/CTovrashDrive.h"
#include "Files/CTovrashLocations.h"
#include "VFS/COskelVFS.h"
#include "VFS/COskelVFSXMLBuilder.h"

namespace {

CString Wide(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }

// A folder's POSIX path without the trailing '/' the file layer gives folders.
NString PosixPath(const CFile& file) {
    std::string path = file.GetPath(kCFURLPOSIXPathStyle).GetString();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return NString(std::move(path));
}

CFile Child(const CFile& folder, const char* relative) {
    return CFile(Wide(PosixPath(folder).GetString() + "/" + relative), kCFURLPOSIXPathStyle);
}

CFile MakeFolder(const CFile& folder, const char* relative) {
    CFile child = Child(folder, relative);
    CFileUtilities::CreateFullPath(child);
    return child;
}

}  // namespace

void COskelVFSStartup::DefineBuiltIns(COskelVFSXMLBuilder& builder, const VFSStartupFolders& folders) {
    // "VFS/Local" is made once the description has loaded: a description
    // that fails leaves the preferences folder untouched.
    const CFile local = Child(folders.preferences, "VFS/Local");
    const struct {
        const char* name;
        NString value;
    } values[] = {
        {"${AppData}", PosixPath(folders.dataRoot)},
        {"${AppLocal}", PosixPath(local)},
        {"${AppResources}", PosixPath(folders.resources)},
        {"${AppPreferences}", PosixPath(folders.preferences)},
        {"${AppSaveData}", PosixPath(Child(folders.preferences, "SaveData"))},
        {"${VrashTemp}", NString("C:\\Oskel\\Temp")},
        {"${VrashSteamStorage}", NString("C:\\Oskel\\Steam\\Storage")},
        {"${VrashProgramFiles}", NString("C:\\Oskel\\Program Files")},
        {"${VrashUserProfile}", NString("C:\\Oskel\\Users\\Default")},
        {"${VrashUserDocuments}", NString("${VrashUserProfile}\\My Documents")},
        {"${VrashUserPictures}", NString("${VrashUserProfile}\\My Pictures")},
        {"${VrashUserDataRoaming}", NString("${VrashUserProfile}\\AppData\\Roaming")},
        {"${VrashUserDataLocal}", NString("${VrashUserProfile}\\AppData\\Local")},
        {"${VrashAppDeveloper}", NString("WinDeveloper")},
        {"${VrashAppExe}", NString("WinApp.exe")},
        {"${VrashAppInstall}", NString("${VrashProgramFiles}\\${VrashAppDeveloper}")},
        {"${VrashAppInstallExe}", NString("${VrashAppInstall}\\${VrashAppExe}")},
    };
    for (const auto& value : values) builder.SetValue(NString(value.name), value.value);

    builder.AddImplicitMapping(NString("${VrashTemp}"), NString("${AppPreferences}/VFS/Temp"));
    builder.AddImplicitMapping(NString("${VrashUserProfile}"), NString("${AppPreferences}/VFS/User"));
    builder.AddImplicitMapping(NString("${VrashSteamStorage}"), NString("${AppPreferences}/VFS/Storage"));
    builder.AddImplicitMapping(NString("${VrashAppInstall}"), NString("${AppData}"));
    builder.AddImplicitMapping(NString("${VrashAppInstallExe}"), NString("${AppLocal}/${VrashAppExe}"));
    // Under the Steam client its user-data folder replaces the default storage.
    if (!folders.steamStorage.IsEmpty())
        builder.AddImplicitMapping(NString("${VrashSteamStorage}"), folders.steamStorage);
}

int COskelVFSStartup::InitialiseVFS(const VFSStartupFolders& folders) {
    COskelLog* log = COskelLog::GetDebugLog();
    if (!folders.description.IsSpecified() || !folders.description.FileExists()) {
        log->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__,
                 "virtual file system: no vfs-config.xml in the bundle");
        return -43;
    }
    // Without a preferences folder its children would land at the root of
    // the disk, and "VFS/Temp" there would be emptied.
    if (!folders.preferences.IsSpecified() || PosixPath(folders.preferences).GetString().size() <= 1) {
        log->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__,
                 "virtual file system: no preferences folder to map it into");
        return -43;
    }
    COskelVFSXMLBuilder builder;
    DefineBuiltIns(builder, folders);
    COskelVFSXMLBuilder::StringMap conditions;
    conditions[NString("sku")] = folders.sku;
    const int status = builder.Load(folders.description, conditions);
    if (status != 0) {
        log->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__,
                 "virtual file system: vfs-config.xml does not load (%d)", status);
        return status;
    }

    COskelVFS* vfs = COskelVFS::Create(builder);
    COskelVFS::Set(vfs);
    if (!vfs) {
        log->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__, "virtual file system: no memory to build it");
        return -108;
    }
    log->Log(0, kLogPriorityInfo, __FILE__, __func__, __LINE__, "virtual file system: %zu root mappings",
             builder.GetMappings().size() + builder.GetImplicitMappings().size());
    builder.ApplyActions();  // a failed action leaves the file system usable

    const COskelVFSXMLBuilder::StringMap built = builder.GetBuiltValues();
    Tovrash::CTovrashLocations::InitLocationsFromVFS(built, *vfs);
    const auto install = built.find(NString("${VrashAppInstall}"));
    if (install != built.end()) {
        const NString installPath = vfs->GetFile(install->second).GetVirtualPath();
        if (!installPath.IsEmpty()) Tovrash::CTovrashDrive::ChangeDirectory(Wide(installPath.GetString()));
    }

    MakeFolder(folders.preferences, "VFS/Local");
    MakeFolder(folders.preferences, "VFS/User");
    CFile temp = MakeFolder(folders.preferences, "VFS/Temp");
    temp.DeleteDirectoryContents();
    vfs->SetLoweredSubpaths(folders.dataRoot, true, true);
    return 0;
}

void COskelVFSStartup::ShutdownVFS() {
    COskelVFS* vfs = COskelVFS::Get();
    COskelVFS::Set(nullptr);
    delete vfs;
}
