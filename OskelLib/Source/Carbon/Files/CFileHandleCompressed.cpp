#include "Carbon/Files/CFileHandleCompressed.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <bzlib.h>
#include <zlib.h>

namespace {

// The application's reverse-DNS prefix for queue labels.
constexpr const char* kQueuePrefix = "com.oskel";

dispatch_queue_t MakeQueue(const char* suffix) {
    const std::string label = std::string(kQueuePrefix) + suffix;
    return dispatch_queue_create(label.c_str(), DISPATCH_QUEUE_SERIAL);
}

}  // namespace

struct CFileHandleCompressed::ReadRecord {
    CFileHandleCompressed* handle;
    void* buffer;
    long long count;
    long long offset;
    unsigned short mode;
    CFileAsyncCompletion completion;
    void* context;
    int status;
};

CFileHandleCompressed::CFileHandleCompressed(unsigned long long size, CFileHandle* source, const char* queueSuffix)
    : CFileHandle(*source), mSource(source), mSize(size), mQueue(MakeQueue(queueSuffix)) {
    std::memset(mInput, 0, sizeof mInput);
    std::memset(mScratch, 0, sizeof mScratch);
}

CFileHandleCompressed::CFileHandleCompressed(const CFileHandleCompressed& other, const char* queueSuffix)
    : CFileHandle(other),
      mSource(other.mSource->Duplicate()),
      mSize(other.mSize),
      mExpectedCRC(other.mExpectedCRC),
      mCheckCRC(other.mCheckCRC),
      mQueue(MakeQueue(queueSuffix)) {
    std::memset(mInput, 0, sizeof mInput);
    std::memset(mScratch, 0, sizeof mScratch);
}

CFileHandleCompressed::~CFileHandleCompressed() {
    if (mQueue) dispatch_release(mQueue);
    if (mSource) mSource->Release();
}

void CFileHandleCompressed::EndStreamIfOpen() {
    if (mStreamOpen) StreamEnd();
    mStreamOpen = false;
}

short CFileHandleCompressed::OpenFileFork(CFileForkType fork, short permission, bool create) {
    const short ref = mSource->OpenFileFork(fork, permission, create);
    if (fork == kCFileDataFork && ref != -1) {
        SetFileForkRef(fork, ref);
        if (!mStreamOpen) {
            // The source starts at its beginning: so do the stream and the mark.
            mStreamOpen = StreamInit();
            mMark = mProduced = 0;
            mRunningCRC = 0;
            mInUsed = mInFilled = 0;
        }
    }
    return ref;
}

int CFileHandleCompressed::CloseFileFork(CFileForkType fork) {
    if (fork == kCFileDataFork) {
        SetFileForkRef(fork, -1);
        EndStreamIfOpen();
    }
    return mSource->CloseFileFork(fork);
}

long long CFileHandleCompressed::GetFileForkPos(CFileForkType fork) const {
    return fork == kCFileDataFork ? mMark : mSource->GetFileForkPos(fork);
}

long long CFileHandleCompressed::GetFileForkSize(CFileForkType fork, bool followLinks) const {
    return fork == kCFileDataFork ? static_cast<long long>(mSize) : mSource->GetFileForkSize(fork, followLinks);
}

int CFileHandleCompressed::SetFileForkSize(CFileForkType fork, long long size, unsigned short mode) {
    return fork == kCFileDataFork ? kFilePermErr : mSource->SetFileForkSize(fork, size, mode);
}

int CFileHandleCompressed::RestartStream() {
    EndStreamIfOpen();
    if (!StreamInit()) return kFileIOErr;
    mStreamOpen = true;
    mInUsed = mInFilled;
    mProduced = 0;
    mRunningCRC = 0;
    return mSource->SetFileForkPos(kCFileDataFork, 0, kCFilePosFromStart);
}

int CFileHandleCompressed::Refill() {
    long long count = kBufferSize;
    const int status = mSource->ReadFileFork(mInput, &count, 0, kCFilePosFromMark);
    mInFilled = static_cast<unsigned short>(std::clamp<long long>(count, 0, kBufferSize));
    mInUsed = 0;
    return status;
}

int CFileHandleCompressed::SetFileForkPos(CFileForkType fork, long long offset, unsigned short mode) {
    if (fork != kCFileDataFork) return mSource->SetFileForkPos(fork, offset, mode);
    long long target = 0;
    switch (mode & kCFilePosOriginMask) {
        case kCFilePosFromMark: target = mMark + offset; break;
        case kCFilePosFromLEOF: target = static_cast<long long>(mSize) + offset; break;
        case kCFilePosFromStart: target = offset; break;
        default: return kFileNotFoundErr;
    }
    // Before the start there is nothing to read.
    if (target < 0) return kFilePosErr;
    mMark = target;
    // Beyond the end nothing is decompressed: reads there return no bytes.
    const long long stop = std::min(target, static_cast<long long>(mSize));
    if (stop < mProduced || !mStreamOpen) {
        const int status = RestartStream();
        if (status != 0) return status;
    }
    while (mProduced < stop) {
        if (mSource->GetFileForkRef(kCFileDataFork) == -1) break;
        if (mInUsed >= mInFilled) {
            const int status = Refill();
            if (status != 0 && status != kFileEOFErr) return status;
        }
        const unsigned short usedBefore = mInUsed;
        size_t produced = 0;
        if (!StreamStep(mScratch, static_cast<size_t>(std::min<long long>(stop - mProduced, kBufferSize)), produced))
            return kFileIOErr;
        mRunningCRC = static_cast<std::uint32_t>(crc32(mRunningCRC, mScratch, static_cast<uInt>(produced)));
        mProduced += static_cast<long long>(produced);
        // A stream that ends before the size it was given: stop, not spin.
        if (produced == 0 && mInUsed == usedBefore) return kFileEOFErr;
    }
    if (target == 0 && mInUsed >= mInFilled && mSource->GetFileForkRef(kCFileDataFork) != -1) {
        const int status = Refill();
        if (status != 0 && status != kFileEOFErr) return status;
    }
    return 0;
}

int CFileHandleCompressed::ReadData(void* buffer, long long* count, long long offset, unsigned short mode) {
    if (!count) return kFileParamErr;
    const long long asked = *count;
    *count = 0;
    int status = SetFileForkPos(kCFileDataFork, offset, mode);
    if (status != 0) return status;
    const long long want = std::max<long long>(0, std::min(asked, static_cast<long long>(mSize) - mMark));
    long long done = 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    while (done < want && status == 0) {
        int pending = 0;
        if (mInUsed >= mInFilled) {
            const int fill = Refill();
            if (fill == kFileEOFErr && mInFilled > 0)
                pending = kFileEOFErr;
            else if (fill != 0) {
                status = fill;
                break;
            }
        }
        const unsigned short usedBefore = mInUsed;
        size_t produced = 0;
        const bool ok = StreamStep(out + done, static_cast<size_t>(want - done), produced);
        mRunningCRC = static_cast<std::uint32_t>(crc32(mRunningCRC, out + done, static_cast<uInt>(produced)));
        done += static_cast<long long>(produced);
        mMark += static_cast<long long>(produced);
        mProduced += static_cast<long long>(produced);
        if (!ok)
            status = kFileIOErr;
        else if (produced == 0 && mInUsed == usedBefore)
            status = kFileEOFErr;  // the stored stream ends before its size
        else
            status = pending;
    }
    if (status == kFileEOFErr && done == asked) status = 0;
    // The whole data has come out: it must be what was stored.
    if (status == 0 && mCheckCRC && done > 0 && mProduced == static_cast<long long>(mSize) &&
        mRunningCRC != mExpectedCRC)
        status = kFileIOErr;
    *count = done;
    return status;
}

void CFileHandleCompressed::RunRead(void* context) {
    ReadRecord* record = static_cast<ReadRecord*>(context);
    record->status = record->handle->ReadData(record->buffer, &record->count, record->offset, record->mode);
}

void CFileHandleCompressed::RunAsyncRead(void* context) {
    ReadRecord* record = static_cast<ReadRecord*>(context);
    RunRead(record);
    if (record->completion)
        record->completion(static_cast<short>(record->status), record->count, record->context);
    delete record;
}

int CFileHandleCompressed::ReadFileFork(void* buffer, long long* count, long long offset, unsigned short mode) {
    if (!count) return kFileParamErr;
    ReadRecord record{this, buffer, *count, offset, mode, nullptr, nullptr, 0};
    dispatch_sync_f(mQueue, &record, &RunRead);
    *count = record.count;
    return record.status;
}

int CFileHandleCompressed::ReadFileForkAsync(void* context, CFileAsyncCompletion completion, void* buffer,
                                             long long count, long long offset, unsigned short mode) {
    dispatch_async_f(mQueue, new ReadRecord{this, buffer, count, offset, mode, completion, context, 0},
                     &RunAsyncRead);
    return 0;
}

int CFileHandleCompressed::WriteFileFork(const void*, long long* count, long long, unsigned short, bool) {
    if (count) *count = 0;
    return kFilePermErr;
}

int CFileHandleCompressed::AppendFileFork(const void*, long long* count) {
    if (count) *count = 0;
    return kFilePermErr;
}

int CFileHandleCompressed::WriteFileForkAsync(void*, CFileAsyncCompletion, const void*, long long, long long,
                                              unsigned short, bool) {
    return kFilePermErr;
}

int CFileHandleCompressed::OpenFileMap(short kind) {
    const int map = mSource->OpenFileMap(kind);
    if (map != -1 && !mStreamOpen) {
        mStreamOpen = StreamInit();
        mMark = mProduced = 0;
        mRunningCRC = 0;
        mInUsed = mInFilled = 0;
    }
    return map;
}

unsigned char* CFileHandleCompressed::MapFilePage(int, long long offset, long long length, short) {
    if (length < 0 || offset < 0) return nullptr;
    unsigned char* page = new unsigned char[length > 0 ? length : 1];
    long long count = length;
    const int status = ReadFileFork(page, &count, offset, kCFilePosFromStart);
    if (status != 0 || count < length) {
        delete[] page;
        return nullptr;
    }
    return page;
}

int CFileHandleCompressed::UnmapFilePage(int, unsigned char* page, long long, short) {
    delete[] page;
    return 0;
}

int CFileHandleCompressed::CloseFileMap(int map) {
    EndStreamIfOpen();
    return mSource->CloseFileMap(map);
}

// ---- zlib ----

CFileHandleZlib::CFileHandleZlib(unsigned long long size, CFileHandle* source)
    : CFileHandleCompressed(size, source, ".cfilehandlezlib"), mStream(new z_stream{}) {}

CFileHandleZlib::CFileHandleZlib(const CFileHandleZlib& other)
    : CFileHandleCompressed(other, ".cfilehandlezlib"), mStream(new z_stream{}) {}

CFileHandleZlib::~CFileHandleZlib() {
    EndStreamIfOpen();
    delete static_cast<z_stream*>(mStream);
}

bool CFileHandleZlib::StreamInit() {
    z_stream* stream = static_cast<z_stream*>(mStream);
    *stream = z_stream{};
    return inflateInit2(stream, -15) == Z_OK;
}

void CFileHandleZlib::StreamEnd() { inflateEnd(static_cast<z_stream*>(mStream)); }

bool CFileHandleZlib::StreamStep(unsigned char* out, size_t room, size_t& produced) {
    room = std::min<size_t>(room, 1u << 30);  // the stream counts in 32 bits
    z_stream* stream = static_cast<z_stream*>(mStream);
    stream->next_in = mInput + mInUsed;
    stream->avail_in = static_cast<uInt>(mInFilled - mInUsed);
    stream->next_out = out;
    stream->avail_out = static_cast<uInt>(room);
    const int result = inflate(stream, Z_SYNC_FLUSH);
    produced = room - stream->avail_out;
    mInUsed = static_cast<unsigned short>(mInFilled - stream->avail_in);
    return result >= 0 || result == Z_BUF_ERROR;
}

// ---- bzip2 ----

CFileHandleBZip2::CFileHandleBZip2(unsigned long long size, CFileHandle* source)
    : CFileHandleCompressed(size, source, ".CFileHandleBZip2"), mStream(new bz_stream{}) {}

CFileHandleBZip2::CFileHandleBZip2(const CFileHandleBZip2& other)
    : CFileHandleCompressed(other, ".CFileHandleBZip2"), mStream(new bz_stream{}) {}

CFileHandleBZip2::~CFileHandleBZip2() {
    EndStreamIfOpen();
    delete static_cast<bz_stream*>(mStream);
}

bool CFileHandleBZip2::StreamInit() {
    bz_stream* stream = static_cast<bz_stream*>(mStream);
    *stream = bz_stream{};
    return BZ2_bzDecompressInit(stream, 0, 0) == BZ_OK;
}

void CFileHandleBZip2::StreamEnd() { BZ2_bzDecompressEnd(static_cast<bz_stream*>(mStream)); }

bool CFileHandleBZip2::StreamStep(unsigned char* out, size_t room, size_t& produced) {
    room = std::min<size_t>(room, 1u << 30);
    bz_stream* stream = static_cast<bz_stream*>(mStream);
    stream->next_in = reinterpret_cast<char*>(mInput + mInUsed);
    stream->avail_in = static_cast<unsigned int>(mInFilled - mInUsed);
    stream->next_out = reinterpret_cast<char*>(out);
    stream->avail_out = static_cast<unsigned int>(room);
    const int result = BZ2_bzDecompress(stream);
    produced = room - stream->avail_out;
    mInUsed = static_cast<unsigned short>(mInFilled - stream->avail_in);
    return result == BZ_OK || result == BZ_STREAM_END;
}
