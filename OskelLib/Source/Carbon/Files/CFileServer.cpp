#include "Carbon/Files/CFileServer.h"

#include <cerrno>
#include <thread>
#include <vector>

#include "System/CSystemUtilities.h"
#include "Targets/Mac/Files/CFileSystemPosix.h"

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileSystemArchiveZip.h"

namespace {

constexpr long long kCopyChunk = 32768;

// Counts a caller in the server's readers for a scope.
class StReader {
public:
    explicit StReader(std::atomic<int>& readers) : mReaders(readers) { mReaders.fetch_add(1, std::memory_order_acq_rel); }
    ~StReader() { mReaders.fetch_sub(1, std::memory_order_acq_rel); }
    StReader(const StReader&) = delete;
    StReader& operator=(const StReader&) = delete;

private:
    std::atomic<int>& mReaders;
};

// The URL's absolute POSIX path as UTF-16 units.
bool CopyPOSIXPath(CFURLRef url, CString& path) {
    CFURLRef absolute = CFURLCopyAbsoluteURL(url);
    if (!absolute) return false;
    CFStringRef text = CFURLCopyFileSystemPath(absolute, kCFURLPOSIXPathStyle);
    CFRelease(absolute);
    if (!text) return false;
    path.SetCFString(text, true);
    return true;
}

}  // namespace

CFileServer* CFileServer::GetFileServer() {
    static CFileServer* const server = new CFileServer();
    return server;
}

CFileServer::CFileServer() {
    CFAllocatorRef allocator = CSystemUtilities::GetCFAllocator();
    CFURLRef rootURL = CFURLCreateWithFileSystemPath(allocator, CFSTR("/"), kCFURLPOSIXPathStyle, true);
    mRoot = new CFileSystemPosix(rootURL, allocator);
    mRoot->Mount();
    if (rootURL) CFRelease(rootURL);
}

CFileHandle* CFileServer::ResolveFileReference(CFURLRef url, CFStringRef path) {
    if (!url) return nullptr;
    StReader reader(mReaders);
    CFileSystem* chosen = nullptr;
    CFileSystem* mount = mMounts.load(std::memory_order_acquire);
    if (mount) {
        CString posixPath;
        if (path)
            posixPath = CString(path);
        else
            CopyPOSIXPath(url, posixPath);
        const char16_t* units = posixPath.GetUTF16();
        const long length = posixPath.GetUTF16CodeUnitCount();
        long best = -1;
        for (; mount; mount = mount->mNext.load(std::memory_order_acquire)) {
            const long mountLength = static_cast<long>(mount->mPathUnits.size());
            if (mountLength > length || mountLength <= best) continue;
            const char16_t* mountUnits = mount->mPathUnits.data();
            if (std::char_traits<char16_t>::compare(units, mountUnits, static_cast<size_t>(mountLength)) != 0)
                continue;
            if (mountLength != length && units[mountLength] != u'/') continue;
            best = mountLength;
            chosen = mount;
        }
    }
    if (!chosen) chosen = mRoot;
    return chosen->CreateFileHandle(url);
}

CFURLRef CFileServer::MountFileSystem(CFileSystem* fileSystem) {
    if (!fileSystem) return nullptr;
    if (!fileSystem->Mount()) {
        fileSystem->Unmount();
        delete fileSystem;
        return nullptr;
    }
    NMutexLock lock(mMountLock);
    StReader reader(mReaders);
    CFileSystem* head = mMounts.load(std::memory_order_acquire);
    do {
        fileSystem->mNext.store(head, std::memory_order_release);
    } while (!mMounts.compare_exchange_weak(head, fileSystem, std::memory_order_acq_rel));
    return fileSystem->mURL;
}

CFURLRef CFileServer::CreateAndMountArchive(const CFile& archive, CFURLRef mountURL) {
    CFAllocatorRef allocator = CSystemUtilities::GetCFAllocator();
    const CString& archivePath = archive.GetFullPath(kCFURLPOSIXPathStyle);
    if (archivePath.IsEmpty()) return nullptr;
    CFURLRef archiveURL =
        CFURLCreateWithFileSystemPath(allocator, archivePath.GetCFString(), kCFURLPOSIXPathStyle, false);
    if (!archiveURL) return nullptr;
    CFURLRef mount = mountURL ? static_cast<CFURLRef>(CFRetain(mountURL))
                              : CFURLCreateCopyDeletingPathExtension(allocator, archiveURL);
    CFURLRef result = nullptr;
    if (mount) result = MountFileSystem(new CFileSystemArchiveZip(archiveURL, mount, allocator));
    if (mount) CFRelease(mount);
    CFRelease(archiveURL);
    return result;
}

void CFileServer::Unmount(CFURLRef mountURL) {
    if (!mountURL) return;
    NMutexLock lock(mMountLock);
    mReaders.fetch_add(1, std::memory_order_acq_rel);
    CFileSystem* previous = nullptr;
    CFileSystem* found = mMounts.load(std::memory_order_acquire);
    while (found && !CFEqual(found->mURL, mountURL)) {
        previous = found;
        found = found->mNext.load(std::memory_order_acquire);
    }
    if (!found) {
        mReaders.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    CFileSystem* next = found->mNext.load(std::memory_order_acquire);
    std::atomic<CFileSystem*>& link = previous ? previous->mNext : mMounts;
    CFileSystem* expected = found;
    while (!link.compare_exchange_weak(expected, next, std::memory_order_acq_rel)) expected = found;
    // Wait until no resolution that may have seen the file system is left.
    int alone = 1;
    while (!mReaders.compare_exchange_weak(alone, 2, std::memory_order_acq_rel)) {
        alone = 1;
        std::this_thread::yield();
    }
    found->Unmount();
    delete found;
    mReaders.fetch_sub(2, std::memory_order_acq_rel);
}

int CFileServer::CopyFile(CFileHandle* from, CFileHandle* to) {
    if (!from || !to || !from->GetFileSystem() || !to->GetFileSystem()) return kFileIOErr;
    if (from->GetFileSystem() == to->GetFileSystem()) return from->CopyFile(to);
    if (!from->FileExists()) return kFileIOErr;
    if (!from->HasFileFork(kCFileDataFork)) return 0;

    const bool fromOpened = from->OpenFileFork(kCFileDataFork, kCFilePermRead, false) != -1;
    const bool toOpened = fromOpened && to->OpenFileFork(kCFileDataFork, kCFilePermWrite, true) != -1;
    int status = kFileIOErr;
    if (fromOpened && toOpened) {
        status = 0;
        std::vector<unsigned char> buffer(kCopyChunk);
        const long long size = from->GetFileForkSize(kCFileDataFork, true);
        long long offset = 0;
        while (offset < size && status == 0) {
            const long long chunk = std::min(kCopyChunk, size - offset);
            long long count = chunk;
            status = from->ReadFileFork(buffer.data(), &count, 0, kCFilePosFromMark);
            if (status == 0 && count == chunk) {
                status = to->WriteFileFork(buffer.data(), &count, offset, kCFilePosFromStart, true);
                if (status == 0 && count != chunk) status = kFileEOFErr;
            } else if (status == 0) {
                status = kFileEOFErr;
            }
            offset += chunk;
        }
        // An empty source writes nothing: cut what an older file left there.
        if (status == 0) status = to->SetFileForkSize(kCFileDataFork, size, kCFilePosFromStart);
    }
    if (fromOpened) from->CloseFileFork(kCFileDataFork);
    if (toOpened) to->CloseFileFork(kCFileDataFork);
    if (status != 0 && toOpened) to->DeleteFile();
    return status;
}

int CFileServer::CopyTo(CFileHandle* from, CFileHandle* to) {
    if (!from || !to || !from->GetFileSystem() || !to->GetFileSystem()) return kFileIOErr;
    const bool sameFileSystem = from->GetFileSystem() == to->GetFileSystem();
    const bool isFolder = from->DirectoryExists();
    if (from->FileExists() || (sameFileSystem && to->GetFileSystem()->CopiesFolders() && isFolder))
        return CopyFile(from, to);
    if (!isFolder) return kFileIOErr;

    int status = to->CreateDirectory();
    if (status != 0) return status;
    CFileSystemIterator* iterator = from->CreateFileIterator();
    if (!iterator) {
        status = kFileIOErr;
    } else {
        const CFileSystem* toSystem = to->GetFileSystem();
        CFileHandle* entry = nullptr;
        bool entryIsFolder = false;
        while (status == 0 && iterator->Next(entry, entryIsFolder)) {
            CFileHandle* child = nullptr;
            CFStringRef name = CFURLCopyLastPathComponent(entry->GetCFURL());
            CFURLRef childURL = name ? CFURLCreateCopyAppendingPathComponent(toSystem->GetCFAllocatorRef(),
                                                                             to->GetCFURL(), name, entryIsFolder)
                                     : nullptr;
            if (name) CFRelease(name);
            if (childURL) {
                child = toSystem->CreateFileHandle(childURL);
                CFRelease(childURL);
            }
            if (child && child->GetFileSystem() == toSystem)
                status = CopyTo(entry, child);
            else
                status = kFileIOErr;
            if (child) child->Release();
            entry->Release();
        }
        delete iterator;
    }
    if (status != 0) to->GetFileSystem()->Delete(to, true);
    return status;
}

int CFileServer::MoveTo(CFileHandle* from, CFileHandle* to) {
    if (!from || !to || !from->GetFileSystem() || !to->GetFileSystem() || !from->Exists()) return kFileIOErr;
    if (from->FileExists() ||
        (from->GetFileSystem() == to->GetFileSystem() && from->GetFileSystem()->MovesFolders()))
        return from->MoveFileTo(to);
    int status = CopyTo(from, to);
    if (status == 0) status = from->GetFileSystem()->Delete(from, true);
    return status;
}

int CFileServer::PosixToStatus(int result, int error) {
    if (result == 0) return 0;
    switch (error) {
        case EPERM:
        case EACCES: return -54;
        case ENOENT: return -43;
        case EINTR: return -27;
        case ENXIO:
        case ENODEV:
        case ENOTTY: return -123;
        case E2BIG:
        case EINVAL: return -50;
        case EBADF:
        case ENAMETOOLONG: return -37;
        case ENOMEM:
        case ENOBUFS: return -108;
        case EFAULT: return -110;
        case EBUSY:
        case ETXTBSY: return -47;
        case EEXIST: return -48;
        case EXDEV: return -1303;
        case ENOTDIR: return -1407;
        case EISDIR: return -1302;
        case ENFILE:
        case EMFILE: return -42;
        case EFBIG: return -1310;
        case ENOSPC: return -34;
        case ESPIPE: return -40;
        case EROFS: return -44;
        case ENOTSUP: return -4;  // also EOPNOTSUPP: one number on Linux
        case EDQUOT: return -33;
        case EOVERFLOW: return -1309;
        default: return -36;
    }
}
