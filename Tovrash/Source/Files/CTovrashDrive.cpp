#include "Files/CTovrashDrive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "Carbon/Files/CMacFilePath.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinDrives.h"
#include "VFS/COskelVFS.h"

namespace Tovrash {

namespace {

using CTovrashDriveList = std::vector<std::unique_ptr<CTovrashDrive>>;

// Win32 file calls come from any thread: the drive list, the current drive
// and the working directories are read and changed under one lock.
std::recursive_mutex& DriveLock() {
    static std::recursive_mutex lock;
    return lock;
}

CTovrashDriveList& AllDrives() {
    static CTovrashDriveList drives;  // destroyed, with every drive, at process exit
    return drives;
}

CTovrashDrive* gCurrentDrive = nullptr;

bool IsLetter(unsigned short c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(unsigned short c) { return c == '\\' || c == '/'; }

CString Text(const char* utf8) { return CString(utf8, -2, kCFStringEncodingUTF8); }

bool BeginsWithSeparator(const CString& path) {
    return path.GetUTF16CodeUnitCount() > 0 && IsSeparator(path.GetAt(0));
}

}  // namespace

CTovrashDrive::CTovrashDrive(unsigned short letter) : mLetter(letter), mWorkingDirectory(Text("\\")) {}

CTovrashDrive::~CTovrashDrive() = default;

CTovrashDrive* CTovrashDrive::GetDrive(unsigned short letter) {
    if (!IsLetter(letter)) return nullptr;
    if (letter >= 'a') letter = static_cast<unsigned short>(letter - 'a' + 'A');
    std::lock_guard<std::recursive_mutex> hold(DriveLock());
    for (const auto& drive : AllDrives())
        if (drive->mLetter == letter) return drive.get();
    AllDrives().push_back(std::unique_ptr<CTovrashDrive>(new CTovrashDrive(letter)));
    return AllDrives().back().get();
}

CTovrashDrive* CTovrashDrive::CurrentDrive() {
    std::lock_guard<std::recursive_mutex> hold(DriveLock());
    if (!gCurrentDrive) gCurrentDrive = GetDrive('C');
    return gCurrentDrive;
}

CString CTovrashDrive::GetWorkingDirectory() const {
    std::lock_guard<std::recursive_mutex> hold(DriveLock());
    return mWorkingDirectory;
}

void CTovrashDrive::SetWorkingDirectory(const CString& directory) {
    std::lock_guard<std::recursive_mutex> hold(DriveLock());
    mWorkingDirectory = directory;
    const long n = mWorkingDirectory.GetUTF16CodeUnitCount();
    if (n == 0 || mWorkingDirectory.GetAt(n - 1) != '\\') mWorkingDirectory.Append(Text("\\"));
}

CString CTovrashDrive::GetWDwithVolume() const {
    std::lock_guard<std::recursive_mutex> hold(DriveLock());
    CString text(static_cast<unsigned short>(mLetter));
    text.Append(Text(":"));
    text.Append(mWorkingDirectory);
    return text;
}

CString CTovrashDrive::GetCurrentDir() { return CurrentDrive()->GetWDwithVolume(); }

bool CTovrashDrive::ChangeDirectory(const CString& path) {
    {
        std::lock_guard<std::recursive_mutex> hold(DriveLock());
        if (IsAbsolute(path, true)) {
            CTovrashDrive* drive = GetDrive(path.GetAt(0));
            gCurrentDrive = drive;
            drive->SetWorkingDirectory(path.Mid(2));
        } else if (BeginsWithSeparator(path)) {
            CurrentDrive()->SetWorkingDirectory(path);
        } else {
            CTovrashDrive* drive = CurrentDrive();
            drive->SetWorkingDirectory(drive->mWorkingDirectory + path);
        }
    }
    // Without a virtual file system the Mac path layer keeps its own current
    // directory, and its answer is ours.
    if (COskelVFS::Get()) return true;
    CString current;
    {
        std::lock_guard<std::recursive_mutex> hold(DriveLock());
        current = CurrentDrive()->GetWDwithVolume();
    }
    return CMacFilePath::SetCurrentDir(current, false, kConvertPath);
}

bool CTovrashDrive::IsAbsolute(const CString& path, bool requireDrive) {
    const long n = path.GetUTF16CodeUnitCount();
    if (!requireDrive) return n > 0 && IsSeparator(path.GetAt(0));
    if (n < 2 || !IsLetter(path.GetAt(0)) || path.GetAt(1) != ':') return false;
    if (n > 2 && !IsSeparator(path.GetAt(2))) return false;
    for (long i = 3; i < n; ++i)
        if (path.GetAt(i) == ':') return false;
    return true;
}

bool CTovrashDrive::IsAbsolute(const CString& path) { return IsAbsolute(path, true) || BeginsWithSeparator(path); }

CString CTovrashDrive::MakeAbsolute(const CString& path) {
    if (IsAbsolute(path, true)) return path;
    if (BeginsWithSeparator(path)) return Text("C:") + path;
    return CurrentDrive()->GetWDwithVolume() + path;
}

VFile CTovrashDrive::TranslateToFile(const CString& path) {
    if (path.IsEmpty()) return VFile();
    if (COskelVFS* vfs = COskelVFS::Get()) return vfs->GetFile(NString(MakeAbsolute(path)));
    return VFile::LegacyVFile(NString(path));
}

bool TovrashMaySearchAndRead(const TovrashFolderAccess& folder, unsigned int callerUser, unsigned int callerGroup) {
    const bool owner = callerUser == folder.ownerUser;
    const bool inGroup = callerGroup == folder.ownerGroup;
    bool search, read;
    if (owner && (folder.userAccess & 0x1))
        search = true;
    else if ((folder.mode & 0x8) && inGroup)
        search = true;
    else
        search = (folder.mode & 0x1) != 0;
    if (owner && (folder.userAccess & 0x4))
        read = true;
    else if ((folder.mode & 0x20) && inGroup)
        read = true;
    else
        read = (folder.mode & 0x4) != 0;
    return search && read;
}

int tovrash_wchdir(const WCHAR* path) {
    const CString windowsPath = path ? CString(path) : CString();
    const VFile folder = CTovrashDrive::TranslateToFile(windowsPath);
    if (!folder.IsDirectory()) {
        errno = ENOENT;
        return ENOENT;
    }
    // The folder's owner and permissions, and what the calling user may do
    // with it by the system's own rules (ACLs included).
    const NString systemPath = folder.GetSystemPath();
    struct stat info {};
    if (systemPath.IsEmpty() || stat(systemPath.GetUTF8(), &info) != 0) {
        const int error = systemPath.IsEmpty() ? ENOENT : errno;
        errno = (error == ENOENT || error == ENOTDIR) ? ENOENT : EIO;
        return errno;
    }
    TovrashFolderAccess access;
    access.ownerUser = info.st_uid;
    access.ownerGroup = info.st_gid;
    access.mode = info.st_mode & 07777;
    if (faccessat(AT_FDCWD, systemPath.GetUTF8(), R_OK, AT_EACCESS) == 0) access.userAccess |= 0x4;
    if (faccessat(AT_FDCWD, systemPath.GetUTF8(), W_OK, AT_EACCESS) == 0) access.userAccess |= 0x2;
    if (faccessat(AT_FDCWD, systemPath.GetUTF8(), X_OK, AT_EACCESS) == 0) access.userAccess |= 0x1;

    if (!TovrashMaySearchAndRead(access, geteuid(), getegid()) || !CTovrashDrive::ChangeDirectory(windowsPath)) {
        errno = EACCES;
        return EACCES;
    }
    return 0;
}

int tovrash_chdir(const char* path) {
    if (!path) return tovrash_wchdir(nullptr);
    const CString wide = DecodeVrashMultiByte(path);
    return tovrash_wchdir(reinterpret_cast<const WCHAR*>(wide.GetUTF16()));
}

}  // namespace Tovrash
