#include "Carbon/Files/CFileHandleArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "Carbon/Files/CFileSystemArchive.h"
#include "Carbon/Files/CFileUtilities.h"

namespace {

// The mark an origin gives, or false for an unknown origin or a position
// before the start (it would read bytes that are not the member's).
bool NewMark(long long offset, unsigned short mode, long long mark, long long size, long long& result) {
    switch (mode & kCFilePosOriginMask) {
        case kCFilePosFromMark: result = mark + offset; break;
        case kCFilePosFromLEOF: result = size + offset; break;
        case kCFilePosFromStart: result = offset; break;
        default: return false;
    }
    return result >= 0;
}

}  // namespace

// ---- CFileHandleArchive ----

CFileHandleArchive::CFileHandleArchive() = default;

CFileHandleArchive::CFileHandleArchive(CFURLRef url, const CFileSystem* fileSystem) : CFileHandle(url, fileSystem) {}

CFileHandleArchive::CFileHandleArchive(const CFileHandleArchive& other) : CFileHandle(other) {
    CopyArchiveFields(other);
}

CFileHandleArchive& CFileHandleArchive::operator=(const CFileHandleArchive& other) {
    if (this == &other) return *this;
    CFileHandle::operator=(other);
    CopyArchiveFields(other);
    return *this;
}

CFileHandleArchive::~CFileHandleArchive() = default;

void CFileHandleArchive::CopyArchiveFields(const CFileHandleArchive& other) {
    mMark = 0;
    mOffset = other.mOffset;
    mPhysicalSize = other.mPhysicalSize;
    mLogicalSize = other.mLogicalSize;
    mCompressionType = other.mCompressionType;
    mIsDirectory = other.mIsDirectory;
    mModDate = other.mModDate;
    mCRC = other.mCRC;
    mHasCRC = other.mHasCRC;
    mEncrypted = other.mEncrypted;
    if (mIsDirectory)
        mChildren = other.mChildren;
    else
        mChildren.clear();
}

const CString& CFileHandleArchive::GetFileName() const {
    std::lock_guard<std::recursive_mutex> lock(mCacheLock);
    if (mFileName.IsEmpty() && mURL) mFileName = CFileUtilities::CopyLastURLPathComponent(mURL);
    return mFileName;
}

long long CFileHandleArchive::GetFileForkPos(CFileForkType fork) const {
    (void)fork;
    return mForkRef == -1 ? -1 : mMark;
}

int CFileHandleArchive::SetFileForkPos(CFileForkType fork, long long offset, unsigned short mode) {
    (void)fork;
    if (mForkRef == -1) return kFileNotFoundErr;
    long long mark = 0;
    if (!NewMark(offset, mode, mMark, static_cast<long long>(mPhysicalSize), mark)) return kFileNotFoundErr;
    mMark = mark;
    return 0;
}

long long CFileHandleArchive::GetFileForkSize(CFileForkType fork, bool followLinks) const {
    (void)fork;
    (void)followLinks;
    return static_cast<long long>(mPhysicalSize);
}

int CFileHandleArchive::SetFileForkSize(CFileForkType, long long, unsigned short) { return kFilePermErr; }
int CFileHandleArchive::SetFileInfo(unsigned int, const FSCatalogInfo&) { return kFilePermErr; }
int CFileHandleArchive::SetCreationDate(const CDateTime&) { return kFilePermErr; }
int CFileHandleArchive::SetModificationDate(const CDateTime&) { return kFilePermErr; }
int CFileHandleArchive::CopyFile(CFileHandle*) { return kFilePermErr; }
int CFileHandleArchive::MoveFileTo(CFileHandle*) { return kFilePermErr; }
int CFileHandleArchive::RenameFile(const CString&, bool) { return kFilePermErr; }
AliasHandle CFileHandleArchive::CreateAlias(CFileHandle*) const { return nullptr; }

int CFileHandleArchive::GetFileInfo(unsigned int which, FSCatalogInfo& info) const {
    if (which & kFSCatInfoTextEncoding) info.textEncodingHint = 0;
    if (which & kFSCatInfoNodeFlags) info.nodeFlags = 0;
    // Members can never be changed: locked whether asked or not.
    info.nodeFlags |= kFSNodeLockedMask;
    if (mIsDirectory) info.nodeFlags |= kFSNodeIsDirectoryMask;
    if (which & kFSCatInfoVolume) info.volume = 0;
    if (which & kFSCatInfoParentDirID) info.parentDirID = 0;
    if (which & kFSCatInfoNodeID) info.nodeID = 0;
    if (which & kFSCatInfoCreateDate) info.createDate = GetCreationDate().GetTimeAsUTC();
    if (which & kFSCatInfoContentMod) info.contentModDate = GetModificationDate().GetTimeAsUTC();
    if (which & kFSCatInfoAttrMod) info.attributeModDate = CDateTime().GetTimeAsUTC();
    if (which & kFSCatInfoAccessDate) info.accessDate = CDateTime().GetTimeAsUTC();
    if (which & kFSCatInfoBackupDate) info.backupDate = CDateTime().GetTimeAsUTC();
    if (which & kFSCatInfoFinderInfo) std::memset(info.finderInfo, 0, sizeof info.finderInfo);
    if (which & kFSCatInfoValence) info.valence = static_cast<UInt32>(mChildren.size());
    if (which & kFSCatInfoDataSizes) {
        info.dataLogicalSize = mLogicalSize;
        info.dataPhysicalSize = mPhysicalSize;
    }
    if (which & kFSCatInfoSharingFlags) info.sharingFlags = 0;
    if (which & kFSCatInfoUserPrivs) info.userPrivileges = 0;
    if (which & kFSCatInfoUserAccess) info.permissions.userAccess |= 0x05;
    std::memset(info.extFinderInfo, 0, sizeof info.extFinderInfo);
    info.rsrcLogicalSize = 0;
    info.rsrcPhysicalSize = 0;
    return 0;
}

CFileSystemIterator* CFileHandleArchive::CreateFileIterator() const {
    if (!mFileSystem || !mFileSystem->IsArchive()) return nullptr;
    return new CFileSystemArchive::CFileSystemIteratorArchive(static_cast<const CFileSystemArchive*>(mFileSystem),
                                                              this);
}

CFileHandle* CFileHandleArchive::CreateRelative(CFURLRef url) const {
    if (!url) return nullptr;
    CFileHandle* handle = mFileSystem->CreateFileHandle(url);
    CFRelease(url);
    return handle;
}

CFileHandle* CFileHandleArchive::GetFileParent() const {
    if (!mFileSystem || !mURL) return nullptr;
    return CreateRelative(CFURLCreateCopyDeletingLastPathComponent(mFileSystem->GetCFAllocatorRef(), mURL));
}

CFileHandle* CFileHandleArchive::GetDirectoryChild(const CString& name) const {
    if (!mFileSystem || !mURL) return nullptr;
    return CreateRelative(
        CFURLCreateCopyAppendingPathComponent(mFileSystem->GetCFAllocatorRef(), mURL, name.GetCFString(), false));
}

// ---- CFileHandleZip ----

CFileHandleZip::CFileHandleZip(CFURLRef url, const CFileSystem* fileSystem, CFileHandle* source,
                               const CString& relativePath)
    : CFileHandleArchive(url, fileSystem), mSource(source), mRelativePath(relativePath) {}

CFileHandleZip::CFileHandleZip(const CFileHandleZip& other)
    : CFileHandleArchive(other),
      mSource(other.mSource ? other.mSource->Duplicate() : nullptr),
      mRelativePath(other.mRelativePath) {}

CFileHandleZip& CFileHandleZip::operator=(const CFileHandleZip& other) {
    if (this == &other) return *this;
    CFileHandleArchive::operator=(other);
    CFileHandle* source = other.mSource ? other.mSource->Duplicate() : nullptr;
    if (mSource) mSource->Release();
    mSource = source;
    mRelativePath = other.mRelativePath;
    return *this;
}

CFileHandleZip::~CFileHandleZip() {
    if (mSource) mSource->Release();
}

short CFileHandleZip::OpenFileFork(CFileForkType fork, short permission, bool create) {
    (void)create;
    if (fork != kCFileDataFork || (permission & 0xF) != kCFilePermRead || !mSource) return -1;
    // Encrypted members and methods without a decoder here cannot be read as
    // their contents.
    if (mEncrypted || (mCompressionType != kCFileCompressionNone && mCompressionType != kCFileCompressionZlib &&
                       mCompressionType != kCFileCompressionBzip2))
        return -1;
    // Open already: a second open of the source would fail and forget the first.
    if (GetFileForkRef(kCFileDataFork) != -1) return -1;
    mMark = 0;
    const short ref = mSource->OpenFileFork(kCFileDataFork, kCFilePermRead, false);
    SetFileForkRef(kCFileDataFork, ref);
    return ref;
}

int CFileHandleZip::FlushFileFork(CFileForkType) { return 0; }

int CFileHandleZip::CloseFileFork(CFileForkType fork) {
    if (fork != kCFileDataFork) return kFileNotFoundErr;
    const int status = mSource ? mSource->CloseFileFork(kCFileDataFork) : kFileNotFoundErr;
    SetFileForkRef(kCFileDataFork, -1);
    return status;
}

int CFileHandleZip::ReadFileFork(void* buffer, long long* count, long long offset, unsigned short mode) {
    if (!count) return kFileParamErr;
    if (!(offset == 0 && (mode & kCFilePosOriginMask) == kCFilePosFromMark) &&
        SetFileForkPos(kCFileDataFork, offset, mode) != 0) {
        *count = 0;
        return kFileNotFoundErr;
    }
    const long long n = std::min(*count, static_cast<long long>(mPhysicalSize) - mMark);
    if (n <= 0 || !mSource) {
        *count = 0;
        return n <= 0 ? 0 : kFileNotFoundErr;
    }
    long long got = n;
    int status = mSource->ReadFileFork(buffer, &got, static_cast<long long>(mOffset) + mMark,
                                       static_cast<unsigned short>((mode & kCFileCacheMask) | kCFilePosFromStart));
    if (got < 0) got = 0;
    // A stored member read through from its start is checked against its
    // CRC-32 when the last byte arrives: damaged bytes are not a success.
    if (mHasCRC && mCompressionType == kCFileCompressionNone) {
        if (mMark == 0) {
            mCheckedBytes = 0;
            mRunningCRC = 0;
        }
        if (mCheckedBytes == mMark) {
            mRunningCRC = static_cast<std::uint32_t>(
                crc32(mRunningCRC, static_cast<const Bytef*>(buffer), static_cast<uInt>(got)));
            mCheckedBytes += got;
            if (status == 0 && mCheckedBytes == static_cast<long long>(mPhysicalSize) && mRunningCRC != mCRC)
                status = kFileIOErr;
        } else {
            mCheckedBytes = -1;
        }
    }
    mMark += got;
    *count = got;
    // The directory promised these bytes: an archive cut short is an error,
    // not the member's end.
    if (status == 0 && got < n) status = kFileIOErr;
    return status;
}

int CFileHandleZip::WriteFileFork(const void*, long long* count, long long, unsigned short, bool) {
    if (count) *count = 0;
    return kFilePermErr;
}

int CFileHandleZip::AppendFileFork(const void*, long long* count) {
    if (count) *count = 0;
    return kFilePermErr;
}

int CFileHandleZip::ReadFileForkAsync(void* context, CFileAsyncCompletion completion, void* buffer, long long count,
                                      long long offset, unsigned short mode) {
    int status = 0;
    long long n = 0;
    if (!(offset == 0 && (mode & kCFilePosOriginMask) == kCFilePosFromMark) &&
        SetFileForkPos(kCFileDataFork, offset, mode) != 0) {
        status = kFileNotFoundErr;
    } else {
        n = std::min(count, static_cast<long long>(mPhysicalSize) - mMark);
        if (n <= 0) status = kFileEOFErr;
        else if (!mSource) status = kFileNotFoundErr;
    }
    if (status != 0) {
        if (completion) completion(static_cast<short>(status), 0, context);
        return status;
    }
    const long long start = static_cast<long long>(mOffset) + mMark;
    mMark += n;
    return mSource->ReadFileForkAsync(context, completion, buffer, n, start,
                                      static_cast<unsigned short>((mode & kCFileCacheMask) | kCFilePosFromStart));
}

int CFileHandleZip::WriteFileForkAsync(void* context, CFileAsyncCompletion completion, const void*, long long,
                                       long long, unsigned short, bool) {
    if (completion) completion(kFilePermErr, 0, context);
    return kFilePermErr;
}

int CFileHandleZip::OpenFileMap(short) { return OpenFileFork(kCFileDataFork, kCFilePermRead, false); }

unsigned char* CFileHandleZip::MapFilePage(int, long long offset, long long length, short) {
    if (offset < 0 || length < 0) return nullptr;
    const long long n = std::min(length, static_cast<long long>(mPhysicalSize) - offset);
    if (n < 0) return nullptr;
    unsigned char* page = new unsigned char[n > 0 ? n : 1];
    long long got = n;
    const int status = ReadFileFork(page, &got, offset, kCFilePosFromStart | kCFileNoCache);
    if (status != 0 || got != n) {
        delete[] page;
        return nullptr;
    }
    return page;
}

int CFileHandleZip::UnmapFilePage(int, unsigned char* page, long long, short) {
    delete[] page;
    return 0;
}

int CFileHandleZip::CloseFileMap(int) { return CloseFileFork(kCFileDataFork); }

int CFileHandleZip::GetFileInfo(unsigned int which, FSCatalogInfo& info) const {
    if (!mSource) return kFileNotFoundErr;
    const int status = mSource->GetFileInfo(which, info);
    if (status != 0) return status;
    return CFileHandleArchive::GetFileInfo(which, info);
}

int CFileHandleZip::CreateFileFork(CFileForkType, CFileSystemScript) { return kFilePermErr; }

CFileHandle* CFileHandleZip::Duplicate() const { return new CFileHandleZip(*this); }
