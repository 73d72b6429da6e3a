#pragma once
// Read-only handles that present a compressed stream (a deflated or bzip2
// zip member) as a file of its uncompressed size. Reads decompress straight
// into the caller's buffer; forward positioning decompresses and throws the
// bytes away, backward positioning starts the stream again. Every read runs
// on the handle's own serial queue, so asynchronous and synchronous reads of
// one handle keep their order and never touch the stream at the same time.

#include <cstdint>
#include <cstddef>

#include "Carbon/Files/CFileHandle.h"
#include "Dispatch/Dispatch.h"

class CFileHandleCompressed : public CFileHandle {
public:
    enum { kBufferSize = 32768 };

    ~CFileHandleCompressed() override;

    bool IsSpecified() const override { return mSource->IsSpecified(); }
    const CString& GetFileName() const override { return mSource->GetFileName(); }
    bool HasFileFork(CFileForkType fork) const override { return mSource->HasFileFork(fork); }
    short OpenFileFork(CFileForkType fork, short permission, bool create) override;
    int FlushFileFork(CFileForkType fork) override { return mSource->FlushFileFork(fork); }
    int CloseFileFork(CFileForkType fork) override;
    long long GetFileForkPos(CFileForkType fork) const override;
    int SetFileForkPos(CFileForkType fork, long long offset, unsigned short mode) override;
    long long GetFileForkSize(CFileForkType fork, bool followLinks) const override;
    int SetFileForkSize(CFileForkType fork, long long size, unsigned short mode) override;
    int ReadFileFork(void* buffer, long long* count, long long offset, unsigned short mode) override;
    int WriteFileFork(const void* buffer, long long* count, long long offset, unsigned short mode,
                      bool truncate) override;
    int AppendFileFork(const void* buffer, long long* count) override;
    int ReadFileForkAsync(void* context, CFileAsyncCompletion completion, void* buffer, long long count,
                          long long offset, unsigned short mode) override;
    int WriteFileForkAsync(void* context, CFileAsyncCompletion completion, const void* buffer, long long count,
                           long long offset, unsigned short mode, bool truncate) override;
    int OpenFileMap(short kind) override;
    unsigned char* MapFilePage(int map, long long offset, long long length, short kind) override;
    int UnmapFilePage(int map, unsigned char* page, long long length, short kind) override;
    int CloseFileMap(int map) override;
    int GetFileInfo(unsigned int which, FSCatalogInfo& info) const override { return mSource->GetFileInfo(which, info); }
    int SetFileInfo(unsigned int which, const FSCatalogInfo& info) override { return mSource->SetFileInfo(which, info); }
    short GetFileVolumeRefNum() const override { return mSource->GetFileVolumeRefNum(); }
    CDateTime GetCreationDate() const override { return mSource->GetCreationDate(); }
    int SetCreationDate(const CDateTime& date) override { return mSource->SetCreationDate(date); }
    CDateTime GetModificationDate() const override { return mSource->GetModificationDate(); }
    int SetModificationDate(const CDateTime& date) override { return mSource->SetModificationDate(date); }
    int CreateFileFork(CFileForkType fork, CFileSystemScript script) override {
        return mSource->CreateFileFork(fork, script);
    }
    int DeleteFile() override { return mSource->DeleteFile(); }
    int CopyFile(CFileHandle* destination) override { return mSource->CopyFile(destination); }
    int MoveFileTo(CFileHandle* destination) override { return mSource->MoveFileTo(destination); }
    int RenameFile(const CString& newName, bool replace) override { return mSource->RenameFile(newName, replace); }
    int CreateDirectory() override { return mSource->CreateDirectory(); }
    AliasHandle CreateAlias(CFileHandle* base) const override { return mSource->CreateAlias(base); }
    CFileSystemIterator* CreateFileIterator() const override { return mSource->CreateFileIterator(); }
    bool Exists() const override { return mSource->Exists(); }
    bool FileExists() const override { return mSource->FileExists(); }
    bool DirectoryExists() const override { return mSource->DirectoryExists(); }
    bool IsVolume() const override { return mSource->IsVolume(); }
    bool IsLocked() const override { return mSource->IsLocked(); }
    bool IsVisible() const override { return mSource->IsVisible(); }
    bool IsAlias() const override { return mSource->IsAlias(); }
    bool IsSymbolicLink() const override { return mSource->IsSymbolicLink(); }
    bool IsApplication() const override { return mSource->IsApplication(); }
    bool IsArchived() const override { return mSource->IsArchived(); }
    bool IsCompressed() const override { return true; }
    CFileHandle* GetFileParent() const override { return mSource->GetFileParent(); }
    CFileHandle* GetDirectoryChild(const CString& name) const override { return mSource->GetDirectoryChild(name); }
    long long GetFileSize() const override { return static_cast<long long>(mSize); }
    void Touched() override { mSource->Touched(); }

    CFileHandle* GetSource() const { return mSource; }
    // The CRC-32 of the whole decompressed data: the read that completes it
    // fails (-36) when the bytes do not match.
    void SetExpectedCRC(std::uint32_t crc) {
        mExpectedCRC = crc;
        mCheckCRC = true;
    }

protected:
    // Takes over the caller's reference to `source`.
    CFileHandleCompressed(unsigned long long size, CFileHandle* source, const char* queueSuffix);
    // A closed copy on a duplicate of the other's source.
    CFileHandleCompressed(const CFileHandleCompressed& other, const char* queueSuffix);

    // The decompressor. Step decompresses from mInput[mInUsed, mInFilled)
    // into `out` (at most `room` bytes), advances mInUsed and reports the
    // bytes produced; false when the stream is damaged.
    virtual bool StreamInit() = 0;
    virtual void StreamEnd() = 0;
    virtual bool StreamStep(unsigned char* out, size_t room, size_t& produced) = 0;
    // For the subclass destructors: a virtual call is not possible in ours.
    void EndStreamIfOpen();

    unsigned char mInput[kBufferSize];
    unsigned short mInUsed = 0;
    unsigned short mInFilled = 0;
    bool mStreamOpen = false;

private:
    struct ReadRecord;
    static void RunRead(void* context);
    static void RunAsyncRead(void* context);
    int ReadData(void* buffer, long long* count, long long offset, unsigned short mode);
    int Refill();
    int RestartStream();

    CFileHandle* mSource = nullptr;
    long long mMark = 0;
    // Bytes the decompressor has produced since its start: equals the mark
    // except after positioning beyond the end, where nothing is decompressed.
    long long mProduced = 0;
    unsigned long long mSize = 0;
    std::uint32_t mExpectedCRC = 0;
    std::uint32_t mRunningCRC = 0;  // of the mProduced bytes
    bool mCheckCRC = false;
    dispatch_queue_t mQueue = nullptr;
    unsigned char mScratch[kBufferSize];
};

class CFileHandleZlib : public CFileHandleCompressed {
public:
    // A raw deflate stream (no zlib header), as zip stores it.
    CFileHandleZlib(unsigned long long size, CFileHandle* source);
    CFileHandleZlib(const CFileHandleZlib& other);
    CFileHandleZlib& operator=(const CFileHandleZlib&) = delete;
    ~CFileHandleZlib() override;
    CFileHandle* Duplicate() const override { return new CFileHandleZlib(*this); }

protected:
    bool StreamInit() override;
    void StreamEnd() override;
    bool StreamStep(unsigned char* out, size_t room, size_t& produced) override;

private:
    void* mStream = nullptr;  // z_stream, kept out of this header
};

class CFileHandleBZip2 : public CFileHandleCompressed {
public:
    CFileHandleBZip2(unsigned long long size, CFileHandle* source);
    CFileHandleBZip2(const CFileHandleBZip2& other);
    CFileHandleBZip2& operator=(const CFileHandleBZip2&) = delete;
    ~CFileHandleBZip2() override;
    CFileHandle* Duplicate() const override { return new CFileHandleBZip2(*this); }

protected:
    bool StreamInit() override;
    void StreamEnd() override;
    bool StreamStep(unsigned char* out, size_t room, size_t& produced) override;

private:
    void* mStream = nullptr;  // bz_stream
};
