#include "Targets/Mac/Files/CFileSystemPosix.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Debugging/OskelLog.h"
#include "Targets/Mac/Files/CFileHandlePosix.h"

CFileSystemPosix::CFileSystemPosix(CFURLRef url, CFAllocatorRef allocator) : CFileSystem(url, allocator) {
    mArchiveFlag = false;
    mMovesFolders = true;
    mCopiesFolders = true;
}

CFileSystemPosix::~CFileSystemPosix() = default;

CFileHandle* CFileSystemPosix::CreateFileHandle(CFURLRef url) const {
    if (!url) return nullptr;
    CFURLRef absolute = CFURLCopyAbsoluteURL(url);
    if (!absolute) return nullptr;
    CFileHandle* handle = new CFileHandlePosix(absolute, this);
    CFRelease(absolute);
    return handle;
}

CFileHandle* CFileSystemPosix::CreateFileHandle(const FSRef& ref, const CString* name) const {
    (void)ref;
    (void)name;
    return nullptr;
}

CFileSystemPosix::CFileSystemIteratorPosix::CFileSystemIteratorPosix(const CFileSystem* fileSystem,
                                                                     CFileHandle* folder)
    : mFileSystem(fileSystem), mFolder(folder) {
    mFolder->Retain();
    const char* path = mFolder->GetPOSIXPathUTF8();
    if (path[0] != '\0')
        mDir = opendir(path);
    else
        errno = ENOENT;
    if (!mDir)
        COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__,
                                      "error opening directory %s (%s)", path, std::strerror(errno));
}

CFileSystemPosix::CFileSystemIteratorPosix::~CFileSystemIteratorPosix() {
    if (mDir) closedir(mDir);
    mFolder->Release();
}

bool CFileSystemPosix::CFileSystemIteratorPosix::Next(CFileHandle*& entry, bool& isFolder) {
    entry = nullptr;
    isFolder = false;
    while (mDir) {
        const dirent* item = readdir(mDir);
        if (!item) {
            closedir(mDir);
            mDir = nullptr;
            break;
        }
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
        bool folder = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN) {
            // Some file systems do not fill in the type.
            struct stat info;
            folder = fstatat(dirfd(mDir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        std::string path = mFolder->GetPOSIXPathUTF8();
        if (path.empty() || path.back() != '/') path += '/';
        path += item->d_name;
        CFURLRef url = CFURLCreateFromFileSystemRepresentation(mFileSystem->GetCFAllocatorRef(),
                                                               reinterpret_cast<const UInt8*>(path.data()),
                                                               static_cast<CFIndex>(path.size()), folder);
        if (!url) continue;
        entry = mFileSystem->CreateFileHandle(url);
        CFRelease(url);
        if (entry) {
            isFolder = folder;
            return true;
        }
    }
    return false;
}
