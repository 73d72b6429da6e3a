#include "Dizi/NFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The Mac OS error number the file layer reports for a POSIX error.
int StatusForErrno(int error) {
    switch (error) {
    case 0: return 0;
    case EPERM:
    case EACCES: return -54;
    case ENOENT: return -43;
    case EINTR: return -27;
    case EINVAL: return -50;
    case ENAMETOOLONG: return -37;
    case ENOMEM: return -108;
    case EBUSY:
    case ETXTBSY: return -47;
    case EEXIST: return -48;
    case ENOTEMPTY: return -47;
    case ENOTDIR: return -1407;
    case EISDIR: return -1302;
    case ENOSPC: return -34;
    case EROFS: return -44;
    case EDQUOT: return -33;
    default: return -36;
    }
}

int LastStatus() {
    return StatusForErrno(errno);
}

// Absolute, without repeated or trailing '/'; empty when the path cannot
// name a file.
std::string Normalise(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::string();
    std::string full;
    if (path[0] != '/') {
        char folder[PATH_MAX];
        if (!getcwd(folder, sizeof folder)) return std::string();
        full = folder;
        full += '/';
    }
    full += path;
    std::string result;
    result.reserve(full.size());
    for (char c : full) {
        if (c == '/' && !result.empty() && result.back() == '/') continue;
        result += c;
    }
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

NTime ToKitTime(long long seconds, long long nanoseconds) {
    return static_cast<NTime>(seconds) - kNEpochTimeSince1970 + static_cast<NTime>(nanoseconds) * 1.0e-9;
}

}  // namespace

NFile::NFile(const NString& path) : mPath(Normalise(path.GetString())) {}

void NFile::SetPath(const NString& path) {
    mPath = Normalise(path.GetString());
}

NString NFile::GetName() const {
    if (mPath == "/") return NString(mPath);
    return NString(mPath.substr(mPath.rfind('/') + 1));
}

NString NFile::GetDisplayName() const {
    return GetName();
}

NFile NFile::GetParent() const {
    NFile parent;
    if (!IsValid() || mPath == "/") return parent;
    std::size_t slash = mPath.rfind('/');
    parent.mPath = slash == 0 ? std::string("/") : mPath.substr(0, slash);
    return parent;
}

NFile NFile::GetChild(const NString& name) const {
    if (!IsValid() || name.IsEmpty()) return NFile();
    return NFile(NString(mPath + "/" + name.GetString()));
}

std::vector<NFile> NFile::GetChildren() const {
    std::vector<NFile> children;
    if (!IsValid()) return children;
    DIR* folder = opendir(mPath.c_str());
    if (!folder) return children;
    while (const dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        children.push_back(GetChild(NString(entry->d_name)));
    }
    closedir(folder);
    return children;
}

bool NFile::Exists() const {
    struct stat info;
    return IsValid() && stat(mPath.c_str(), &info) == 0;
}

bool NFile::IsFile() const {
    struct stat info;
    return IsValid() && stat(mPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool NFile::IsDirectory() const {
    struct stat info;
    return IsValid() && stat(mPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool NFile::IsLink() const {
    struct stat info;
    return IsValid() && lstat(mPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool NFile::IsWriteable() const {
    return IsValid() && access(mPath.c_str(), W_OK) == 0;
}

NTime NFile::GetCreationTime() const {
    struct statx info;
    if (!IsValid() || statx(AT_FDCWD, mPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return 0.0;
    // Older file systems keep no birth time.
    const struct statx_timestamp& when = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    return ToKitTime(when.tv_sec, when.tv_nsec);
}

NTime NFile::GetAccessTime() const {
    struct stat info;
    if (!IsValid() || stat(mPath.c_str(), &info) != 0) return 0.0;
    return ToKitTime(info.st_atim.tv_sec, info.st_atim.tv_nsec);
}

NTime NFile::GetModificationTime() const {
    struct stat info;
    if (!IsValid() || stat(mPath.c_str(), &info) != 0) return 0.0;
    return ToKitTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

// 0 when the parent folder is there or could be made.
int NFile::MakeParent() const {
    NFile parent = GetParent();
    if (!parent.IsValid()) return 0;
    struct stat info;
    if (stat(parent.mPath.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : StatusForErrno(ENOTDIR);
    if (errno != ENOENT) return LastStatus();
    return parent.CreateDirectory();
}

int NFile::CreateFile() const {
    if (!IsValid()) return -50;
    struct stat info;
    if (stat(mPath.c_str(), &info) == 0) return S_ISREG(info.st_mode) ? 0 : -48;
    if (errno != ENOENT) return LastStatus();
    if (int status = MakeParent(); status != 0) return status;
    // O_EXCL: never create through a dangling symbolic link.
    int fd = open(mPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        close(fd);
        return 0;
    }
    int error = errno;
    if (error == EEXIST) return stat(mPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? 0 : -48;
    return StatusForErrno(error);
}

int NFile::CreateDirectory() const {
    if (!IsValid()) return -50;
    struct stat info;
    if (stat(mPath.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : -48;
    if (errno != ENOENT) return LastStatus();
    if (int status = MakeParent(); status != 0) return status;
    if (mkdir(mPath.c_str(), 0777) == 0) return 0;
    int error = errno;
    // Someone else may have made it meanwhile.
    if (error == EEXIST) return stat(mPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : -48;
    return StatusForErrno(error);
}

int NFile::Delete(bool recursive) const {
    if (!IsValid()) return -50;
    struct stat info;
    if (lstat(mPath.c_str(), &info) != 0) return LastStatus();
    if (!S_ISDIR(info.st_mode)) return unlink(mPath.c_str()) == 0 ? 0 : LastStatus();
    if (recursive) {
        int status = DeleteContents();
        if (status != 0) return status;
    }
    return rmdir(mPath.c_str()) == 0 ? 0 : LastStatus();
}

int NFile::DeleteContents() const {
    if (!IsValid()) return -50;
    struct stat info;
    if (lstat(mPath.c_str(), &info) != 0) return LastStatus();
    if (!S_ISDIR(info.st_mode)) return StatusForErrno(ENOTDIR);
    DIR* folder = opendir(mPath.c_str());
    if (!folder) return LastStatus();
    // Read the whole listing first: deleting while reading may skip entries.
    std::vector<NFile> children;
    while (const dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        children.push_back(GetChild(NString(entry->d_name)));
    }
    closedir(folder);
    int result = 0;
    for (const NFile& child : children) {
        int status = child.Delete(true);
        if (result == 0) result = status;
    }
    return result;
}

int NFile::Compare(const NFile& other) const {
    int order = mPath.compare(other.mPath);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
