// The toolbox step: where the game's data lie, the data disk image, what the
// path translator maps, the menu bar and the cloud container; and the folder
// queries the rest of the shell asks of the Mac game object.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Application/COskelRuntime.h"
#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Files/CMacFilePath.h"
#include "Debugging/OskelLog.h"
#include "Files/CTovrashLocations.h"
#include "Files/TovrashRegistry.h"
#include "Game/COskelGameProperties.h"
#include "MacGame/CMacGame.h"
#include "System/OSVersion.h"
#include "Threads/CProcessUtilities.h"
#include "Tovrash/WinReg.h"
#include "User Interface/COskelAlert.h"
#include "VFS/COskelVFS.h"

namespace {

CString ToolboxText(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }

CString ToolboxProperty(COskelGame& game, const char (&code)[5]) {
    const char* text = game.GetPropertyString(NFourCharCode(code));
    return CString(text ? text : "", -2, kCFStringEncodingUTF8);
}

bool ToolboxFlag(COskelGame& game, const char (&code)[5]) { return game.GetPropertyNumber(NFourCharCode(code)) != 0; }

// Everyone may read, write and enter the machine-wide folders.
void ToolboxGrantEveryone(const CFile& folder) {
    const AccessClass keep{kAccessUnchanged, kAccessUnchanged, kAccessUnchanged};
    const AccessClass all{kAccessGrant, kAccessGrant, kAccessGrant};
    CFileUtilities::SetPermissionsOfFile(folder, keep, keep, all);
}

bool ToolboxIsReadableFolder(const CFile& folder) {
    return folder.IsSpecified() && folder.DirectoryExists();
}

}  // namespace

int CMacGame::InitialiseToolbox() {
    EnableEvents(true);

    CFile preferences = GetGamePreferences(CString(), false);
    if (GetDeliveryMethod() == kDeliveryCompanion) {
        const CFile grandparent = preferences.GetParent().GetParent();
        CFileUtilities::RemapUserFolders(grandparent.GetParent().GetChild(CString("Preferences")), grandparent);
    }

    COskelRuntime::SearchInfo search;
    search.resourceFolderName = ToolboxProperty(*this, "dfan");
    search.runtimeFolderName = ToolboxProperty(*this, "afan");
    search.preferencesFolder = preferences;
    CFile dataRoot = COskelRuntime::FindDataRoot(search);
    const CString subpath = ToolboxProperty(*this, "asub");

    // A sandboxed game may choose only with user-selected read-write access,
    // which no build here has.
    if (ToolboxFlag(*this, "data") && !ToolboxFlag(*this, "ifpn") && !IsSandBoxed()) {
        COskelGameProperties* properties = COskelGameProperties::Get();
        const NString selectedKey("SelectedDataLocation");
        const CString stored(properties ? properties->GetRegistryString(selectedKey) : NString());
        if (!ToolboxIsReadableFolder(dataRoot)) {
            // No folder panel can be shown here: taken as cancelled.
            COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__,
                                          "the game's data folder was not found");
        } else {
            if (!stored.IsEmpty()) {
                const std::string explanation = std::string("The last time this app was launched, it used data "
                                                            "found at \"") +
                                                stored.GetUTF8() + "\" but now it is using data found at \"" +
                                                CFileUtilities::PosixPathOf(dataRoot) + "\"";
                COskelAlert alert;
                alert.SetMessage(NString("Data location has changed"));
                alert.SetExplanation(NString(explanation.c_str()));
                alert.AddButton(NString("OK"), 5, kAlertButtonFirst);
                alert.DoDialog();
            }
            if (properties) properties->SetRegistryValue(selectedKey, NString(""));
        }
    }

    CFileUtilities::SetDataRoot(dataRoot);
    CFileUtilities::SetDataSubpath(subpath);
    // Without a virtual file system the game cannot find a file: the chain
    // stops here rather than going on without one.
    const int vfs = InitialiseVFS();
    if (vfs != 0) return vfs;

    if (!subpath.IsEmpty() && dataRoot.IsSpecified()) {
        CString path = dataRoot.GetFullPath(kCFURLPOSIXPathStyle);
        CFileUtilities::AddTrailingSeparator(path, kCFURLPOSIXPathStyle);
        dataRoot = CFile(path + subpath, kCFURLPOSIXPathStyle);
    }

    const CString application = CFileUtilities::GetApplicationFile().GetFullPath(kCFURLHFSPathStyle);
    const CString data = dataRoot.IsSpecified() ? dataRoot.GetFullPath(kCFURLHFSPathStyle) : CString();

    const CString diskImage = ToolboxProperty(*this, "edmg");
    if (!ToolboxFlag(*this, "iued") && !ToolboxFlag(*this, "dpfm") && !diskImage.IsEmpty())
        MountDataDiskImage(diskImage, static_cast<std::uint32_t>(GetPropertyNumber(NFourCharCode("ecrc"))));

    const CString preferencesHFS =
        preferences.IsSpecified() ? preferences.GetFullPath(kCFURLHFSPathStyle) : CString();
    CMacFilePath::AddAbsolutePath(application);
    CMacFilePath::AddAbsolutePath(data);
    CMacFilePath::AddAbsolutePath(preferencesHFS);
    CMacFilePath::SetAppFolderMapping(application, data);
    if (!data.IsEmpty()) {
        CMacFilePath::SetCurrentDir(data, false, kConvertPath);
        CMacFilePath::AddShieldedFolder(data);
    }
    const CString cdPath = ToolboxProperty(*this, "cdpt");
    if (!cdPath.IsEmpty()) CMacFilePath::AddAbsolutePath(cdPath);

    PathMap files, extensions, directories;
    GetFileMappings(files);
    GetExtensionMappings(extensions);
    GetDirectoryMappings(directories);
    auto toNoCase = [](const PathMap& map) {
        CStringNoCaseMap out;
        for (const auto& [from, to] : map) out[CString(from)] = CString(to);
        return out;
    };
    if (!files.empty()) CMacFilePath::SetFileMappings(toNoCase(files));
    if (!extensions.empty()) CMacFilePath::SetExtensionMappings(toNoCase(extensions));
    if (!directories.empty()) CMacFilePath::SetDirectoryMappings(toNoCase(directories));

    if (!preferencesHFS.IsEmpty()) {
        CString overrideFolder = preferencesHFS;
        CFileUtilities::AddTrailingSeparator(overrideFolder, kCFURLHFSPathStyle);
        CMacFilePath::SetResourceOverrideFolderPath(overrideFolder + CString("Resources:"));
    }
    if (!IsSandBoxed()) {
        const CFile shared = CFileUtilities::GetSharedFolder();
        if (shared.IsSpecified())
            CMacFilePath::SetMasterSharedFolderPath(shared.GetChild(CString("Oskel")).GetFullPath(kCFURLHFSPathStyle));
    }

    InitialiseMenuBar();

    if (IsiCloudSupported()) {
        mCloudContainer.SetContainerID(ToolboxProperty(*this, "cllf"));
        mCloudSyncPending = true;
        CStringNoCaseMap cloudFiles;
        if (GetCloudFilesMap(cloudFiles)) mCloudContainer.SetLocalSyncFilesMap(cloudFiles);
        unsigned syncing = 0;
        Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, RegistryKey(), "iCloudSyncing", syncing);
        if (syncing != 0 && IsiCloudAvailable(true) && mCloudSyncPending && mCloudContainer.Syncronise() == 0)
            mCloudSyncPending = false;
    }

    COskelAlert::SetDisabled(Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, RegistryKey(), "DisableOskelAlerts"));
    return 0;
}

void CMacGame::GetFileMappings(PathMap&) {}
void CMacGame::GetExtensionMappings(PathMap&) {}

void CMacGame::GetDirectoryMappings(PathMap& map) {
    using namespace Tovrash;
    CFile temporary = CTovrashLocations::GetDefaultNativeFile(kTovrash_LocationTemp);
    if (temporary.IsSpecified()) {
        if (!temporary.DirectoryExists()) CFileUtilities::CreateFullPath(temporary);
        temporary.DeleteDirectoryContents();
    }
    for (int location = kTovrash_LocationFirst; location <= kTovrash_LocationLast; ++location) {
        if (COskelVFS::Get()) break;
        const TovrashLocation which = static_cast<TovrashLocation>(location);
        CString fictional;
        CMacFilePath::DigestDOSPath(CTovrashLocations::GetDefaultFictionalPath(which), fictional);
        const CFile native = CTovrashLocations::GetDefaultNativeFile(which);
        if (!native.IsSpecified()) continue;
        CString path = native.GetFullPath(kCFURLHFSPathStyle);
        CFileUtilities::AddTrailingSeparator(path, kCFURLHFSPathStyle);
        map[NString(fictional)] = NString(path);
    }
}

CString CMacGame::DiskImageMountPoint(const CString& folderPosixPath, const CString& imageName) {
    CString name = imageName;
    if (name.EndsWith(CString(".dmg"), false)) name.TrimRightCount(4);
    if (name.IsEmpty()) return CString();
    CString point = folderPosixPath;
    CFileUtilities::AddTrailingSeparator(point, kCFURLPOSIXPathStyle);
    return point + name;
}

CFile CMacGame::FindDataDiskImage(const CString& name) {
    CFile image = CFileUtilities::GetFileInResourcesOrAppFolder(name);
    if (image.IsSpecified()) {
        CFileUtilities::ResolveAlias(image);
        if (image.Exists()) return image;
    }
    const char* runtime = std::getenv("OSKEL_RUNTIME_DATA_FOLDER");
    CString folder = runtime && *runtime ? ToolboxText(runtime) : CString("/") + ToolboxProperty(*this, "afan");
    CFileUtilities::AddTrailingSeparator(folder, kCFURLPOSIXPathStyle);
    image = CFile(folder + name, kCFURLPOSIXPathStyle);
    if (image.Exists()) {
        mDiskImageVerbose = true;
        return image;
    }
    return CFile();
}

CFile CMacGame::MountDataDiskImage(const CString& name, std::uint32_t checksum) {
    if (name.IsEmpty()) return CFile();
    const CFile image = FindDataDiskImage(name);
    if (!image.IsSpecified() || !image.Exists()) return CFile();

    if (!image.GetExtension().EqualNoCase(CString("dmg")) && ToolboxFlag(*this, "dzip")) {
        CFURLRef mount = CFileServer::GetFileServer()->CreateAndMountArchive(image, nullptr);
        if (!mount) return CFile();
        CFile volume;
        volume.SetCFURL(mount, false);  // the mounted file system owns it
        mMountedDataVolumes.push_back(volume.GetFullPath(kCFURLPOSIXPathStyle));
        CMacFilePath::AddDataDMGVolumeName(volume.GetFullPath(kCFURLHFSPathStyle));
        return volume;
    }

    const char* key = RegistryKey();
    bool showDMG = false, useMountPoint = true;
    const bool hidden = !(Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, key, "ShowDMG", showDMG) && showDMG);
    Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, key, "UseDMGMountPoint", useMountPoint);
    CString mountPoint;
    if (useMountPoint) {
        const CFile preferences = GetGamePreferences(CString(), false);
        // An image named only ".dmg" has no name to mount at: refused.
        mountPoint = DiskImageMountPoint(CString(CFileUtilities::PosixPathOf(preferences).c_str(), -2,
                                                 kCFStringEncodingUTF8),
                                         name);
        if (mountPoint.IsEmpty()) return CFile();
    }
    CFile volume;
    if (CFileUtilities::MountDiskImage(image, &volume, checksum, hidden, mountPoint) != 0) return CFile();
    if (mDiskImageVerbose)
        std::printf("Disk Image: %s mounted as: \"%s\"\n", CFileUtilities::PosixPathOf(image).c_str(),
                    volume.GetFileName().GetUTF8());
    mMountedDataVolumes.push_back(volume.GetFullPath(kCFURLPOSIXPathStyle));
    if (!volume.GetFileName().IsEmpty()) CMacFilePath::AddDataDMGVolumeName(volume.GetFileName());
    return volume;
}

CFile CMacGame::GetGameSharedFolder(const CString& name, bool create) {
    CFile master(CMacFilePath::GetMasterSharedFolderPath(), kCFURLHFSPathStyle);
    if (!master.IsSpecified()) return CFile();
    if (!master.DirectoryExists()) CFileUtilities::CreateFullPath(master);
    ToolboxGrantEveryone(master);
    CFile game = master.GetChild(ToolboxProperty(*this, "anam"));
    if (!game.DirectoryExists()) game.CreateNewDirectory();
    ToolboxGrantEveryone(game);
    if (name.IsEmpty()) return game;
    CFile child = game.GetChild(name);
    if (create && !child.Exists()) {
        child.CreateNewDirectory();
        ToolboxGrantEveryone(child);
    }
    return child;
}

CFile CMacGame::GetSaveGameFolder(const CString& name, bool create) {
    CFile folder = GetGamePreferences(ToolboxProperty(*this, "sfnm"), create);
    if (name.IsEmpty() || !folder.IsSpecified()) return folder;
    CFile child = folder.GetChild(name);
    if (create && !child.Exists()) CFileUtilities::CreateFullPath(child);
    return child;
}

CFile CMacGame::GetGameResources(const CString& name, bool create) {
    CFile resources = CFileUtilities::GetApplicationResourcesFolder();
    if (name.IsEmpty()) return resources;
    CFile child = resources.GetChild(name);
    if (create && !child.Exists()) child.CreateNewDirectory();
    return child;
}

std::vector<CString> CMacGame::GetPrefsFilesToReport(CFURLPathStyle style) {
    return {GetGamePreferences(CString(), false).GetFullPath(style) + CString("Preferences Data")};
}

bool CMacGame::IsiCloudSupported() {
    static const bool supported = [] {
        const platform::system::OSVersion os = platform::system::GetConfiguredOSVersion();
        const bool recent = os.major > 10 || (os.major == 10 && os.minor >= 7);
        COskelGameProperties* properties = COskelGameProperties::Get();
        return recent && properties && properties->GetRegistryBoolean(NString("EnableiCloud"));
    }();
    return supported;
}

bool CMacGame::IsiCloudAvailable(bool warn) {
    if (!IsiCloudSupported()) return false;
    const bool available = mCloudContainer.IsAvailable();
    if (!available && warn) {
        const int button = DoErrorDialog(CString("kErroriCloudStorageNotAvailable"), std::vector<CString>(),
                                         std::vector<CString>(), nullptr);
        if (button == 7)
            LaunchSupportPage();
        else if (button == 6)
            CProcessUtilities::OpenSysPrefsPane(CString("iCloudPref.prefPane"));
    }
    return available;
}

int CMacGame::SyncWithiCloud() {
    if (!mCloudSyncPending) return 0;
    const int status = mCloudContainer.Syncronise();
    if (status == 0) mCloudSyncPending = false;
    return status;
}
