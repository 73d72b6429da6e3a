#include "Carbon/Files/CFileAsyncCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Files/CFileSystem.h"
#include "Dispatch/Dispatch.h"
#include "System/FolderEntries.h"
#include "Targets/Mac/Files/CFileSystemPosix.h"

namespace {

// Pieces between two looks at the cancel flag.
constexpr size_t kPiece = 4 << 20;

int Status(int error) { return CFileServer::PosixToStatus(-1, error); }

// Whether the reference names an item of the POSIX file system (not a
// member of a mounted archive).
bool IsOnPosixFileSystem(const CFile& file) {
    CFURLRef url = file.CopyCFURL();
    if (!url) return false;
    CFileServer* server = CFileServer::GetFileServer();
    CFileHandle* handle = server->ResolveFileReference(url, nullptr);
    CFRelease(url);
    const bool posix = handle && handle->GetFileSystem() == static_cast<const CFileSystem*>(server->GetPosixFileSystem());
    if (handle) handle->Release();
    return posix;
}

std::vector<CFile> FolderEntries(const CFile& folder) {
    std::vector<CFile> entries;
    if (CFileSystemIterator* iterator = folder.GetFileIterator()) {
        CFileHandle* handle = nullptr;
        bool isFolder = false;
        while (iterator->Next(handle, isFolder)) entries.emplace_back(handle);
        delete iterator;
    }
    return entries;
}

void RemoveTree(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        for (const std::string& name : platform::system::FolderEntries(path)) RemoveTree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

}  // namespace

struct CFileAsyncCopy::Job {
    CFileAsyncCopy* copy;
    CFile source;
    std::string sourcePath;
    std::string destinationPath;
    bool posixSource;
    CFileAsyncCopyCallback callback;
    void* info;
    std::chrono::steady_clock::duration interval;
    std::chrono::steady_clock::time_point lastReport;

    void Report(int stage) {
        CFileCopyProgress progress;
        {
            std::lock_guard<std::mutex> lock(copy->mLock);
            copy->mProgress.stage = stage;
            progress = copy->mProgress;
        }
        lastReport = std::chrono::steady_clock::now();
        if (callback) callback(copy, progress, info);
    }
    void Advance(long long bytes, long long objects) {
        {
            std::lock_guard<std::mutex> lock(copy->mLock);
            copy->mProgress.bytesCompleted += bytes;
            copy->mProgress.objectsCompleted += objects;
        }
        if (std::chrono::steady_clock::now() - lastReport >= interval) Report(kFileCopyStageRunning);
    }
    bool Cancelled() const { return copy->mCancelled.load(std::memory_order_acquire); }

    // ---- measuring ----
    void Measure(const std::string& path, long long& bytes, long long& objects) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) return;
        ++objects;
        if (S_ISREG(info.st_mode)) bytes += info.st_size;
        if (S_ISDIR(info.st_mode))
            for (const std::string& name : platform::system::FolderEntries(path)) Measure(path + "/" + name, bytes, objects);
    }
    void Measure(const CFile& item, long long& bytes, long long& objects) {
        ++objects;
        if (item.FileExists()) bytes += item.GetSize();
        if (item.DirectoryExists())
            for (const CFile& entry : FolderEntries(item)) Measure(entry, bytes, objects);
    }

    // ---- copying from the POSIX file system ----
    int CopyFileData(int in, int out) {
        bool useRange = true;
        std::vector<char> buffer;
        for (;;) {
            if (Cancelled()) return kFileUserCanceled;
            ssize_t n;
            if (useRange) {
                n = copy_file_range(in, nullptr, out, nullptr, kPiece, 0);
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                    useRange = false;  // not between these file systems: by hand
                    buffer.resize(1 << 20);
                    continue;
                }
            } else {
                n = read(in, buffer.data(), buffer.size());
                for (ssize_t done = 0; n > 0 && done < n;) {
                    const ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) return Status(w < 0 ? errno : ENOSPC);
                    done += w;
                }
            }
            if (n == 0) return 0;
            if (n < 0) {
                if (errno == EINTR) continue;
                return Status(errno);
            }
            Advance(n, 0);
        }
    }

    int CopyPosix(const std::string& from, const std::string& to) {
        if (Cancelled()) return kFileUserCanceled;
        struct stat info;
        if (lstat(from.c_str(), &info) != 0) return Status(errno);
        int status = 0;
        if (S_ISDIR(info.st_mode)) {
            if (mkdir(to.c_str(), 0700) != 0) return Status(errno);
            Advance(0, 1);
            for (const std::string& name : platform::system::FolderEntries(from)) {
                status = CopyPosix(from + "/" + name, to + "/" + name);
                if (status != 0) return status;
            }
            chmod(to.c_str(), info.st_mode & 07777);
            const struct timespec times[2] = {info.st_atim, info.st_mtim};
            utimensat(AT_FDCWD, to.c_str(), times, 0);
            return 0;
        }
        if (S_ISLNK(info.st_mode)) {
            std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
            const ssize_t length = readlink(from.c_str(), target.data(), target.size());
            if (length < 0) return Status(errno);
            target.resize(static_cast<size_t>(length));
            if (symlink(target.c_str(), to.c_str()) != 0) return Status(errno);
            Advance(0, 1);
            return 0;
        }
        if (!S_ISREG(info.st_mode)) return kFileParamErr;  // devices, pipes and sockets are not copied
        const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return Status(errno);
        const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) {
            status = Status(errno);
            close(in);
            return status;
        }
        status = CopyFileData(in, out);
        if (status == 0) {
            fchmod(out, info.st_mode & 07777);
            const struct timespec times[2] = {info.st_atim, info.st_mtim};
            futimens(out, times);
        }
        close(in);
        if (close(out) != 0 && status == 0) status = Status(errno);
        if (status == 0) Advance(0, 1);
        return status;
    }

    // ---- copying from another file system (members of mounted archives) ----
    int CopyHandle(const CFile& from, const std::string& to) {
        if (Cancelled()) return kFileUserCanceled;
        if (from.DirectoryExists()) {
            if (mkdir(to.c_str(), 0755) != 0) return Status(errno);
            Advance(0, 1);
            for (const CFile& entry : FolderEntries(from)) {
                const char* name = entry.GetFileName().GetUTF8();
                const int status = CopyHandle(entry, to + "/" + (name ? name : ""));
                if (status != 0) return status;
            }
            return 0;
        }
        if (!from.FileExists()) return kFileNotFoundErr;
        CFile reader(from);
        if (reader.Open(kCFilePermRead, false) == -1) return kFileIOErr;
        const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (out < 0) {
            reader.Close();
            return Status(errno);
        }
        std::vector<char> buffer(1 << 20);
        int status = 0;
        const long long size = reader.GetSize();
        for (long long done = 0; status == 0 && done < size;) {
            if (Cancelled()) {
                status = kFileUserCanceled;
                break;
            }
            long long count = std::min<long long>(static_cast<long long>(buffer.size()), size - done);
            const long long asked = count;
            status = reader.ReadData(buffer.data(), &count, 0, kCFilePosFromMark);
            if (status == 0 && count != asked) status = kFileEOFErr;
            for (long long written = 0; status == 0 && written < count;) {
                const ssize_t w = write(out, buffer.data() + written, static_cast<size_t>(count - written));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) status = Status(w < 0 ? errno : ENOSPC);
                else written += w;
            }
            if (status == 0) {
                done += count;
                Advance(count, 0);
            }
        }
        reader.Close();
        if (close(out) != 0 && status == 0) status = Status(errno);
        if (status == 0) Advance(0, 1);
        return status;
    }
};

int CFileAsyncCopy::Start(const CFile& source, const CFile& destination, CFileAsyncCopyCallback callback, void* info,
                          double interval, CFileAsyncCopy** copy) {
    if (copy) *copy = nullptr;
    if (!source.IsSpecified() || !source.Exists()) return kFileNotFoundErr;
    if (!destination.IsSpecified()) return kFileParamErr;
    const CFile parent = destination.GetParent();
    if (!parent.DirectoryExists()) return kFileDirNotFoundErr;
    if (!IsOnPosixFileSystem(parent)) return kFilePermErr;  // archives are read-only
    const std::string destinationPath = CFileUtilities::PosixPathOf(destination);
    struct stat existing;
    if (lstat(destinationPath.c_str(), &existing) == 0) return kFileDupErr;

    auto* job = new Job;
    job->copy = new CFileAsyncCopy;
    job->source = source;
    job->posixSource = IsOnPosixFileSystem(source);
    job->sourcePath = CFileUtilities::PosixPathOf(source);
    job->destinationPath = destinationPath;
    job->callback = callback;
    job->info = info;
    job->interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(interval > 0 ? interval : 0));
    if (copy) {
        job->copy->Retain();
        *copy = job->copy;
    }
    dispatch_async_f(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), job, &CFileAsyncCopy::RunJob);
    return 0;
}

void CFileAsyncCopy::RunJob(void* context) {
    Job* job = static_cast<Job*>(context);
    CFileAsyncCopy* copy = job->copy;
    long long bytes = 0, objects = 0;
    if (job->posixSource)
        job->Measure(job->sourcePath, bytes, objects);
    else
        job->Measure(job->source, bytes, objects);
    {
        std::lock_guard<std::mutex> lock(copy->mLock);
        copy->mProgress.totalBytes = bytes;
        copy->mProgress.totalObjects = objects;
    }
    job->Report(kFileCopyStagePreflighting);

    int status = job->posixSource ? job->CopyPosix(job->sourcePath, job->destinationPath)
                                  : job->CopyHandle(job->source, job->destinationPath);
    // Nothing half made stays behind; the destination did not exist before.
    if (status != 0) RemoveTree(job->destinationPath);
    {
        std::lock_guard<std::mutex> lock(copy->mLock);
        copy->mProgress.status = status;
    }
    job->Report(kFileCopyStageComplete);
    {
        std::lock_guard<std::mutex> lock(copy->mLock);
        copy->mDone = true;
    }
    copy->mDoneCondition.notify_all();
    delete job;
    copy->Release();
}

void CFileAsyncCopy::Cancel() { mCancelled.store(true, std::memory_order_release); }

CFileCopyProgress CFileAsyncCopy::GetProgress() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mProgress;
}

int CFileAsyncCopy::WaitUntilComplete() {
    std::unique_lock<std::mutex> lock(mLock);
    mDoneCondition.wait(lock, [this] { return mDone; });
    return mProgress.status;
}

void CFileAsyncCopy::Retain() { mRefCount.fetch_add(1, std::memory_order_relaxed); }

void CFileAsyncCopy::Release() {
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}
