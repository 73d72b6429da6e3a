#include <algorithm>
#include <atomic>

#include "Carbon/Files/CFileHandleArchive.h"

struct CFileHandleSplit::CSplitAsyncRead {
    std::atomic<int> outstanding;
    std::atomic<long long> total{0};
    std::atomic<int> status{0};
    CFileAsyncCompletion completion;
    void* context;

    // One part finished (or will never run): the last one reports.
    static void Finished(CSplitAsyncRead* record, short status, long long count) {
        record->total.fetch_add(count, std::memory_order_acq_rel);
        int none = 0;
        if (status != 0) record->status.compare_exchange_strong(none, status, std::memory_order_acq_rel);
        if (record->outstanding.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (record->completion)
                record->completion(static_cast<short>(record->status.load(std::memory_order_acquire)),
                                   record->total.load(std::memory_order_acquire), record->context);
            delete record;
        }
    }
    static void PartDone(short status, long long count, void* context) {
        Finished(static_cast<CSplitAsyncRead*>(context), status, count);
    }
};

CFileHandleSplit::CFileHandleSplit(CFileHandle* first, CFileHandle* second)
    : mFirst(first), mSecond(second) {
    // Named like the first part: URL, file system and cached path.
    if (first) CFileHandle::operator=(*first);
}

CFileHandleSplit::CFileHandleSplit(const CFileHandleSplit& other)
    : CFileHandle(other),
      mFirst(other.mFirst ? other.mFirst->Duplicate() : nullptr),
      mSecond(other.mSecond ? other.mSecond->Duplicate() : nullptr) {}

CFileHandleSplit::~CFileHandleSplit() {
    if (mFirst) mFirst->Release();
    if (mSecond) mSecond->Release();
}

// ---- questions ----

bool CFileHandleSplit::IsSpecified() const { return mFirst && mSecond && mFirst->IsSpecified() && mSecond->IsSpecified(); }
bool CFileHandleSplit::HasFileFork(CFileForkType fork) const {
    return mFirst && mSecond && mFirst->HasFileFork(fork) && mSecond->HasFileFork(fork);
}
bool CFileHandleSplit::Exists() const { return mFirst && mSecond && mFirst->Exists() && mSecond->Exists(); }
bool CFileHandleSplit::FileExists() const { return mFirst && mSecond && mFirst->FileExists() && mSecond->FileExists(); }

#define TZ_SPLIT_EITHER(name)                                                              \
    bool CFileHandleSplit::name() const {                                                  \
        return (mFirst && mFirst->name()) || (mSecond && mSecond->name());                 \
    }
TZ_SPLIT_EITHER(IsVolume)
TZ_SPLIT_EITHER(IsLocked)
TZ_SPLIT_EITHER(IsVisible)
TZ_SPLIT_EITHER(IsAlias)
TZ_SPLIT_EITHER(IsSymbolicLink)
TZ_SPLIT_EITHER(IsApplication)
TZ_SPLIT_EITHER(IsArchived)
TZ_SPLIT_EITHER(IsCompressed)
#undef TZ_SPLIT_EITHER

const CString& CFileHandleSplit::GetFileName() const {
    if (mFirst) return mFirst->GetFileName();
    return mFileName;
}
int CFileHandleSplit::GetFileInfo(unsigned int which, FSCatalogInfo& info) const {
    return mFirst ? mFirst->GetFileInfo(which, info) : kFileNotFoundErr;
}
short CFileHandleSplit::GetFileVolumeRefNum() const { return mFirst ? mFirst->GetFileVolumeRefNum() : -1; }
CDateTime CFileHandleSplit::GetCreationDate() const { return mFirst ? mFirst->GetCreationDate() : CDateTime(); }
CDateTime CFileHandleSplit::GetModificationDate() const {
    return mFirst ? mFirst->GetModificationDate() : CDateTime();
}
CFileHandle* CFileHandleSplit::GetFileParent() const { return mFirst ? mFirst->GetFileParent() : nullptr; }

// ---- opening ----

short CFileHandleSplit::OpenFileFork(CFileForkType fork, short permission, bool create) {
    if (fork != kCFileDataFork || !mFirst || !mSecond) return -1;
    const short ref = mFirst->OpenFileFork(fork, permission, create);
    if (ref == -1) return -1;
    // A missing or unreadable second part: nothing is left open.
    if (mSecond->OpenFileFork(fork, permission, create) == -1) {
        mFirst->CloseFileFork(fork);
        return -1;
    }
    SetFileForkRef(fork, ref);
    return ref;
}

int CFileHandleSplit::FlushFileFork(CFileForkType fork) {
    if (!mFirst || !mSecond) return kFileNotFoundErr;
    const int status = mFirst->FlushFileFork(fork);
    return status != 0 ? status : mSecond->FlushFileFork(fork);
}

int CFileHandleSplit::CloseFileFork(CFileForkType fork) {
    const int first = mFirst ? mFirst->CloseFileFork(fork) : kFileNotFoundErr;
    const int second = mSecond ? mSecond->CloseFileFork(fork) : kFileNotFoundErr;
    SetFileForkRef(kCFileDataFork, -1);
    return first != 0 ? first : second;
}

// ---- position and size ----

long long CFileHandleSplit::GetFileForkPos(CFileForkType fork) const { return fork != kCFileDataFork ? 0 : mMark; }

int CFileHandleSplit::SetFileForkPos(CFileForkType fork, long long offset, unsigned short mode) {
    if (fork != kCFileDataFork) return kFilePermErr;
    long long mark = 0;
    switch (mode & kCFilePosOriginMask) {
        case kCFilePosFromMark: mark = mMark + offset; break;
        case kCFilePosFromLEOF: mark = GetFileForkSize(kCFileDataFork, true) + offset; break;
        case kCFilePosFromStart: mark = offset; break;
        default: return kFileNotFoundErr;
    }
    // Before the start would read from the first part at a negative offset.
    if (mark < 0) return kFilePosErr;
    mMark = mark;
    return 0;
}

long long CFileHandleSplit::GetFileForkSize(CFileForkType fork, bool followLinks) const {
    if (fork != kCFileDataFork || !mFirst || !mSecond) return 0;
    return mFirst->GetFileForkSize(fork, followLinks) + mSecond->GetFileForkSize(fork, followLinks);
}

long long CFileHandleSplit::GetFileSize() const {
    if (!mFirst || !mSecond) return 0;
    return mFirst->GetFileSize() + mSecond->GetFileSize();
}

void CFileHandleSplit::Plan(long long count, long long& n, long long& a) const {
    const long long firstSize = mFirst->GetFileForkSize(kCFileDataFork, true);
    n = std::max(0LL, std::min(count, GetFileForkSize(kCFileDataFork, true) - mMark));
    a = std::max(0LL, std::min(n, firstSize - mMark));
}

// ---- reading ----

int CFileHandleSplit::ReadFileFork(void* buffer, long long* count, long long offset, unsigned short mode) {
    if (!count) return kFileParamErr;
    if (!mFirst || !mSecond) {
        *count = 0;
        return kFileIOErr;
    }
    const int positioned = SetFileForkPos(kCFileDataFork, offset, mode);
    if (positioned != 0) {
        *count = 0;
        return positioned;
    }
    const long long asked = *count;
    long long n = 0, a = 0;
    Plan(asked, n, a);
    const long long b = n - a;
    const long long firstSize = mFirst->GetFileForkSize(kCFileDataFork, true);
    int status = 0;
    if (a > 0) {
        long long got = a;
        mFirst->ReadFileFork(buffer, &got, mMark, kCFilePosFromStart);
        if (got < a) status = kFileIOErr;
    }
    if (b > 0 && status == 0) {
        long long got = b;
        mSecond->ReadFileFork(static_cast<unsigned char*>(buffer) + a, &got, mMark + a - firstSize,
                              kCFilePosFromStart);
        if (got < b) status = kFileIOErr;
    }
    if (status == 0 && n < asked) status = kFileEOFErr;
    mMark += n;
    *count = n;
    return status;
}

int CFileHandleSplit::ReadFileForkAsync(void* context, CFileAsyncCompletion completion, void* buffer,
                                        long long count, long long offset, unsigned short mode) {
    if (!mFirst || !mSecond) return kFileIOErr;
    const int positioned = SetFileForkPos(kCFileDataFork, offset, mode);
    if (positioned != 0) return positioned;
    long long n = 0, a = 0;
    Plan(count, n, a);
    const long long b = n - a;
    const long long firstSize = mFirst->GetFileForkSize(kCFileDataFork, true);
    const int parts = (a > 0 ? 1 : 0) + (b > 0 ? 1 : 0);
    const int result = n < count ? kFileEOFErr : 0;
    if (parts == 0) {
        // Nothing to read: no part would ever report, so report here.
        if (completion) completion(static_cast<short>(result), 0, context);
        return result;
    }
    auto* record = new CSplitAsyncRead{};
    record->outstanding.store(parts, std::memory_order_relaxed);
    record->completion = completion;
    record->context = context;
    const long long mark = mMark;
    int status = 0;
    bool secondPending = b > 0;
    if (a > 0) {
        status = mFirst->ReadFileForkAsync(record, CSplitAsyncRead::PartDone, buffer, a, mark, kCFilePosFromStart);
        if (status != 0 && status != kFileEOFErr) {
            // A start that failed does not call back and nothing is in
            // flight: the caller hears of it from the result alone.
            delete record;
            return status;
        }
    }
    if (secondPending) {
        status = mSecond->ReadFileForkAsync(record, CSplitAsyncRead::PartDone, static_cast<unsigned char*>(buffer) + a,
                                            b, mark + a - firstSize, kCFilePosFromStart);
        if (status != 0 && status != kFileEOFErr) {
            // The first part may still be filling the buffer: its completion
            // reports this failure to the caller once it is free again.
            if (a > 0)
                CSplitAsyncRead::Finished(record, static_cast<short>(status), 0);
            else
                delete record;
            return status;
        }
    }
    mMark += n;
    return result;
}

unsigned char* CFileHandleSplit::MapFilePage(int, long long offset, long long length, short) {
    if (!mFirst || !mSecond || offset < 0 || length < 0) return nullptr;
    const long long firstSize = mFirst->GetFileForkSize(kCFileDataFork, true);
    unsigned char* page = new unsigned char[length > 0 ? length : 1];
    const long long a = std::min(length, firstSize - offset);
    bool complete = true;
    if (a > 0) {
        long long got = a;
        mFirst->ReadFileFork(page, &got, offset, kCFilePosFromStart);
        complete = got == a;
    }
    const long long done = std::max(0LL, a);
    const long long rest = length - done;
    if (complete && rest > 0) {
        long long got = rest;
        mSecond->ReadFileFork(page + done, &got, offset + done - firstSize, kCFilePosFromStart);
        complete = got == rest;
    }
    if (!complete) {
        delete[] page;
        return nullptr;
    }
    return page;
}

int CFileHandleSplit::UnmapFilePage(int, unsigned char* page, long long, short) {
    delete[] page;
    return 0;
}

int CFileHandleSplit::OpenFileMap(short kind) {
    if (mFirstMap != -1 && mSecondMap != -1) return mFirstMap;
    if (!mFirst || !mSecond) return -1;
    const int first = mFirst->OpenFileMap(kind);
    if (first == -1) return -1;
    const int second = mSecond->OpenFileMap(kind);
    if (second == -1) {
        mFirst->CloseFileMap(first);
        return -1;
    }
    mFirstMap = first;
    mSecondMap = second;
    return first;
}

int CFileHandleSplit::CloseFileMap(int) {
    if (mFirst && mFirstMap != -1) mFirst->CloseFileMap(mFirstMap);
    const int status = mSecond && mSecondMap != -1 ? mSecond->CloseFileMap(mSecondMap) : kFileNotFoundErr;
    mFirstMap = -1;
    mSecondMap = -1;
    return status;
}

// ---- changes: never ----

int CFileHandleSplit::SetFileForkSize(CFileForkType, long long, unsigned short) { return kFilePermErr; }
int CFileHandleSplit::WriteFileFork(const void*, long long* count, long long, unsigned short, bool) {
    if (count) *count = 0;
    return kFilePermErr;
}
int CFileHandleSplit::AppendFileFork(const void*, long long* count) {
    if (count) *count = 0;
    return kFilePermErr;
}
int CFileHandleSplit::WriteFileForkAsync(void*, CFileAsyncCompletion, const void*, long long, long long,
                                         unsigned short, bool) {
    return kFilePermErr;
}
int CFileHandleSplit::SetFileInfo(unsigned int, const FSCatalogInfo&) { return kFilePermErr; }
int CFileHandleSplit::SetCreationDate(const CDateTime&) { return kFilePermErr; }
int CFileHandleSplit::SetModificationDate(const CDateTime&) { return kFilePermErr; }
int CFileHandleSplit::CreateFileFork(CFileForkType, CFileSystemScript) { return kFilePermErr; }
int CFileHandleSplit::DeleteFile() { return kFilePermErr; }
int CFileHandleSplit::CopyFile(CFileHandle*) { return kFilePermErr; }
int CFileHandleSplit::MoveFileTo(CFileHandle*) { return kFilePermErr; }
int CFileHandleSplit::RenameFile(const CString&, bool) { return kFilePermErr; }
int CFileHandleSplit::CreateDirectory() { return kFilePermErr; }
AliasHandle CFileHandleSplit::CreateAlias(CFileHandle*) const { return nullptr; }
CFileSystemIterator* CFileHandleSplit::CreateFileIterator() const { return nullptr; }
CFileHandle* CFileHandleSplit::GetDirectoryChild(const CString&) const { return nullptr; }

CFileHandle* CFileHandleSplit::Duplicate() const { return new CFileHandleSplit(*this); }

void CFileHandleSplit::Touched() {
    if (mFirst) mFirst->Touched();
    if (mSecond) mSecond->Touched();
}
