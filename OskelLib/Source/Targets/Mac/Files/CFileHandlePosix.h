#pragma once
// The file handle over the host's POSIX file interface. Reads and writes go
// straight to pread/pwrite at the handle's own mark; asynchronous transfers
// run on the high-priority global dispatch queue.

#include <atomic>
#include <memory>

#include "Carbon/Files/CFileHandle.h"

class CFileSystemPosix;

class CFileHandlePosix : public CFileHandle {
public:
    // Closed: no descriptor, mark and size 0. Made by CFileSystemPosix.
    CFileHandlePosix(CFURLRef url, const CFileSystem* fileSystem);
    CFileHandlePosix(const CFileHandlePosix& other);
    CFileHandlePosix& operator=(const CFileHandlePosix& other);
    ~CFileHandlePosix() override;

    bool IsSpecified() const override;
    const CString& GetFileName() const override;
    bool HasFileFork(CFileForkType fork) const override;
    short OpenFileFork(CFileForkType fork, short permission, bool create) override;
    int FlushFileFork(CFileForkType fork) override;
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
    int GetFileInfo(unsigned int which, FSCatalogInfo& info) const override;
    int SetFileInfo(unsigned int which, const FSCatalogInfo& info) override;
    short GetFileVolumeRefNum() const override;
    CDateTime GetCreationDate() const override;
    int SetCreationDate(const CDateTime& date) override;
    CDateTime GetModificationDate() const override;
    int SetModificationDate(const CDateTime& date) override;
    int CreateFileFork(CFileForkType fork, CFileSystemScript script) override;
    int DeleteFile() override;
    int CopyFile(CFileHandle* destination) override;
    int MoveFileTo(CFileHandle* destination) override;
    int RenameFile(const CString& newName, bool replace) override;
    int CreateDirectory() override;
    AliasHandle CreateAlias(CFileHandle* base) const override;
    CFileSystemIterator* CreateFileIterator() const override;
    bool Exists() const override;
    bool FileExists() const override;
    bool DirectoryExists() const override;
    bool IsVolume() const override;
    bool IsLocked() const override;
    bool IsVisible() const override;
    bool IsAlias() const override;
    bool IsSymbolicLink() const override;
    bool IsApplication() const override;
    bool IsArchived() const override;
    bool IsCompressed() const override;
    CFileHandle* GetFileParent() const override;
    CFileHandle* GetDirectoryChild(const CString& name) const override;
    long long GetFileSize() const override;
    CFileHandle* Duplicate() const override;
    void Touched() override;

    int GetDescriptor() const { return mFD; }

private:
    void ApplyCacheHint(unsigned short mode);
    // The start of an asynchronous transfer for an offset and position mode.
    long long AsyncStart(long long offset, unsigned short mode) const;

    int mFD = -1;
    unsigned short mCacheMode = 0;
    long long mMark = 0;
    long long mSize = 0;
    // The window last advised for read-ahead: advice that repeats what the
    // kernel was told a few kilobytes ago costs a system call and does nothing.
    long long mAdvisedStart = 0;
    long long mAdvisedEnd = 0;
    // Asynchronous transfers still using mFD: closing waits for them, or a
    // descriptor number reused by the next open would be read or written.
    // Shared with the transfers, which may signal after the handle is gone.
    std::shared_ptr<std::atomic<int>> mInFlight = std::make_shared<std::atomic<int>>(0);
    void WaitForTransfers();
};
