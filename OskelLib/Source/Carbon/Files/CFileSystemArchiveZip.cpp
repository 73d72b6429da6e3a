#include "Carbon/Files/CFileSystemArchiveZip.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Carbon/Files/CFileHandleCompressed.h"
#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Files/CZipCatalog.h"
#include "Dizi/NThreadUtilities.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kLocatorSignature = 0x07064B50;
constexpr uint32_t kEnd64Signature = 0x06064B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr long long kLocatorSize = 20;
constexpr long long kEnd64Size = 56;
constexpr long long kCentralSize = 46;
constexpr long long kLocalSize = 30;

uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const unsigned char* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }
uint64_t Get64(const unsigned char* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

// One positioned read; `count` is the bytes that arrived.
int ReadAt(CFileHandle* handle, unsigned long long offset, void* buffer, long long& count) {
    return handle->ReadFileFork(buffer, &count, static_cast<long long>(offset), kCFilePosFromStart | kCFileNoCache);
}

// Reads exactly `size` bytes at `offset`; false on a failed or short read.
bool ReadWhole(CFileHandle* handle, unsigned long long offset, void* buffer, long long size) {
    long long count = size;
    return ReadAt(handle, offset, buffer, count) == 0 && count == size;
}

// A trailing '/' marks a folder and is removed.
CString PathFromName(const std::string& name, bool& isFolder) {
    std::string path = CZipCatalog::NameAsUTF8(name);
    isFolder = !path.empty() && path.back() == '/';
    while (!path.empty() && path.back() == '/') path.pop_back();
    return CString(path.data(), static_cast<long>(path.size()), kCFStringEncodingUTF8);
}

CDateTime DateFromDOS(uint16_t time, uint16_t date) {
    return CDateTime(1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
}

}  // namespace

CFileSystemArchiveZip::CFileSystemArchiveZip(CFURLRef archiveURL, CFURLRef mountURL, CFAllocatorRef allocator)
    : CFileSystemArchive(archiveURL, mountURL, allocator) {}

CFileSystemArchiveZip::~CFileSystemArchiveZip() {
    WaitForMount();
    Unmount();
}

bool CFileSystemArchiveZip::Mount() {
    // The mount thread finds the archive through the file server: inside its
    // own mount it would wait for itself.
    CString inside;
    if (!mArchiveURL || GetRelativePath(mArchiveURL, inside)) return false;
    {
        std::lock_guard<std::mutex> lock(mMountLock);
        mMountStarted = true;
        mMountDone = false;
    }
    if (!NThreadUtilities::DetachFunctor([this] { MountThread(); })) {
        std::lock_guard<std::mutex> lock(mMountLock);
        mMountStarted = false;
        return false;
    }
    return true;
}

void CFileSystemArchiveZip::WaitForMount() const {
    std::unique_lock<std::mutex> lock(mMountLock);
    mMountCondition.wait(lock, [this] { return !mMountStarted || mMountDone; });
}

void CFileSystemArchiveZip::MountThread() {
    mArchive = CFileServer::GetFileServer()->ResolveFileReference(mArchiveURL, nullptr);
    if (mArchive) {
        SetRoot(new CFileHandleZip(mURL, this, mArchive->Duplicate(), CString()));
        mRoot->SetIsDirectory(true);
        if (ParseZipFile(mArchive) != 0) SetRoot(nullptr);
    }
    if (!mRoot) Unmount();
    std::lock_guard<std::mutex> lock(mMountLock);
    mMountDone = true;
    mMountCondition.notify_all();
}

void CFileSystemArchiveZip::Unmount() {
    RemoveAllMembers();
    for (auto& volume : mVolumes) volume.second->Release();
    mVolumes.clear();
    if (mArchive) mArchive->Release();
    mArchive = nullptr;
}

CFileHandle* CFileSystemArchiveZip::CreateFileHandle(const FSRef&, const CString*) const { return nullptr; }

CFileHandle* CFileSystemArchiveZip::CreateFileHandle(CFURLRef url) const {
    WaitForMount();
    return CFileSystemArchive::CreateFileHandle(url);
}

CFileHandle* CFileSystemArchiveZip::CreateMemberHandle(const CFileHandleArchive& member) const {
    // Encrypted members and methods without a decoder stay raw zip handles,
    // which refuse to open (their bytes would read as wrong data).
    CFileHandle* duplicate = member.Duplicate();
    if (member.IsEncrypted()) return duplicate;
    CFileHandleCompressed* compressed = nullptr;
    switch (member.GetCompressionType()) {
        case kCFileCompressionBzip2:
            compressed = new CFileHandleBZip2(member.GetFileLogicalSize(kCFileDataFork), duplicate);
            break;
        case kCFileCompressionZlib:
            compressed = new CFileHandleZlib(member.GetFileLogicalSize(kCFileDataFork), duplicate);
            break;
        default: return duplicate;
    }
    if (member.HasCRC()) compressed->SetExpectedCRC(member.GetCRC());
    return compressed;
}

CFURLRef CFileSystemArchiveZip::CreateMemberURL(const CString& relativePath) const {
    CString path = mPath;
    if (!path.EndsWith(CString("/"))) path += CString("/");
    path += relativePath;
    return CFURLCreateWithFileSystemPath(mAllocator, path.GetCFString(), kCFURLPOSIXPathStyle, false);
}

int CFileSystemArchiveZip::ParseZipFile(CFileHandle* archive) {
    if (!archive || !archive->GetFileSystem()) return kFileNotFoundErr;
    if (archive->GetFileForkRef(kCFileDataFork) == -1 &&
        archive->OpenFileFork(kCFileDataFork, kCFilePermRead, false) == -1)
        return kFileNotFoundErr;
    int status = kFileNotFoundErr;
    const long long size = archive->GetFileForkSize(kCFileDataFork, true);
    if (size > 0) {
        CFileSystemArchiveZipEndOfCentralDirectory64V1 record64{};
        status = FindZipEndOfCentralDirectoryRecord64(archive, size, record64);
        if (status == 0) {
            status = ParseCentralDirectory(archive, record64.centralDirectoryOffset, record64.totalEntries,
                                           record64.diskNumber, true);
        } else {
            CFileSystemArchiveZipEndOfCentralDirectory record{};
            const int found = FindZipEndOfCentralDirectoryRecord(archive, size, record);
            if (found == 0)
                status = ParseCentralDirectory(archive, record.centralDirectoryOffset, record.totalEntries,
                                               record.diskNumber, false);
        }
    }
    archive->CloseFileFork(kCFileDataFork);
    return status;
}

int CFileSystemArchiveZip::FindZipEndOfCentralDirectoryRecord(CFileHandle* archive, long long size,
                                                              CFileSystemArchiveZipEndOfCentralDirectory& record) {
    const long long window = std::min<long long>(size, 65558);
    std::vector<unsigned char> bytes(static_cast<size_t>(window));
    long long count = window;
    int status = ReadAt(archive, static_cast<unsigned long long>(size - window), bytes.data(), count);
    if (status != 0) return status;
    const size_t got = static_cast<size_t>(std::clamp<long long>(count, 0, window));
    const long at = CZipCatalog::FindEndRecord(bytes.data(), got, static_cast<uint64_t>(size - window));
    if (at >= 0) {
        const unsigned char* p = bytes.data() + at;
        record.signature = kEndSignature;
        record.diskNumber = Get16(p + 4);
        record.centralDirectoryDisk = Get16(p + 6);
        record.entriesOnDisk = Get16(p + 8);
        record.totalEntries = Get16(p + 10);
        record.centralDirectorySize = Get32(p + 12);
        record.centralDirectoryOffset = Get32(p + 16);
        record.commentLength = Get16(p + 20);
        return 0;
    }
    return kFileNotFoundErr;
}

int CFileSystemArchiveZip::FindZipEndOfCentralDirectoryRecord64(
    CFileHandle* archive, long long size, CFileSystemArchiveZipEndOfCentralDirectory64V1& record) {
    const long long window = std::min<long long>(size, 65536);
    std::vector<unsigned char> bytes(static_cast<size_t>(window));
    long long count = window;
    int status = ReadAt(archive, static_cast<unsigned long long>(size - window), bytes.data(), count);
    if (status != 0) return status;
    for (long long at = count - kLocatorSize; at >= 0; --at) {
        const unsigned char* p = bytes.data() + at;
        if (Get32(p) != kLocatorSignature) continue;
        const uint64_t offset = Get64(p + 8);
        if (offset > static_cast<uint64_t>(size) || offset + kEnd64Size >= static_cast<uint64_t>(size))
            return kFileNotFoundErr;
        unsigned char raw[kEnd64Size];
        long long got = kEnd64Size;
        status = ReadAt(archive, offset, raw, got);
        if (status != 0) return status;
        if (got != kEnd64Size || Get32(raw) != kEnd64Signature) return kFileIOErr;
        record.signature = kEnd64Signature;
        record.recordSize = Get64(raw + 4);
        record.versionMadeBy = Get16(raw + 12);
        record.versionNeeded = Get16(raw + 14);
        record.diskNumber = Get32(raw + 16);
        record.centralDirectoryDisk = Get32(raw + 20);
        record.entriesOnDisk = Get64(raw + 24);
        record.totalEntries = Get64(raw + 32);
        record.centralDirectorySize = Get64(raw + 40);
        record.centralDirectoryOffset = Get64(raw + 48);
        return 0;
    }
    return kFileNotFoundErr;
}

int CFileSystemArchiveZip::ParseCentralDirectory(CFileHandle* archive, unsigned long long offset,
                                                 unsigned long long count, unsigned int lastVolume, bool zip64) {
    archive->Retain();
    mVolumes[lastVolume] = archive;
    if (lastVolume > 0) {
        // data.zip's volumes are data.z01, data.z02, ...
        const std::string name(CFileUtilities::CopyLastURLPathComponent(mArchiveURL).GetUTF8());
        if (name.size() < 2) return kFileNotFoundErr;
        CFURLRef folder = CFURLCreateCopyDeletingLastPathComponent(mAllocator, mArchiveURL);
        if (!folder) return kFileNotFoundErr;
        int status = 0;
        for (unsigned int i = 0; i < lastVolume && status == 0; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "%.2u", i + 1);
            const std::string volumeName = name.substr(0, name.size() - 2) + number;
            const CString text(volumeName.data(), static_cast<long>(volumeName.size()), kCFStringEncodingUTF8);
            CFURLRef url = CFURLCreateCopyAppendingPathComponent(mAllocator, folder, text.GetCFString(), false);
            CFileHandle* volume = url ? CFileServer::GetFileServer()->ResolveFileReference(url, nullptr) : nullptr;
            if (url) CFRelease(url);
            if (volume && !volume->FileExists()) {
                volume->Release();
                volume = nullptr;
            }
            if (!volume) {
                status = kFileNotFoundErr;
                break;
            }
            if (volume->OpenFileFork(kCFileDataFork, kCFilePermRead, false) == -1) status = kFileNotFoundErr;
            mVolumes[i] = volume;
        }
        CFRelease(folder);
        if (status != 0) return status;
    }

    std::vector<unsigned char> name;
    for (unsigned long long i = 0; i < count; ++i) {
        unsigned char header[kCentralSize];
        if (!ReadWhole(archive, offset, header, kCentralSize) || Get32(header) != kCentralSignature)
            return kFileEOFErr;
        const uint16_t flags = Get16(header + 8);
        const uint16_t method = Get16(header + 10);
        const uint16_t time = Get16(header + 12);
        const uint16_t date = Get16(header + 14);
        const uint32_t crc = Get32(header + 16);
        const uint32_t compressed = Get32(header + 20);
        const uint32_t uncompressed = Get32(header + 24);
        const uint16_t nameLength = Get16(header + 28);
        const uint16_t extraLength = Get16(header + 30);
        const uint16_t commentLength = Get16(header + 32);
        const uint16_t disk = Get16(header + 34);
        const uint32_t localOffset = Get32(header + 42);
        name.assign(nameLength, 0);
        if (nameLength != 0 && !ReadWhole(archive, offset + kCentralSize, name.data(), nameLength)) return kFileIOErr;
        // A member on a volume the archive does not have cannot be read.
        const auto volume = mVolumes.find(disk);
        if (volume == mVolumes.end()) return kFileNotFoundErr;
        bool isFolder = false;
        const CString relativePath = PathFromName(std::string(name.begin(), name.end()), isFolder);
        CFURLRef url = CreateMemberURL(relativePath);
        CFileHandleZip* member = new CFileHandleZip(url, this, volume->second->Duplicate(), relativePath);
        if (url) CFRelease(url);
        member->SetIsDirectory(isFolder);
        member->SetCompressionType(method);
        member->SetModDate(DateFromDOS(time, date));
        member->SetCRC(crc);
        member->SetEncrypted((flags & 0x1) != 0);
        // A zero compressed size beside a ZIP64 marker is real (Info-ZIP's -fz
        // marks only the uncompressed size of empty entries): taking the
        // marker for it would ask the ZIP64 field for a value it does not hold.
        const bool zeroBesideMarker = compressed == 0 && uncompressed == kZip64Marker;
        member->SetFilePhysicalSize(kCFileDataFork, compressed != 0 || zeroBesideMarker ? compressed : uncompressed);
        member->SetFileLogicalSize(kCFileDataFork, uncompressed);
        member->SetFileOffset(kCFileDataFork, localOffset);
        int status = 0;
        if (zip64 && (localOffset == kZip64Marker || compressed == kZip64Marker || uncompressed == kZip64Marker))
            status = ParseZip64FileExtras(archive, offset + kCentralSize + nameLength, extraLength, member);
        if (status == 0) status = ParseZipLocalFileHeader(volume->second, member, zip64);
        if (status != 0) {
            member->Release();
            return status;
        }
        InsertZipFile(member);
        offset += kCentralSize + nameLength + extraLength + commentLength;
    }
    return 0;
}

int CFileSystemArchiveZip::ParseZipLocalFileHeader(CFileHandle* volume, CFileHandleZip* member, bool zip64) {
    const unsigned long long at = member->GetFileOffset(kCFileDataFork);
    unsigned char header[kLocalSize];
    if (!ReadWhole(volume, at, header, kLocalSize) || Get32(header) != kLocalSignature) return kFileEOFErr;
    const uint16_t flags = Get16(header + 6);
    const uint16_t method = Get16(header + 8);
    const uint16_t time = Get16(header + 10);
    const uint16_t date = Get16(header + 12);
    const uint32_t compressed = Get32(header + 18);
    const uint32_t uncompressed = Get32(header + 22);
    // Bit 3: the sizes follow the data in a descriptor (archives written to a
    // pipe); the local header's own are zero or partial.
    const bool sizesInDescriptor = (flags & 0x8) != 0;
    const uint16_t nameLength = Get16(header + 26);
    const uint16_t extraLength = Get16(header + 28);
    if (nameLength == 0) return kFileIOErr;
    std::string name(nameLength, '\0');
    if (!ReadWhole(volume, at + kLocalSize, name.data(), nameLength)) return kFileIOErr;
    bool isFolder = false;
    member->SetRelativePath(PathFromName(name, isFolder));
    member->SetIsDirectory(isFolder);
    const unsigned int type = method == 8 ? static_cast<unsigned int>(kCFileCompressionZlib)
                            : method == 12 ? static_cast<unsigned int>(kCFileCompressionBzip2)
                                           : static_cast<unsigned int>(method);
    member->SetCompressionType(type);
    member->SetModDate(DateFromDOS(time, date));
    // 0xFFFFFFFF means "see the ZIP64 field" also in archives without the
    // ZIP64 end record (zipfile's force_zip64 writes those): the central
    // directory's sizes stand then, as they do beside a data descriptor.
    if (!sizesInDescriptor && uncompressed != 0 && uncompressed != kZip64Marker && compressed != kZip64Marker) {
        member->SetFilePhysicalSize(kCFileDataFork, compressed != 0 ? compressed : uncompressed);
        member->SetFileLogicalSize(kCFileDataFork, uncompressed);
    }
    const unsigned long long dataStart = at + kLocalSize + nameLength + extraLength;
    member->SetFileOffset(kCFileDataFork, dataStart);
    if (zip64 && (compressed == kZip64Marker || uncompressed == kZip64Marker)) {
        const int status = ParseZip64FileExtras(volume, at + kLocalSize + nameLength, extraLength, member);
        if (status != 0) return status;
    }
    const unsigned long long end = dataStart + member->GetFilePhysicalSize(kCFileDataFork);
    const long long volumeSize = volume->GetFileForkSize(kCFileDataFork, true);
    if (volumeSize >= 0 && static_cast<unsigned long long>(volumeSize) < end) {
        // The data runs on into the following volumes: as many as it takes
        // (a member may be larger than a whole volume).
        auto current = mVolumes.end();
        for (auto it = mVolumes.begin(); it != mVolumes.end(); ++it)
            if (it->second == volume) current = it;
        if (current == mVolumes.end()) return kFileEOFErr;
        std::vector<CFileHandle*> following;
        unsigned long long covered = static_cast<unsigned long long>(volumeSize);
        for (auto next = std::next(current); next != mVolumes.end() && covered < end; ++next) {
            const long long nextSize = next->second->GetFileForkSize(kCFileDataFork, true);
            if (nextSize < 0) return kFileEOFErr;
            covered += static_cast<unsigned long long>(nextSize);
            following.push_back(next->second);
        }
        if (following.empty() || covered < end) return kFileEOFErr;
        CFileHandle* rest = following.back()->Duplicate();
        for (std::size_t i = following.size() - 1; i-- > 0;) rest = new CFileHandleSplit(following[i]->Duplicate(), rest);
        CFileHandle* split = new CFileHandleSplit(member->GetSource()->Duplicate(), rest);
        // The zip handle has no source setter: assign from a handle on the
        // split one, which keeps the member's fields.
        CFileHandleZip replacement(member->GetCFURL(), this, split, member->GetRelativePath());
        static_cast<CFileHandleArchive&>(replacement) = static_cast<const CFileHandleArchive&>(*member);
        *member = replacement;
    }
    return 0;
}

int CFileSystemArchiveZip::ParseZip64FileExtras(CFileHandle* handle, unsigned long long offset, long long length,
                                                CFileHandleZip* member) {
    if (length <= 0) return kFileNotFoundErr;
    std::vector<unsigned char> field(static_cast<size_t>(length));
    long long count = length;
    const int status = ReadAt(handle, offset, field.data(), count);
    if (status != 0) return status;
    if (count != length) return kFileEOFErr;
    long long at = 0;
    while (at + 4 <= length) {
        const uint16_t id = Get16(&field[at]);
        const long long dataSize = Get16(&field[at + 2]);
        const long long dataStart = at + 4;
        if (dataStart + dataSize > length) return kFileIOErr;
        if (id == 1) {
            long long next = dataStart;
            // Each value is taken only where the header holds the marker,
            // and never from outside the record.
            auto take = [&](unsigned long long& value) {
                if (next + 8 > dataStart + dataSize) return false;
                value = Get64(&field[next]);
                next += 8;
                return true;
            };
            unsigned long long value = 0;
            if (member->GetFileLogicalSize(kCFileDataFork) == kZip64Marker) {
                if (!take(value)) return kFileIOErr;
                member->SetFileLogicalSize(kCFileDataFork, value);
            }
            if (member->GetFilePhysicalSize(kCFileDataFork) == kZip64Marker) {
                if (!take(value)) return kFileIOErr;
                member->SetFilePhysicalSize(kCFileDataFork, value);
            }
            if (member->GetFileOffset(kCFileDataFork) == kZip64Marker) {
                if (!take(value)) return kFileIOErr;
                member->SetFileOffset(kCFileDataFork, value);
            }
            return 0;
        }
        at = dataStart + dataSize;
    }
    return kFileNotFoundErr;
}

void CFileSystemArchiveZip::InsertZipFile(CFileHandleZip* member) {
    const CString path = member->GetRelativePath();
    // A second member of the same path (in any case) is dropped, but its
    // name is still listed in its folder.
    AddMember(path, member);
    LinkToParent(path);
}

void CFileSystemArchiveZip::LinkToParent(const CString& path) {
    const long slash = path.ReverseFind(CString("/"));
    if (slash < 0) {
        if (mRoot) mRoot->GetChildren().insert(path);
        return;
    }
    const CString parentPath = path.Left(slash);
    CFileHandleArchive* parent = FindMember(parentPath);
    if (!parent) {
        // A folder the archive does not list: made, and listed in its own
        // parent so that the tree can be walked down to the member.
        CFURLRef url = CreateMemberURL(parentPath);
        CFileHandleZip* folder = new CFileHandleZip(url, this, mArchive->Duplicate(), parentPath);
        if (url) CFRelease(url);
        folder->SetIsDirectory(true);
        AddMember(parentPath, folder);
        parent = folder;
        LinkToParent(parentPath);
    }
    parent->GetChildren().insert(path);
}
