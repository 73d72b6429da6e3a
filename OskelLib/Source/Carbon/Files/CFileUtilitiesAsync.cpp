// The heavy file work of CFileUtilities: asynchronous copies of file sets on
// the file operation queue, single asynchronous copies, disk images, Adler-32
// checksums and unpacking zip archives.

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "Carbon/Files/CFileOperationQueue.h"
#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileSystem.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Files/CZipCatalog.h"
#include "Carbon/Security/StSecurityAuthentication.h"
#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFPropertyList.h"
#include "Debugging/OskelLog.h"
#include "Dispatch/Dispatch.h"
#include "System/CSystemUtilities.h"
#include "System/SystemServices.h"
#include "Threads/CProcessUtilities.h"

namespace {

constexpr int kDiskImageChecksumErr = -69;
constexpr long long kCopyChunk = 1048576;

CString Text(const std::string& utf8) {
    return CString(utf8.data(), static_cast<long>(utf8.size()), kCFStringEncodingUTF8);
}

std::string Utf8(const CString& text) {
    const char* utf8 = text.GetUTF8();
    return utf8 ? utf8 : "";
}

CFile FileAt(const std::string& path) { return CFile(Text(path), kCFURLPOSIXPathStyle); }

#define FILE_LOG(...) \
    COskelLog::GetDebugLog()->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__, __VA_ARGS__)

// ---- asynchronous copies of file sets -------------------------------------------------

struct CopyWork {
    CFileOperation* operation;
    std::map<CFile, CFile, CFile_Less> files;
    bool askForAdministrator;
};

// Copies one pair through a hidden neighbour of the destination that is
// renamed over it when complete: a copy that stops leaves the destination
// as it was.
void CopyPair(CFileOperation& operation, const CFile& sourceFile, const CFile& destinationFile,
              std::vector<unsigned char>& buffer) {
    CFile source(sourceFile);
    CFile destination(destinationFile);
    CFile parent = destination.GetParent();
    int status = CFileUtilities::CreateFullPath(parent);
    CFile staging;
    if (status == 0) {
        static std::atomic<unsigned> sNumber{0};
        const CString hidden = CString('.') + destination.GetFileName() +
                               Text(".copy-" + std::to_string(sNumber.fetch_add(1) + 1));
        staging = CFileUtilities::GenerateUniqueName(parent, hidden, false, false);
        if (!staging.IsSpecified()) status = kFileDirNotFoundErr;
    }
    bool sourceOpen = false, stagingOpen = false;
    if (status == 0) {
        sourceOpen = source.Open(kCFilePermRead, false) != -1;
        if (!sourceOpen) status = source.Exists() ? kFilePermErr : kFileNotFoundErr;
    }
    if (status == 0) {
        stagingOpen = staging.Open(kCFilePermWrite, true) != -1;
        if (!stagingOpen) status = kFilePermErr;
    }
    if (status != 0) {
        NMutexLock lock(operation);
        if (operation.mStatus == 0) operation.mStatus = status;
    }
    const long long size = sourceOpen ? source.GetSize() : 0;
    long long copied = 0;
    for (;;) {
        {
            NMutexLock lock(operation);
            if (operation.mStatus != 0 || copied >= size) break;
            operation.mState = kFileOperationCopying;
            long long count = std::min(size - copied, kCopyChunk);
            const long long asked = count;
            status = source.ReadData(buffer.data(), &count, 0, kCFilePosFromMark);
            if (status == 0 && count == asked) {
                status = staging.WriteData(buffer.data(), &count, copied, kCFilePosFromStart, true);
                if (status == 0 && count != asked) status = kFileEOFErr;
            } else if (status == 0 || status == kFileEOFErr) {
                status = kFileEOFErr;
            }
            operation.mStatus = status;
            if (status == 0) {
                operation.mBytesDone += count;
                copied += count;
            }
        }
        operation.SendStatus();
    }
    if (sourceOpen) source.Close();
    if (stagingOpen) staging.Close();
    int final;
    {
        NMutexLock lock(operation);
        final = operation.mStatus;
    }
    if (final == 0) {
        // rename replaces an older destination in one step
        if (std::rename(CFileUtilities::PosixPathOf(staging).c_str(), CFileUtilities::PosixPathOf(destination).c_str()) != 0) {
            final = CFileServer::PosixToStatus(-1, errno);
            NMutexLock lock(operation);
            operation.mStatus = final;
        }
    }
    if (final != 0 && staging.IsSpecified() && staging.Exists()) staging.Delete(false);
}

void RunCopyWork(void* context) {
    CopyWork* work = static_cast<CopyWork*>(context);
    CFileOperation& operation = *work->operation;
    // Held for the whole work. This system grants no administrator rights:
    // asking is refused, and the copy goes on with the process's own.
    StSecurityAuthentication authentication("/bin/chmod", true);
    if (work->askForAdministrator) authentication.DoAuthenticate();
    {
        NMutexLock lock(operation);
        operation.mState = kFileOperationPreparing;
        operation.mBytesDone = 0;
        operation.mBytesTotal = 0;
    }
    operation.SendStatus();

    for (const auto& pair : work->files) {
        if (pair.first.FileExists()) {
            const long long size = pair.first.GetSize();
            NMutexLock lock(operation);
            operation.mBytesTotal += size;
        } else {
            {
                NMutexLock lock(operation);
                if (operation.mStatus == 0) operation.mStatus = kFileIOErr;
            }
            operation.Signal();  // no waiting for a turn that is not needed
        }
    }
    {
        NMutexLock lock(operation);
        operation.mState = kFileOperationWaiting;
        operation.mBytesDone = 0;
    }
    operation.SendStatus();

    operation.Wait();

    std::vector<unsigned char> buffer;
    for (const auto& pair : work->files) {
        {
            NMutexLock lock(operation);
            if (operation.mStatus != 0) break;
        }
        if (buffer.empty()) buffer.resize(kCopyChunk);
        CopyPair(operation, pair.first, pair.second, buffer);
    }

    {
        NMutexLock lock(operation);
        operation.mState = kFileOperationFinished;
    }
    operation.Retire(CFileOperationQueue::GetInstance());
    operation.SendStatus();
    delete work->operation;
    delete work;
}

// ---- disk images -----------------------------------------------------------------------

std::mutex& ToolLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

CString& ToolPath() {
    static CString* path = new CString(Text("/usr/bin/hdiutil"));
    return *path;
}

CString DiskImageTool() {
    std::lock_guard<std::mutex> lock(ToolLock());
    return ToolPath();
}

bool DiskImageToolExists(const CString& tool) {
    const std::string path = Utf8(tool);
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
        FILE_LOG("disk images are not supported on this system: no disk-image tool at \"%s\"", path.c_str());
        return false;
    }
    return true;
}

bool RunTool(const std::vector<CString>& arguments, std::string& output) {
    std::vector<std::string> argv;
    for (const CString& argument : arguments) argv.push_back(Utf8(argument));
    int status = 0;
    if (!platform::system::RunProgramForOutput(argv, output, &status)) return false;
    return true;
}

// A dictionary from property-list text (the caller releases it), or null.
CFDictionaryRef CreateDictionary(const CString& plist) {
    const std::string bytes = Utf8(plist);
    if (bytes.empty()) return nullptr;
    CFDataRef data = CFDataCreate(CSystemUtilities::GetCFAllocator(), reinterpret_cast<const UInt8*>(bytes.data()),
                                  static_cast<CFIndex>(bytes.size()));
    if (!data) return nullptr;
    CFPropertyListRef list = CFPropertyListCreateWithData(CSystemUtilities::GetCFAllocator(), data, 0, nullptr, nullptr);
    CFRelease(data);
    if (list && CFGetTypeID(list) != CFDictionaryGetTypeID()) {
        CFRelease(list);
        list = nullptr;
    }
    return static_cast<CFDictionaryRef>(list);
}

CFArrayRef GetArray(CFDictionaryRef dictionary, const char* key) {
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    const void* value = CFDictionaryGetValue(dictionary, name);
    CFRelease(name);
    return value && CFGetTypeID(value) == CFArrayGetTypeID() ? static_cast<CFArrayRef>(value) : nullptr;
}

CFDictionaryRef GetDictionaryAt(CFArrayRef array, CFIndex index) {
    const void* value = CFArrayGetValueAtIndex(array, index);
    return value && CFGetTypeID(value) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(value) : nullptr;
}

bool GetString(CFDictionaryRef dictionary, const char* key, CString& text) {
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    const void* value = CFDictionaryGetValue(dictionary, name);
    CFRelease(name);
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return false;
    text = CString(static_cast<CFStringRef>(value), false);
    return true;
}

// ---- unpacking ------------------------------------------------------------------------

// The real path of the nearest existing ancestor of `path` (itself included).
std::string RealAncestor(const std::string& path) {
    std::string probe = path;
    for (;;) {
        if (char* real = realpath(probe.c_str(), nullptr)) {
            std::string result = real;
            std::free(real);
            return result;
        }
        const size_t slash = probe.rfind('/');
        if (slash == std::string::npos || probe.empty()) return std::string();
        probe = slash == 0 ? "/" : probe.substr(0, slash);
    }
}

bool IsInside(const std::string& path, const std::string& folder) {
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

class Unpacker {
public:
    explicit Unpacker(CFile& archive) : mArchive(archive) {}
    ~Unpacker() { Close(); }

    // Reads the catalogue, makes the temporary folder and mounts the archive.
    bool Open() {
        mArchivePath = CFileUtilities::PosixPathOf(mArchive);
        if (mArchivePath.empty() || !mArchive.FileExists()) return false;
        const int status = mCatalog.Read(mArchivePath);
        if (status != 0) {
            FILE_LOG("zip archive \"%s\" refused (%d): %s", mArchivePath.c_str(), status,
                     mCatalog.GetProblem().c_str());
            return false;
        }
        AddImplicitFolders();
        mFolderPath = mArchivePath.substr(0, mArchivePath.rfind('/'));
        if (mFolderPath.empty()) mFolderPath = "/";
        mFolderReal = RealAncestor(mFolderPath);
        mTemp = mArchive.GetAppendedExtension(Text(".temp"));
        if (!mTemp.IsSpecified() || mTemp.CreateNewDirectory() != 0) return false;
        mTempMade = true;
        mTempPath = CFileUtilities::PosixPathOf(mTemp);

        // Mounted where nothing is: a mount over an existing folder (the
        // archive's name without extension) would hide that folder from the
        // whole process, and the moves into it would reach the archive.
        static std::atomic<unsigned> sNumber{0};
        const std::string name = mArchivePath.substr(mArchivePath.rfind('/') + 1);
        CFile mountPoint = CFileUtilities::GenerateUniqueName(
            FileAt(mFolderPath), Text("." + name + ".mount-" + std::to_string(getpid()) + "-" +
                                      std::to_string(sNumber.fetch_add(1) + 1)),
            false, false);
        if (!mountPoint.IsSpecified()) return false;
        mMountPath = CFileUtilities::PosixPathOf(mountPoint);
        const CString text = Text(mMountPath);
        CFURLRef url = CFURLCreateWithFileSystemPath(CSystemUtilities::GetCFAllocator(), text.GetCFString(),
                                                     kCFURLPOSIXPathStyle, true);
        if (!url) return false;
        CFURLRef mounted = CFileServer::GetFileServer()->CreateAndMountArchive(mArchive, url);
        if (mounted) mMountURL = static_cast<CFURLRef>(CFRetain(mounted));
        CFRelease(url);
        return mMountURL != nullptr;
    }

    void Unmount() {
        if (!mMountURL) return;
        CFileServer::GetFileServer()->Unmount(mMountURL);
        CFRelease(mMountURL);
        mMountURL = nullptr;
    }

    void Close() {
        Unmount();
        // What is left in the temporary folder are copies that could not be
        // placed; the archive still holds them.
        if (mTempMade) RemoveTree(mTempPath);
        mTempMade = false;
    }

    // Every member, with the folders the archive only implies (as the
    // mounted archive lists them).
    const std::vector<CZipCatalogMember>& Members() const { return mMembers; }

    // Copies a member out of the mount into the temporary folder, checking
    // its size and CRC-32 after the full read.
    bool CopyToTemp(const CZipCatalogMember& member) {
        if (!mCopied.insert(member.path).second) return true;  // already there
        const std::string to = mTempPath + "/" + member.path;
        CFile target = FileAt(to);
        if (member.isFolder) return CFileUtilities::CreateFullPath(target) == 0;
        CFile parent = target.GetParent();
        if (CFileUtilities::CreateFullPath(parent) != 0) return false;
        CFile source = FileAt(mMountPath + "/" + member.path);
        if (!source.FileExists() || source.Open(kCFilePermRead, false) == -1) {
            FILE_LOG("zip member \"%s\" cannot be read", member.path.c_str());
            return false;
        }
        FILE* out = std::fopen(to.c_str(), "wbx");
        bool ok = out != nullptr;
        uLong crc = crc32(0, nullptr, 0);
        unsigned long long total = 0;
        std::vector<unsigned char> buffer(1 << 20);
        while (ok) {
            long long count = static_cast<long long>(buffer.size());
            const int status = source.ReadData(buffer.data(), &count, 0, kCFilePosFromMark);
            if (count < 0 || count > static_cast<long long>(buffer.size()) || (status != 0 && status != kFileEOFErr)) {
                ok = false;
                break;
            }
            crc = crc32(crc, buffer.data(), static_cast<uInt>(count));
            total += static_cast<unsigned long long>(count);
            if (count > 0 && std::fwrite(buffer.data(), 1, static_cast<size_t>(count), out) != static_cast<size_t>(count))
                ok = false;
            if (status == kFileEOFErr || count == 0) break;
        }
        source.Close();
        if (out && std::fclose(out) != 0) ok = false;
        if (ok && (total != member.size || crc != member.crc)) {
            FILE_LOG("zip member \"%s\" is damaged: %llu bytes with CRC-32 %08lx, the archive says %llu and %08x",
                     member.path.c_str(), total, crc, static_cast<unsigned long long>(member.size), member.crc);
            ok = false;
        }
        if (!ok) std::remove(to.c_str());
        return ok;
    }

    // Moves temp/relative to folder/relative, which must stay inside the
    // archive's folder (no link on the way leads out) and must not exist.
    bool Place(const std::string& relative) {
        const std::string from = mTempPath + "/" + relative;
        const std::string to = mFolderPath + "/" + relative;
        const std::string parentPath = to.substr(0, to.rfind('/'));
        if (mFolderReal.empty() || !IsInside(RealAncestor(parentPath) + "/x", mFolderReal)) {
            FILE_LOG("\"%s\" would be placed outside \"%s\"", relative.c_str(), mFolderPath.c_str());
            return false;
        }
        CFile parent = FileAt(parentPath);
        if (CFileUtilities::CreateFullPath(parent) != 0) return false;
        const std::string realParent = RealAncestor(parentPath);
        if (realParent != mFolderReal && !IsInside(realParent, mFolderReal)) {
            FILE_LOG("\"%s\" would be placed outside \"%s\"", relative.c_str(), mFolderPath.c_str());
            return false;
        }
        CFile source = FileAt(from);
        return source.MoveTo(FileAt(realParent + to.substr(to.rfind('/')))) == 0;
    }

    const std::string& TempPath() const { return mTempPath; }

private:
    void AddImplicitFolders() {
        mMembers = mCatalog.GetMembers();
        std::set<std::string> known;
        for (const CZipCatalogMember& member : mMembers) known.insert(member.path);
        const size_t listed = mMembers.size();
        for (size_t i = 0; i < listed; ++i) {
            const std::string path = mMembers[i].path;
            for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
                CZipCatalogMember folder;
                folder.path = path.substr(0, slash);
                folder.isFolder = true;
                if (known.insert(folder.path).second) mMembers.push_back(folder);
            }
        }
    }

    static void RemoveTree(const std::string& path) {
        CFile tree = FileAt(path);
        if (tree.Exists()) tree.Delete(true);
    }

    CFile& mArchive;
    CZipCatalog mCatalog;
    std::vector<CZipCatalogMember> mMembers;
    std::set<std::string> mCopied;
    std::string mArchivePath, mFolderPath, mFolderReal, mTempPath, mMountPath;
    CFile mTemp;
    bool mTempMade = false;
    CFURLRef mMountURL = nullptr;
};

}  // namespace

// ---- asynchronous copies ----------------------------------------------------------------

unsigned long CFileUtilities::AsyncCopyFiles(const std::map<CFile, CFile, CFile_Less>& files,
                                             bool askForAdministrator) {
    auto* work = new CopyWork{new CFileOperation, files, askForAdministrator};
    const unsigned long identity = work->operation->GetIdentity();
    dispatch_async_f(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), work, &RunCopyWork);
    return identity;
}

void CFileUtilities::BeginFileOperation(unsigned long operation) {
    CFileOperation::WithLiveOperation(operation, [operation](CFileOperation&) {
        CFileOperationQueue* queue = CFileOperationQueue::GetInstance();
        if (queue->Get(operation) == 0) queue->Add(operation);
    });
}

void CFileUtilities::AddFileOperationListener(unsigned long operation, NListener* listener) {
    CFileOperation::WithLiveOperation(operation, [listener](CFileOperation& live) { live.AddListener(listener); });
}

CFileOperationStatusRecord CFileUtilities::GetFileOperationStatus(unsigned long operation) {
    CFileOperationStatusRecord record{operation, kFileOperationFinished, kFileNotFoundErr, 0, 0};
    CFileOperation::WithLiveOperation(operation, [&record](CFileOperation& live) { record = live.GetStatusRecord(); });
    return record;
}

void CFileUtilities::CancelFileOperation(unsigned long operation) {
    if (CFileOperationQueue::GetInstance()->Get(operation) == 0) return;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [operation] {
        CFileOperation::WithLiveOperation(operation, [operation](CFileOperation& live) {
            if (CFileOperationQueue::GetInstance()->Get(operation) == 0) return;
            {
                NMutexLock lock(live);
                // A failure already met keeps its own status.
                if (live.mStatus == 0 && live.mState != kFileOperationFinished) live.mStatus = kFileUserCanceled;
            }
            live.Signal();
        });
    });
}

int CFileUtilities::FSAsyncCopy(const CFile& source, const CFile& destination, CFileAsyncCopyCallback callback,
                                void* info, CFileAsyncCopy** copy) {
    return CFileAsyncCopy::Start(source, destination, callback, info, 1.0, copy);
}

// ---- disk images ----------------------------------------------------------------------------

void CFileUtilities::SetDiskImageTool(const CString& path) {
    std::lock_guard<std::mutex> lock(ToolLock());
    ToolPath() = path;
}

std::vector<CString> CFileUtilities::DiskImageAttachArguments(const CFile& image, bool hidden,
                                                              const CString& mountPoint) {
    std::vector<CString> arguments{DiskImageTool(), Text("attach"), Text("-noverify"), Text("-plist")};
    if (hidden) arguments.push_back(Text("-nobrowse"));
    if (!mountPoint.IsEmpty()) {
        arguments.push_back(Text("-mountpoint"));
        arguments.push_back(mountPoint);
    }
    arguments.push_back(Text(CFileUtilities::PosixPathOf(image)));
    return arguments;
}

std::vector<CString> CFileUtilities::DiskImageDetachArguments(const CString& device) {
    return {DiskImageTool(), Text("detach"), Text("-force"), Text("-quiet"), device};
}

CString CFileUtilities::ParseDiskImageAttachOutput(const CString& plist) {
    CString mountPoint;
    CFDictionaryRef root = CreateDictionary(plist);
    if (!root) return mountPoint;
    if (CFArrayRef entities = GetArray(root, "system-entities")) {
        for (CFIndex i = 0; i < CFArrayGetCount(entities); ++i) {
            CString value;
            if (CFDictionaryRef entity = GetDictionaryAt(entities, i))
                if (GetString(entity, "mount-point", value)) mountPoint = value;
        }
    }
    CFRelease(root);
    return mountPoint;
}

std::vector<CString> CFileUtilities::ParseDiskImageInfoOutput(const CString& plist, const CString& imagePath) {
    std::vector<CString> devices;
    CFDictionaryRef root = CreateDictionary(plist);
    if (!root) return devices;
    if (CFArrayRef images = GetArray(root, "images")) {
        for (CFIndex i = 0; i < CFArrayGetCount(images); ++i) {
            CFDictionaryRef image = GetDictionaryAt(images, i);
            CString path;
            if (!image || !GetString(image, "image-path", path) || path.Compare(imagePath) != 0) continue;
            CFArrayRef entities = GetArray(image, "system-entities");
            if (!entities || CFArrayGetCount(entities) == 0) continue;
            CFDictionaryRef first = GetDictionaryAt(entities, 0);
            CString device;
            if (first && GetString(first, "dev-entry", device) && device.StartsWith(Text("/dev/")))
                devices.push_back(device);
        }
    }
    CFRelease(root);
    return devices;
}

int CFileUtilities::MountDiskImage(const CFile& image, CFile* mounted, unsigned int checksum, bool hidden,
                                   const CString& mountPoint) {
    if (checksum != 0) {
        CFile data(image);
        if (GetAdler32Checksum(data, 0) != checksum) return kDiskImageChecksumErr;
    }
    if (!DiskImageToolExists(DiskImageTool())) return kFilePermErr;
    EjectDiskImage(image, true);
    std::string output;
    if (!RunTool(DiskImageAttachArguments(image, hidden, mountPoint), output)) return kFilePermErr;
    const CString path = ParseDiskImageAttachOutput(Text(output));
    if (path.IsEmpty()) return kFileNotFoundErr;
    if (mounted) *mounted = CFile(path, kCFURLPOSIXPathStyle);
    return 0;
}

int CFileUtilities::EjectDiskImage(const CFile& image, bool wait) {
    const CString tool = DiskImageTool();
    if (!DiskImageToolExists(tool)) return kFilePermErr;
    std::string output;
    if (!RunTool({tool, Text("info"), Text("-plist")}, output)) return kFilePermErr;
    int ejected = 0;
    for (const CString& device : ParseDiskImageInfoOutput(Text(output), Text(CFileUtilities::PosixPathOf(image)))) {
        EjectDiskImageVolume(device, wait);
        ++ejected;
    }
    return ejected > 0 ? 0 : kFileNotFoundErr;
}

int CFileUtilities::EjectDiskImageVolume(const CString& device, bool wait) {
    if (!DiskImageToolExists(DiskImageTool())) return kFilePermErr;
    std::vector<CString> arguments = DiskImageDetachArguments(device);
    if (!wait) {
        // In the background, without a shell's "&".
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [arguments] {
            std::string ignored;
            RunTool(arguments, ignored);
        });
        return 0;
    }
    std::string output;
    return RunTool(arguments, output) ? 0 : kFilePermErr;
}

// ---- checksums ---------------------------------------------------------------------------

unsigned int CFileUtilities::GetAdler32Checksum(CFile& file, unsigned int yieldFlags) {
    if (!file.FileExists()) return 0;
    StOpenDataFile open(file, kCFilePermRead);
    if (!file.IsOpen()) return 0;
    file.SetPosition(0, kCFilePosFromStart);
    std::vector<unsigned char> block(65536);
    uLong adler = adler32(0, nullptr, 0);
    for (;;) {
        long long count = static_cast<long long>(block.size());
        const int status = file.ReadData(block.data(), &count, 0, kCFilePosFromMark);
        if (count < 0 || count > static_cast<long long>(block.size())) return 0;
        // Only the end of the file ends the sum: a failed read is no sum.
        if (status != 0 && status != kFileEOFErr) return 0;
        adler = adler32(adler, block.data(), static_cast<uInt>(count));
        if (yieldFlags != 0) CProcessUtilities::Yield(yieldFlags, 0, 0, 0);
        if (status != 0 || count == 0) break;
    }
    return static_cast<unsigned int>(adler);
}

// ---- unpacking ------------------------------------------------------------------------------

bool CFileUtilities::UnArchiveZip(CFile& archive) {
    Unpacker unpacker(archive);
    if (!unpacker.Open()) return false;
    bool ok = true;
    for (const CZipCatalogMember& member : unpacker.Members())
        if (!unpacker.CopyToTemp(member)) ok = false;
    unpacker.Unmount();
    std::set<std::string> topLevel;
    for (const CZipCatalogMember& member : unpacker.Members())
        topLevel.insert(member.path.substr(0, member.path.find('/')));
    for (const std::string& name : topLevel) {
        struct stat info;
        if (lstat((unpacker.TempPath() + "/" + name).c_str(), &info) != 0) continue;  // its copy failed
        if (!unpacker.Place(name)) ok = false;
    }
    return ok;
}

bool CFileUtilities::UnArchiveSpecificFilesFromZip(CFile& archive, std::vector<CString>& names) {
    Unpacker unpacker(archive);
    if (!unpacker.Open()) return false;
    bool ok = true;
    std::vector<std::string> placed;
    for (const CZipCatalogMember& member : unpacker.Members()) {
        auto wanted = std::find_if(names.begin(), names.end(),
                                   [&member](const CString& name) { return Utf8(name) == member.path; });
        if (wanted == names.end()) continue;
        bool copied = unpacker.CopyToTemp(member);
        if (copied && member.isFolder) {
            // A folder comes with everything the archive holds under it.
            const std::string prefix = member.path + "/";
            for (const CZipCatalogMember& inner : unpacker.Members())
                if (inner.path.compare(0, prefix.size(), prefix) == 0 && !unpacker.CopyToTemp(inner)) copied = false;
        }
        if (copied) placed.push_back(member.path);
        if (!copied) ok = false;
        names.erase(wanted);
    }
    unpacker.Unmount();
    // Shortest first: a placed folder takes the members asked for inside it.
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> moved;
    for (const std::string& relative : placed) {
        const bool inside = std::any_of(moved.begin(), moved.end(), [&relative](const std::string& folder) {
            return relative.compare(0, folder.size() + 1, folder + "/") == 0;
        });
        if (inside) continue;
        if (unpacker.Place(relative))
            moved.push_back(relative);
        else
            ok = false;
    }
    return ok;
}
