#include "Targets/Mac/Files/CFileHandlePosix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileSystem.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Dispatch/Dispatch.h"
#include "Targets/Mac/Files/CFileSystemPosix.h"

namespace {

// Seconds from 1970 to CoreFoundation's 2001 reference date.
constexpr double kUnixToAbsolute = 978307200.0;
constexpr long long kReadAheadLength = 65536;

int Status(int result) { return CFileServer::PosixToStatus(result, result == 0 ? 0 : errno); }

// statx of an open descriptor or of a path (following links).
int StatX(int fd, const char* path, unsigned int mask, struct statx& info) {
    if (fd != -1) return statx(fd, "", AT_EMPTY_PATH, mask, &info);
    return statx(AT_FDCWD, path, 0, mask, &info);
}

UTCDateTime UnixToUTC(long long seconds) {
    return CDateTime(static_cast<double>(seconds) - kUnixToAbsolute).GetTimeAsUTC();
}

struct timespec UTCToUnix(const UTCDateTime& date) {
    struct timespec when {};
    const double absolute = CDateTime(date).GetCFAbsoluteTime();
    when.tv_sec = static_cast<time_t>(absolute + kUnixToAbsolute);
    return when;
}

// Whole transfers: pread/pwrite return short counts past 2 GiB and on
// interrupts. Bytes moved; `error` is set when the last call failed.
long long ReadAll(int fd, void* buffer, long long count, long long offset, int& error) {
    long long done = 0;
    error = 0;
    while (done < count) {
        const ssize_t n = pread(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done),
                                static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

long long WriteAll(int fd, const void* buffer, long long count, long long offset, int& error) {
    long long done = 0;
    error = 0;
    while (done < count) {
        const ssize_t n = pwrite(fd, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done),
                                 static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) {
            error = ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

// The target of a symbolic link, however long (the buffer grows to fit).
bool ReadLinkTarget(const char* path, std::string& target) {
    struct stat info;
    if (lstat(path, &info) != 0) return false;
    size_t size = info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 256;
    for (;;) {
        std::vector<char> buffer(size);
        const ssize_t n = readlink(path, buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        size *= 2;  // the link changed under us or the size was not reported
    }
}

void CopyExtendedAttributes(int from, int to) {
    const ssize_t length = flistxattr(from, nullptr, 0);
    if (length <= 0) return;
    std::vector<char> names(static_cast<size_t>(length));
    const ssize_t got = flistxattr(from, names.data(), names.size());
    for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(std::strlen(&names[static_cast<size_t>(at)])) + 1) {
        const char* name = &names[static_cast<size_t>(at)];
        const ssize_t valueLength = fgetxattr(from, name, nullptr, 0);
        if (valueLength < 0) continue;
        std::vector<char> value(static_cast<size_t>(valueLength) + 1);
        const ssize_t valueGot = fgetxattr(from, name, value.data(), value.size());
        if (valueGot >= 0) fsetxattr(to, name, value.data(), static_cast<size_t>(valueGot), 0);
    }
}

// Owner (when allowed), mode and dates of `info` onto an open descriptor.
void CopyMetadata(int to, const struct stat& info) {
    if (fchown(to, info.st_uid, info.st_gid) != 0) {
        // Only the superuser may give files away; the rest still applies.
    }
    fchmod(to, info.st_mode & 07777);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(to, times);
}

int CopyItem(const std::string& from, const std::string& to, bool followLinks);

int CopyRegularFile(const std::string& from, const std::string& to, const struct stat& info) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Status(-1);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        const int status = Status(-1);
        close(in);
        return status;
    }
    int status = 0;
    bool useRange = true;
    std::vector<char> buffer;
    for (;;) {
        if (useRange) {
            const ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) break;
            if (errno == EINTR) continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                useRange = false;  // not between these file systems: copy by hand
                buffer.resize(1 << 20);
                continue;
            }
            status = Status(-1);
            break;
        }
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            status = Status(-1);
            break;
        }
        int error = 0;
        const off_t at = lseek(out, 0, SEEK_CUR);
        const long long written = WriteAll(out, buffer.data(), n, at, error);
        if (written != n) {
            status = CFileServer::PosixToStatus(-1, error ? error : ENOSPC);
            break;
        }
        lseek(out, at + n, SEEK_SET);
    }
    if (status == 0) {
        CopyExtendedAttributes(in, out);
        CopyMetadata(out, info);
    }
    close(in);
    if (close(out) != 0 && status == 0) status = Status(-1);
    return status;
}

int CopyFolder(const std::string& from, const std::string& to, const struct stat& info) {
    if (mkdir(to.c_str(), 0700) != 0 && errno != EEXIST) return Status(-1);
    DIR* dir = opendir(from.c_str());
    if (!dir) return Status(-1);
    int status = 0;
    while (status == 0) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0) status = Status(-1);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        status = CopyItem(from + "/" + entry->d_name, to + "/" + entry->d_name, false);
    }
    closedir(dir);
    if (status == 0) {
        const int out = open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (out >= 0) {
            const int in = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (in >= 0) {
                CopyExtendedAttributes(in, out);
                close(in);
            }
            CopyMetadata(out, info);
            close(out);
        }
    }
    return status;
}

// Data and metadata of one item, folders with everything inside; links
// inside a folder are copied as links.
int CopyItem(const std::string& from, const std::string& to, bool followLinks) {
    struct stat info;
    if ((followLinks ? stat(from.c_str(), &info) : lstat(from.c_str(), &info)) != 0) return Status(-1);
    if (S_ISREG(info.st_mode)) return CopyRegularFile(from, to, info);
    if (S_ISDIR(info.st_mode)) return CopyFolder(from, to, info);
    if (S_ISLNK(info.st_mode)) {
        std::string target;
        if (!ReadLinkTarget(from.c_str(), target)) return Status(-1);
        unlink(to.c_str());
        return Status(symlink(target.c_str(), to.c_str()));
    }
    return CFileServer::PosixToStatus(-1, ENOTSUP);  // devices, pipes, sockets
}

// Volumes are mounts: an item's volume reference number is minus the id of
// its mount in /proc/self/mountinfo. Kernels before statx's mount id: the
// first mount of the item's device.
long long MountIDOfDevice(unsigned int major, unsigned int minor) {
    FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (!table) return -1;
    long long found = -1;
    char line[4096];
    while (found < 0 && std::fgets(line, sizeof line, table)) {
        long long id = 0, parent = 0;
        unsigned int lineMajor = 0, lineMinor = 0;
        if (std::sscanf(line, "%lld %lld %u:%u", &id, &parent, &lineMajor, &lineMinor) == 4 && lineMajor == major &&
            lineMinor == minor)
            found = id;
    }
    std::fclose(table);
    return found;
}

// Finder information (16 bytes) and extended Finder information (16 bytes)
// as the Mac shows them through extended attributes, in the user namespace.
const char kFinderAttribute[] = "user.com.apple.FinderInfo";

bool ReadFinderAttribute(int fd, const char* path, UInt8 (&stored)[32]) {
    const ssize_t n = fd != -1 ? fgetxattr(fd, kFinderAttribute, stored, sizeof stored)
                               : getxattr(path, kFinderAttribute, stored, sizeof stored);
    if (n == static_cast<ssize_t>(sizeof stored)) return true;
    std::memset(stored, 0, sizeof stored);
    return false;
}

int WriteFinderAttribute(int fd, const char* path, const UInt8 (&stored)[32]) {
    const int result = fd != -1 ? fsetxattr(fd, kFinderAttribute, stored, sizeof stored, 0)
                                : setxattr(path, kFinderAttribute, stored, sizeof stored, 0);
    return Status(result);
}

// A copy onto the item itself would truncate it before reading it, and a
// copy of a folder into itself would never end.
bool CopiesOntoItself(const char* from, const std::string& to) {
    struct stat source, target;
    if (stat(from, &source) != 0) return false;
    if (stat(to.c_str(), &target) == 0 && source.st_dev == target.st_dev && source.st_ino == target.st_ino)
        return true;
    if (!S_ISDIR(source.st_mode)) return false;
    // Any existing folder on the way up to the destination that is the source.
    std::string up = to;
    for (;;) {
        const size_t slash = up.find_last_of('/');
        if (slash == std::string::npos || slash == 0) return false;
        up.resize(slash);
        if (stat(up.c_str(), &target) == 0 && source.st_dev == target.st_dev && source.st_ino == target.st_ino)
            return true;
    }
}

// The path of a URL through a handle-sized buffer (as GetPOSIXPathUTF8).
std::string PathOfURL(CFURLRef url) {
    char buffer[1024];
    if (!url || !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer))
        return std::string();
    return buffer;
}

bool NameIsUsable(const CString& name) {
    if (name.IsEmpty()) return false;
    const std::string utf8 = name.GetUTF8();
    if (utf8 == "." || utf8 == "..") return false;
    return utf8.find('/') == std::string::npos && utf8.size() == std::strlen(utf8.c_str());
}

}  // namespace

// ---- construction ----

CFileHandlePosix::CFileHandlePosix(CFURLRef url, const CFileSystem* fileSystem) : CFileHandle(url, fileSystem) {}

CFileHandlePosix::CFileHandlePosix(const CFileHandlePosix& other) : CFileHandle(other) {}

CFileHandlePosix& CFileHandlePosix::operator=(const CFileHandlePosix& other) {
    if (this == &other) return *this;
    CFileHandle::operator=(other);
    mCacheMode = 0;
    mMark = 0;
    mSize = 0;
    return *this;
}

CFileHandlePosix::~CFileHandlePosix() {
    if (mFD != -1) CloseFileFork(kCFileDataFork);  // flushes first
    WaitForTransfers();
}

void CFileHandlePosix::WaitForTransfers() {
    for (int pending = mInFlight->load(std::memory_order_acquire); pending != 0;
         pending = mInFlight->load(std::memory_order_acquire))
        mInFlight->wait(pending, std::memory_order_acquire);
}

// ---- names and kinds ----

bool CFileHandlePosix::IsSpecified() const { return mFD != -1 || GetPOSIXPathUTF8()[0] != '\0'; }

const CString& CFileHandlePosix::GetFileName() const {
    std::lock_guard<std::recursive_mutex> lock(mCacheLock);
    if (mFileName.IsEmpty() && mURL) {
        if (Exists() && IsVolume()) {
            if (CFStringRef name = CFURLCopyFileSystemPath(mURL, kCFURLHFSPathStyle)) mFileName.SetCFString(name, true);
        } else {
            mFileName = CFileUtilities::CopyLastURLPathComponent(mURL);
        }
    }
    return mFileName;
}

bool CFileHandlePosix::HasFileFork(CFileForkType fork) const { return fork == kCFileDataFork && Exists(); }

bool CFileHandlePosix::Exists() const {
    if (mFD != -1) return true;
    struct stat info;
    return stat(GetPOSIXPathUTF8(), &info) == 0;
}

bool CFileHandlePosix::FileExists() const {
    struct stat info;
    return stat(GetPOSIXPathUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

bool CFileHandlePosix::DirectoryExists() const {
    struct stat info;
    return stat(GetPOSIXPathUTF8(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CFileHandlePosix::IsVolume() const {
    struct statx info;
    if (StatX(-1, GetPOSIXPathUTF8(), STATX_INO, info) != 0) return false;
    if (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // Older kernels: the root of a mount is on another device than its
    // parent, or is its own parent.
    std::string parent = GetPOSIXPathUTF8();
    parent += "/..";
    struct stat self, up;
    if (stat(GetPOSIXPathUTF8(), &self) != 0 || stat(parent.c_str(), &up) != 0) return false;
    return self.st_dev != up.st_dev || self.st_ino == up.st_ino;
}

bool CFileHandlePosix::IsLocked() const {
    if (!IsSpecified()) return false;
    FSCatalogInfo info;
    return GetFileInfo(kFSCatInfoNodeFlags, info) == 0 && (info.nodeFlags & kFSNodeLockedMask) != 0;
}

bool CFileHandlePosix::IsVisible() const {
    if (!IsSpecified()) return true;
    FSCatalogInfo info;
    if (GetFileInfo(kFSCatInfoInvisibleOnly, info) != 0) return true;
    UInt16 finderFlags = 0;  // after the type and creator of the Finder record
    std::memcpy(&finderFlags, info.finderInfo + 8, sizeof finderFlags);
    return (finderFlags & kIsInvisible) == 0;
}

bool CFileHandlePosix::IsAlias() const { return false; }

bool CFileHandlePosix::IsSymbolicLink() const {
    struct stat info;
    return lstat(GetPOSIXPathUTF8(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool CFileHandlePosix::IsApplication() const { return false; }
bool CFileHandlePosix::IsArchived() const { return false; }
bool CFileHandlePosix::IsCompressed() const { return false; }

// ---- the data fork ----

short CFileHandlePosix::OpenFileFork(CFileForkType fork, short permission, bool create) {
    if (fork != kCFileDataFork) return -1;
    if (create && !HasFileFork(kCFileDataFork) && CreateFileFork(kCFileDataFork, -1) != 0) return -1;
    if (mForkRef != -1) return -1;
    if (permission < kCFilePermRead || permission > kCFilePermSharedReadWrite) return -1;
    mCacheMode = 0;
    mMark = 0;
    mSize = 0;
    mAdvisedStart = 0;
    mAdvisedEnd = 0;
    int flags = O_RDWR;
    mode_t mode = 0666;
    if (permission == kCFilePermRead) {
        flags = O_RDONLY;
        mode = 0444;
    } else if (permission == kCFilePermWrite) {
        flags = O_WRONLY;
        mode = 0222;
    }
    mFD = open(GetPOSIXPathUTF8(), flags, mode);
    if (mFD > SHRT_MAX) {
        // The reference number is 16 bits: a higher descriptor would wrap
        // (65535 would even read as "closed").
        close(mFD);
        mFD = -1;
        errno = EMFILE;
    }
    if (mFD < 0) {
        mFD = -1;
        return -1;
    }
    mForkRef = static_cast<short>(mFD);
    struct stat info;
    if (fstat(mFD, &info) == 0) mSize = info.st_size;
    // Sequential readers: the kernel's larger read-ahead window.
    if (permission != kCFilePermWrite) posix_fadvise(mFD, 0, 0, POSIX_FADV_SEQUENTIAL);
    return mForkRef;
}

int CFileHandlePosix::FlushFileFork(CFileForkType fork) {
    if (fork != kCFileDataFork || mFD == -1) return kFileNotFoundErr;
    const int result = fsync(mFD);
    // Pipes and some special files cannot be synchronised: nothing to flush.
    if (result != 0 && errno == EINVAL) return 0;
    return Status(result);
}

int CFileHandlePosix::CloseFileFork(CFileForkType fork) {
    if (fork != kCFileDataFork || mFD == -1) return kFileNotFoundErr;
    WaitForTransfers();
    const int flushed = FlushFileFork(fork);
    const int closed = Status(close(mFD));
    mFD = -1;
    mForkRef = -1;
    return closed != 0 ? closed : flushed;
}

long long CFileHandlePosix::GetFileForkPos(CFileForkType fork) const {
    return fork == kCFileDataFork && mFD != -1 ? mMark : -1;
}

int CFileHandlePosix::SetFileForkPos(CFileForkType fork, long long offset, unsigned short mode) {
    if (fork != kCFileDataFork || mFD == -1) return kFileNotFoundErr;
    switch (mode & kCFilePosOriginMask) {
        case kCFilePosFromStart: mMark = offset; return 0;
        case kCFilePosFromLEOF: mMark = offset + GetFileForkSize(fork, true); return 0;
        case kCFilePosFromMark: mMark += offset; return 0;
        default: return kFileIOErr;
    }
}

long long CFileHandlePosix::GetFileForkSize(CFileForkType fork, bool followLinks) const {
    if (fork != kCFileDataFork) return 0;
    if (mFD != -1) return mSize;
    struct stat info;
    const int result = followLinks ? stat(GetPOSIXPathUTF8(), &info) : lstat(GetPOSIXPathUTF8(), &info);
    return result == 0 ? info.st_size : 0;
}

int CFileHandlePosix::SetFileForkSize(CFileForkType fork, long long size, unsigned short mode) {
    long long newSize = size;
    switch (mode & kCFilePosOriginMask) {
        case kCFilePosFromStart: break;
        case kCFilePosFromLEOF: newSize += GetFileForkSize(fork, true); break;
        case kCFilePosFromMark: newSize += mMark; break;
        default: return kFileParamErr;
    }
    if (mFD == -1) {
        if (fork != kCFileDataFork) return kFileNotFoundErr;
        return Status(truncate(GetPOSIXPathUTF8(), static_cast<off_t>(newSize)));
    }
    if (fork != kCFileDataFork) return kFileNotFoundErr;
    const int status = Status(ftruncate(mFD, static_cast<off_t>(newSize)));
    if (status == 0) mSize = newSize;
    return status;
}

void CFileHandlePosix::ApplyCacheHint(unsigned short mode) {
    const unsigned short hint = mode & kCFileCacheMask;
    if (hint == mCacheMode || mFD == -1) return;
    // Linux has no per-descriptor cache switch; read-ahead off (and dropping
    // what was read, see ReadFileFork) is the nearest.
    if (hint == kCFileNoCache || hint == kCFileVerify) {
        posix_fadvise(mFD, 0, 0, POSIX_FADV_RANDOM);
        mCacheMode = hint;
    } else if (hint == kCFilePleaseCache) {
        posix_fadvise(mFD, 0, 0, POSIX_FADV_SEQUENTIAL);
        mCacheMode = kCFilePleaseCache;
    }
}

int CFileHandlePosix::ReadFileFork(void* buffer, long long* count, long long offset, unsigned short mode) {
    if (!count) return kFileParamErr;
    const long long asked = *count;
    *count = 0;
    const int positioned = SetFileForkPos(kCFileDataFork, offset, mode);
    if (positioned != 0) return positioned;
    if (asked < 0 || (asked > 0 && !buffer)) return kFileParamErr;
    ApplyCacheHint(mode);
    int error = 0;
    const long long done = ReadAll(mFD, buffer, asked, mMark, error);
    *count = done;
    if (done > 0) {
        const long long start = mMark;
        mMark += done;
        if (mCacheMode == 0 || mCacheMode == kCFilePleaseCache) {
            const unsigned long long left = static_cast<unsigned long long>(mSize - mMark);
            const long long length =
                static_cast<long long>(std::min<unsigned long long>(kReadAheadLength, left));
            const long long from = mMark & ~0xFFFLL;
            // Advise again once less than half the window is left ahead of the
            // mark (or the mark left the window). Length 0 would mean "to the
            // end of the file" here.
            if (length > 0 && (mMark < mAdvisedStart || mMark + kReadAheadLength / 2 > mAdvisedEnd)) {
                posix_fadvise(mFD, from, length, POSIX_FADV_WILLNEED);
                mAdvisedStart = from;
                mAdvisedEnd = from + length;
            }
        } else {
            // Whole pages only: the kernel keeps partly read pages anyway, and
            // each call would also start write-back of the range for nothing.
            const long long first = (start + 4095) & ~4095LL;
            const long long last = (start + done) & ~4095LL;
            if (last > first) posix_fadvise(mFD, first, last - first, POSIX_FADV_DONTNEED);
        }
        return 0;
    }
    if (error != 0) return CFileServer::PosixToStatus(-1, error);
    return asked == 0 ? 0 : kFileEOFErr;
}

int CFileHandlePosix::WriteFileFork(const void* buffer, long long* count, long long offset, unsigned short mode,
                                    bool truncate) {
    if (!count) return kFileParamErr;
    const long long asked = *count;
    *count = 0;
    const int positioned = SetFileForkPos(kCFileDataFork, offset, mode);
    if (positioned != 0) return positioned;
    if (asked < 0 || (asked > 0 && !buffer)) return kFileParamErr;
    ApplyCacheHint(mode);
    int error = 0;
    const long long done = WriteAll(mFD, buffer, asked, mMark, error);
    *count = done;
    if (done > 0) {
        mMark += done;
        if (mMark > mSize) mSize = mMark;
    }
    // A short write (disk full half way) is a failure, with the count written.
    if (error != 0) return CFileServer::PosixToStatus(-1, error);
    if (truncate) {
        const int status = Status(ftruncate(mFD, static_cast<off_t>(mMark)));
        if (status == 0) mSize = mMark;
        return status;
    }
    return 0;
}

int CFileHandlePosix::AppendFileFork(const void* buffer, long long* count) {
    if (!count) return kFileParamErr;
    const int positioned = SetFileForkPos(kCFileDataFork, 0, kCFilePosFromLEOF);
    if (positioned != 0) {
        *count = 0;
        return positioned;
    }
    return WriteFileFork(buffer, count, 0, kCFilePosFromMark, false);
}

long long CFileHandlePosix::AsyncStart(long long offset, unsigned short mode) const {
    switch (mode & kCFilePosOriginMask) {
        case kCFilePosFromStart: return offset;
        case kCFilePosFromLEOF: return offset + GetFileForkSize(kCFileDataFork, true);
        case kCFilePosFromMark: return offset + mMark;
        default: return 0;
    }
}

void CFileSystemPosix::CFileAsyncIOPosix::dispatch_function_aio(void* record) {
    auto* io = static_cast<CFileAsyncIOPosix*>(record);
    int error = 0;
    const long long done = io->kind == 0 ? ReadAll(io->fd, io->buffer, io->count, io->offset, error)
                                         : WriteAll(io->fd, io->buffer, io->count, io->offset, error);
    const short status = static_cast<short>(CFileServer::PosixToStatus(error ? -1 : 0, error));
    // The descriptor is free before the completion runs: it may close the file.
    if (io->inFlight->fetch_sub(1, std::memory_order_acq_rel) == 1) io->inFlight->notify_all();
    if (io->completion) io->completion(status, done, io->context);
    delete io;
}

int CFileHandlePosix::ReadFileForkAsync(void* context, CFileAsyncCompletion completion, void* buffer,
                                        long long count, long long offset, unsigned short mode) {
    if (mFD == -1) return kFileNotFoundErr;
    if (count < 0 || (count > 0 && !buffer)) return kFileParamErr;
    const long long start = AsyncStart(offset, mode);
    if (start < 0) return kFileParamErr;
    auto* io = new CFileSystemPosix::CFileAsyncIOPosix{completion, context, mFD, start, buffer, count, 0, mInFlight};
    mInFlight->fetch_add(1, std::memory_order_acq_rel);
    ApplyCacheHint(mode);
    mMark = start + std::min(count, GetFileForkSize(kCFileDataFork, true) - start);
    dispatch_async_f(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), io,
                     CFileSystemPosix::CFileAsyncIOPosix::dispatch_function_aio);
    return 0;
}

int CFileHandlePosix::WriteFileForkAsync(void* context, CFileAsyncCompletion completion, const void* buffer,
                                         long long count, long long offset, unsigned short mode, bool truncate) {
    (void)truncate;
    if (mFD == -1) return kFileNotFoundErr;
    if (count < 0 || (count > 0 && !buffer)) return kFileParamErr;
    const long long start = AsyncStart(offset, mode);
    if (start < 0) return kFileParamErr;
    auto* io = new CFileSystemPosix::CFileAsyncIOPosix{completion, context, mFD, start, const_cast<void*>(buffer),
                                                       count, 1, mInFlight};
    mInFlight->fetch_add(1, std::memory_order_acq_rel);
    ApplyCacheHint(mode);
    mMark = start + count;
    if (mMark > mSize) mSize = mMark;
    dispatch_async_f(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), io,
                     CFileSystemPosix::CFileAsyncIOPosix::dispatch_function_aio);
    return 0;
}

// ---- memory maps ----

int CFileHandlePosix::OpenFileMap(short kind) {
    const char* path = GetPOSIXPathUTF8();
    if (path[0] == '\0') return -1;
    const int fd = open(path, kind == kCFileMapReadWriteShared ? O_RDWR : O_RDONLY);
    return fd < 0 ? -1 : fd;
}

unsigned char* CFileHandlePosix::MapFilePage(int map, long long offset, long long length, short kind) {
    if (map == -1 || length <= 0 || offset < 0) return nullptr;
    int protection = PROT_READ;
    int flags = MAP_PRIVATE;
    if (kind == kCFileMapReadWriteShared) {
        protection = PROT_READ | PROT_WRITE;
        flags = MAP_SHARED;
    } else if (kind == kCFileMapReadWritePrivate) {
        protection = PROT_READ | PROT_WRITE;
    }
    void* page = mmap(nullptr, static_cast<size_t>(length), protection, flags, map, static_cast<off_t>(offset));
    return page == MAP_FAILED ? nullptr : static_cast<unsigned char*>(page);
}

int CFileHandlePosix::UnmapFilePage(int map, unsigned char* page, long long length, short kind) {
    (void)map;
    if (!page || length <= 0) return kFileParamErr;
    if (kind == kCFileMapFlush) msync(page, static_cast<size_t>(length), MS_SYNC);
    return munmap(page, static_cast<size_t>(length)) == 0 ? 0 : kFileIOErr;
}

int CFileHandlePosix::CloseFileMap(int map) {
    if (map == -1) return kFileNotFoundErr;
    return Status(close(map));
}

// ---- catalog information ----

int CFileHandlePosix::GetFileInfo(unsigned int which, FSCatalogInfo& info) const {
    std::memset(&info, 0, sizeof info);
    struct statx status;
    const unsigned int mask = STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID;
    if (StatX(mFD, GetPOSIXPathUTF8(), mask, status) != 0) return Status(-1);
    const uid_t user = geteuid();
    const gid_t group = getegid();
    const bool owner = status.stx_uid == user;
    const bool inGroup = !owner && status.stx_gid == group;
    auto allowed = [&](unsigned ownerBit, unsigned groupBit, unsigned otherBit) {
        if (owner) return (status.stx_mode & ownerBit) != 0;
        if (inGroup) return (status.stx_mode & groupBit) != 0;
        return (status.stx_mode & otherBit) != 0;
    };
    if (which & kFSCatInfoNodeFlags) {
        if (S_ISDIR(status.stx_mode)) info.nodeFlags |= kFSNodeIsDirectoryMask;
        const bool immutable = (status.stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
                               (status.stx_attributes & STATX_ATTR_IMMUTABLE);
        if (!allowed(S_IWUSR, S_IWGRP, S_IWOTH) || immutable) info.nodeFlags |= kFSNodeLockedMask;
    }
    // Birth time only where the file system records it; otherwise unset.
    if ((which & kFSCatInfoCreateDate) && (status.stx_mask & STATX_BTIME))
        info.createDate = UnixToUTC(status.stx_btime.tv_sec);
    if (which & kFSCatInfoContentMod) info.contentModDate = UnixToUTC(status.stx_mtime.tv_sec);
    if (which & kFSCatInfoAttrMod) info.attributeModDate = UnixToUTC(status.stx_ctime.tv_sec);
    if (which & kFSCatInfoAccessDate) info.accessDate = UnixToUTC(status.stx_atime.tv_sec);
    if (which & (kFSCatInfoPermissions | kFSCatInfoUserAccess)) {
        info.permissions.userID = status.stx_uid;
        info.permissions.groupID = status.stx_gid;
        info.permissions.mode = status.stx_mode;
        info.permissions.fileSec = nullptr;
        UInt8 access = 0;
        if (allowed(S_IXUSR, S_IXGRP, S_IXOTH)) access |= 0x01;
        if (allowed(S_IWUSR, S_IWGRP, S_IWOTH)) access |= 0x02;
        if (allowed(S_IRUSR, S_IRGRP, S_IROTH)) access |= 0x04;
        info.permissions.userAccess = access;
    }
    // Linux has no Finder information or hidden flag of its own: what
    // SetFileInfo stored is kept in an extended attribute.
    if (which & (kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo | kFSCatInfoInvisibleOnly)) {
        UInt8 stored[32] = {};
        if (ReadFinderAttribute(mFD, GetPOSIXPathUTF8(), stored)) {
            if (which & (kFSCatInfoFinderInfo | kFSCatInfoInvisibleOnly)) std::memcpy(info.finderInfo, stored, 16);
            if (which & kFSCatInfoFinderXInfo) std::memcpy(info.extFinderInfo, stored + 16, 16);
        }
    }
    if (which & kFSCatInfoDataSizes) {
        info.dataLogicalSize = status.stx_size;
        info.dataPhysicalSize = status.stx_blocks * 512ULL;
    }
    if (which & kFSCatInfoVolume) {
        const long long mount = (status.stx_mask & STATX_MNT_ID)
                                    ? static_cast<long long>(status.stx_mnt_id)
                                    : MountIDOfDevice(status.stx_dev_major, status.stx_dev_minor);
        if (mount > 0 && mount < 0x7FFF) info.volume = static_cast<FSVolumeRefNum>(-mount);
    }
    return 0;
}

int CFileHandlePosix::SetFileInfo(unsigned int which, const FSCatalogInfo& info) {
    const char* path = GetPOSIXPathUTF8();
    struct stat status;
    if ((mFD != -1 ? fstat(mFD, &status) : stat(path, &status)) != 0) return Status(-1);
    int result = 0;
    if (which & (kFSCatInfoPermissions | kFSCatInfoUserAccess)) {
        mode_t mode = status.st_mode & 07777;
        if (which & kFSCatInfoPermissions) {
            result = Status(mFD != -1 ? fchown(mFD, info.permissions.userID, info.permissions.groupID)
                                      : chown(path, info.permissions.userID, info.permissions.groupID));
            if (result != 0) return result;
            mode = info.permissions.mode & 07777;
        }
        // The access byte (execute 1, write 2, read 4) becomes the owner's bits.
        if (which & kFSCatInfoUserAccess) mode = (mode & ~0700u) | ((info.permissions.userAccess & 07u) << 6);
        result = Status(mFD != -1 ? fchmod(mFD, mode) : chmod(path, mode));
        if (result != 0) return result;
    }
    if (which & (kFSCatInfoAccessDate | kFSCatInfoContentMod)) {
        struct timespec times[2] = {status.st_atim, status.st_mtim};
        if (which & kFSCatInfoAccessDate) times[0] = UTCToUnix(info.accessDate);
        if (which & kFSCatInfoContentMod) times[1] = UTCToUnix(info.contentModDate);
        result = Status(mFD != -1 ? futimens(mFD, times) : utimensat(AT_FDCWD, path, times, 0));
        if (result != 0) return result;
    }
    if (which & kFSCatInfoNodeFlags) {
        // Locked means "may not be written" (as GetFileInfo judges it): the
        // write bits are the lock.
        const bool locked = (info.nodeFlags & kFSNodeLockedMask) != 0;
        mode_t mode = status.st_mode & 07777;
        if (locked) {
            mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
        } else if (status.st_uid == geteuid()) {
            mode |= S_IWUSR;
        } else if (status.st_gid == getegid()) {
            mode |= S_IWGRP;
        } else {
            mode |= S_IWOTH;
        }
        if (mode != (status.st_mode & 07777)) {
            result = Status(mFD != -1 ? fchmod(mFD, mode) : chmod(path, mode));
            if (result != 0) return result;
        }
    }
    if (which & kFSCatInfoFinderInfo) {
        UInt8 stored[32] = {};
        ReadFinderAttribute(mFD, path, stored);
        // Unchanged information (all zero when never stored) needs no attribute.
        if (std::memcmp(stored, info.finderInfo, 16) != 0) {
            std::memcpy(stored, info.finderInfo, 16);
            result = WriteFinderAttribute(mFD, path, stored);
            if (result != 0) return result;
        }
    }
    // Creation, attribute-change and backup dates and the text encoding have
    // no settable place on Linux file systems.
    const unsigned int unsupported =
        kFSCatInfoTextEncoding | kFSCatInfoCreateDate | kFSCatInfoAttrMod | kFSCatInfoBackupDate;
    if ((which & unsupported) && IsSpecified()) return kFilePermErr;
    return result;
}

short CFileHandlePosix::GetFileVolumeRefNum() const {
    if (!IsSpecified()) return -1;
    FSCatalogInfo info;
    if (GetFileInfo(kFSCatInfoVolume, info) != 0 || info.volume == 0) return -1;
    return info.volume;
}

CDateTime CFileHandlePosix::GetCreationDate() const {
    FSCatalogInfo info;
    return GetFileInfo(kFSCatInfoCreateDate, info) == 0 ? CDateTime(info.createDate) : CDateTime();
}

int CFileHandlePosix::SetCreationDate(const CDateTime& date) {
    FSCatalogInfo info;
    std::memset(&info, 0, sizeof info);
    info.createDate = date.GetTimeAsUTC();
    return SetFileInfo(kFSCatInfoCreateDate, info);
}

CDateTime CFileHandlePosix::GetModificationDate() const {
    FSCatalogInfo info;
    return GetFileInfo(kFSCatInfoContentMod, info) == 0 ? CDateTime(info.contentModDate) : CDateTime();
}

int CFileHandlePosix::SetModificationDate(const CDateTime& date) {
    FSCatalogInfo info;
    std::memset(&info, 0, sizeof info);
    info.contentModDate = date.GetTimeAsUTC();
    return SetFileInfo(kFSCatInfoContentMod, info);
}

// ---- changing the file system ----

int CFileHandlePosix::CreateFileFork(CFileForkType fork, CFileSystemScript script) {
    (void)script;
    int status = 0;
    const char* path = GetPOSIXPathUTF8();
    if (fork != kCFileDataFork) {
        status = kFileParamErr;
    } else if (access(path, F_OK) == 0) {
        status = kFileDupErr;
    } else {
        const int fd = open(path, O_CREAT | O_EXCL | O_WRONLY, 0777);
        status = Status(fd < 0 ? -1 : 0);
        if (fd >= 0) close(fd);
    }
    Touched();
    return status;
}

int CFileHandlePosix::DeleteFile() {
    const int status = Status(remove(GetPOSIXPathUTF8()));
    Touched();
    return status;
}

int CFileHandlePosix::CopyFile(CFileHandle* destination) {
    if (!destination) return kFileParamErr;
    const std::string to = destination->GetPOSIXPathUTF8();
    const char* from = GetPOSIXPathUTF8();
    int status = 0;
    if (from[0] == '\0' || to.empty())
        status = kFileNotFoundErr;
    else if (CopiesOntoItself(from, to))
        status = kFileParamErr;
    else
        status = CopyItem(from, to, true);
    destination->Touched();
    return status;
}

int CFileHandlePosix::MoveFileTo(CFileHandle* destination) {
    if (!destination) return kFileParamErr;
    const char* to = destination->GetPOSIXPathUTF8();
    int status = 0;
    struct stat info;
    if (to[0] == '\0') {
        status = kFileNotFoundErr;
    } else if (lstat(to, &info) == 0) {
        status = kFileDupErr;
    } else {
        // No-replace makes the check and the move one step where supported.
        int result = renameat2(AT_FDCWD, GetPOSIXPathUTF8(), AT_FDCWD, to, RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) result = rename(GetPOSIXPathUTF8(), to);
        status = Status(result);
        if (status == 0) SetCFURL(destination->GetCFURL());
    }
    Touched();
    destination->Touched();
    return status;
}

int CFileHandlePosix::RenameFile(const CString& newName, bool replace) {
    if (!mURL) return kFileNotFoundErr;
    // A name with '/' would move the item elsewhere: refused as a bad name.
    if (!NameIsUsable(newName)) {
        Touched();
        return -37;
    }
    CFAllocatorRef allocator = mFileSystem ? mFileSystem->GetCFAllocatorRef() : nullptr;
    CFURLRef parent = CFURLCreateCopyDeletingLastPathComponent(allocator, mURL);
    CFURLRef renamed =
        parent ? CFURLCreateCopyAppendingPathComponent(allocator, parent, newName.GetCFString(), DirectoryExists())
               : nullptr;
    if (parent) CFRelease(parent);
    if (!renamed) {
        Touched();
        return kFileParamErr;
    }
    const std::string to = PathOfURL(renamed);
    int status = 0;
    struct stat info;
    const bool targetExists = lstat(to.c_str(), &info) == 0;
    if (to.empty()) {
        status = -37;
    } else if (targetExists && !replace) {
        status = kFileDupErr;
    } else if (lstat(GetPOSIXPathUTF8(), &info) == 0) {
        int result = -1;
        if (!replace) {
            result = renameat2(AT_FDCWD, GetPOSIXPathUTF8(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
            if (result != 0 && (errno == EINVAL || errno == ENOSYS)) result = rename(GetPOSIXPathUTF8(), to.c_str());
        } else {
            result = rename(GetPOSIXPathUTF8(), to.c_str());
        }
        status = Status(result);
        if (status == 0) SetCFURL(renamed);
    } else {
        SetCFURL(renamed);
    }
    CFRelease(renamed);
    Touched();
    return status;
}

int CFileHandlePosix::CreateDirectory() {
    const int status = Status(mkdir(GetPOSIXPathUTF8(), 0777));
    Touched();
    return status;
}

AliasHandle CFileHandlePosix::CreateAlias(CFileHandle* base) const {
    (void)base;
    return nullptr;
}

CFileSystemIterator* CFileHandlePosix::CreateFileIterator() const {
    if (!mFileSystem) return nullptr;
    auto* iterator = new CFileSystemPosix::CFileSystemIteratorPosix(mFileSystem, const_cast<CFileHandlePosix*>(this));
    if (!iterator->IsOpen()) {
        delete iterator;
        return nullptr;
    }
    return iterator;
}

CFileHandle* CFileHandlePosix::GetFileParent() const {
    if (!mFileSystem || !mURL) return nullptr;
    CFURLRef parent = CFURLCreateCopyDeletingLastPathComponent(mFileSystem->GetCFAllocatorRef(), mURL);
    if (!parent) return nullptr;
    CFileHandle* handle = mFileSystem->CreateFileHandle(parent);
    CFRelease(parent);
    return handle;
}

CFileHandle* CFileHandlePosix::GetDirectoryChild(const CString& name) const {
    if (!mFileSystem || !mURL) return nullptr;
    CFURLRef child =
        CFURLCreateCopyAppendingPathComponent(mFileSystem->GetCFAllocatorRef(), mURL, name.GetCFString(), false);
    if (!child) return nullptr;
    CFileHandle* handle = mFileSystem->CreateFileHandle(child);
    CFRelease(child);
    return handle;
}

long long CFileHandlePosix::GetFileSize() const {
    struct stat info;
    const int result = mFD != -1 ? fstat(mFD, &info) : stat(GetPOSIXPathUTF8(), &info);
    return result == 0 ? info.st_size : -1;
}

CFileHandle* CFileHandlePosix::Duplicate() const { return new CFileHandlePosix(*this); }

void CFileHandlePosix::Touched() {}
