#pragma once
// Archive members as read-only file handles. CFileHandleArchive answers from
// what the archive's directory says about a member; CFileHandleZip reads a
// zip member's stored bytes from its volume file; CFileHandleSplit joins two
// handles end to end for data that runs from one volume file into the next.

#include <cstdint>
#include <set>

#include "Carbon/Files/CFileHandle.h"

// Compression types of a member besides the zip method numbers.
enum : unsigned int {
    kCFileCompressionNone = 0,
    kCFileCompressionZlib = 0x5A4C4942,   // 'ZLIB'
    kCFileCompressionBzip2 = 0x425A4950,  // 'BZIP'
};

class CFileHandleArchive : public CFileHandle {
public:
    CFileHandleArchive();
    CFileHandleArchive(CFURLRef url, const CFileSystem* fileSystem);
    CFileHandleArchive(const CFileHandleArchive& other);
    CFileHandleArchive& operator=(const CFileHandleArchive& other);
    ~CFileHandleArchive() override;

    bool IsSpecified() const override { return true; }
    const CString& GetFileName() const override;
    bool HasFileFork(CFileForkType fork) const override { return fork == kCFileDataFork; }
    long long GetFileForkPos(CFileForkType fork) const override;
    int SetFileForkPos(CFileForkType fork, long long offset, unsigned short mode) override;
    long long GetFileForkSize(CFileForkType fork, bool followLinks) const override;
    int SetFileForkSize(CFileForkType fork, long long size, unsigned short mode) override;
    int GetFileInfo(unsigned int which, FSCatalogInfo& info) const override;
    int SetFileInfo(unsigned int which, const FSCatalogInfo& info) override;
    short GetFileVolumeRefNum() const override { return -1; }
    CDateTime GetCreationDate() const override { return mModDate; }
    int SetCreationDate(const CDateTime& date) override;
    CDateTime GetModificationDate() const override { return mModDate; }
    int SetModificationDate(const CDateTime& date) override;
    int DeleteFile() override { return kFilePermErr; }
    int CopyFile(CFileHandle* destination) override;
    int MoveFileTo(CFileHandle* destination) override;
    int RenameFile(const CString& newName, bool replace) override;
    int CreateDirectory() override { return kFilePermErr; }
    AliasHandle CreateAlias(CFileHandle* base) const override;
    CFileSystemIterator* CreateFileIterator() const override;
    bool Exists() const override { return true; }
    bool FileExists() const override { return !mIsDirectory; }
    bool DirectoryExists() const override { return mIsDirectory; }
    bool IsVolume() const override { return false; }
    bool IsLocked() const override { return true; }
    bool IsVisible() const override { return true; }
    bool IsAlias() const override { return false; }
    bool IsSymbolicLink() const override { return false; }
    bool IsApplication() const override { return false; }
    bool IsArchived() const override { return true; }
    bool IsCompressed() const override { return mCompressionType != kCFileCompressionNone; }
    CFileHandle* GetFileParent() const override;
    CFileHandle* GetDirectoryChild(const CString& name) const override;
    long long GetFileSize() const override { return static_cast<long long>(mPhysicalSize); }

    // What the archive's directory says; fork 0 is the only fork.
    void SetModDate(const CDateTime& date) { mModDate = date; }
    void SetFileOffset(CFileForkType fork, unsigned long long value) {
        if (fork == kCFileDataFork) mOffset = value;
    }
    void SetFilePhysicalSize(CFileForkType fork, unsigned long long value) {
        if (fork == kCFileDataFork) mPhysicalSize = value;
    }
    void SetFileLogicalSize(CFileForkType fork, unsigned long long value) {
        if (fork == kCFileDataFork) mLogicalSize = value;
    }
    void SetCompressionType(unsigned int type) { mCompressionType = type; }
    void SetIsDirectory(bool isDirectory) { mIsDirectory = isDirectory; }
    // A folder's children: relative paths in case-sensitive order.
    std::set<CString>& GetChildren() { return mChildren; }
    const std::set<CString>& GetChildren() const { return mChildren; }
    unsigned long long GetFileOffset(CFileForkType fork) const { return fork == kCFileDataFork ? mOffset : 0; }
    unsigned long long GetFilePhysicalSize(CFileForkType fork) const {
        return fork == kCFileDataFork ? mPhysicalSize : 0;
    }
    unsigned long long GetFileLogicalSize(CFileForkType fork) const {
        return fork == kCFileDataFork ? mLogicalSize : 0;
    }
    unsigned int GetCompressionType() const { return mCompressionType; }
    // The CRC-32 the directory gives for the member's bytes, and whether it is encrypted.
    void SetCRC(std::uint32_t crc) {
        mCRC = crc;
        mHasCRC = true;
    }
    bool HasCRC() const { return mHasCRC; }
    std::uint32_t GetCRC() const { return mCRC; }
    void SetEncrypted(bool encrypted) { mEncrypted = encrypted; }
    bool IsEncrypted() const { return mEncrypted; }

protected:
    // A new handle from the file system for a URL next to this one.
    CFileHandle* CreateRelative(CFURLRef url) const;

    CDateTime mModDate;
    long long mMark = 0;
    unsigned long long mOffset = 0;
    unsigned long long mPhysicalSize = 0;
    unsigned long long mLogicalSize = 0;
    unsigned int mCompressionType = kCFileCompressionNone;
    std::set<CString> mChildren;
    bool mIsDirectory = false;
    std::uint32_t mCRC = 0;
    bool mHasCRC = false;
    bool mEncrypted = false;

private:
    void CopyArchiveFields(const CFileHandleArchive& other);
};

class CFileHandleZip : public CFileHandleArchive {
public:
    // Takes over the caller's reference to `source` (the member's volume file,
    // or a split handle over two volume files).
    CFileHandleZip(CFURLRef url, const CFileSystem* fileSystem, CFileHandle* source, const CString& relativePath);
    // Duplicates the other's source: copies never share one.
    CFileHandleZip(const CFileHandleZip& other);
    CFileHandleZip& operator=(const CFileHandleZip& other);
    ~CFileHandleZip() override;

    short OpenFileFork(CFileForkType fork, short permission, bool create) override;
    int FlushFileFork(CFileForkType fork) override;
    int CloseFileFork(CFileForkType fork) override;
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
    int CreateFileFork(CFileForkType fork, CFileSystemScript script) override;
    CFileHandle* Duplicate() const override;
    void Touched() override {}

    const CString& GetRelativePath() const { return mRelativePath; }
    void SetRelativePath(const CString& path) { mRelativePath = path; }
    CFileHandle* GetSource() const { return mSource; }

private:
    CFileHandle* mSource = nullptr;
    CString mRelativePath;
    // Reads from the start onwards are checked against the member's CRC-32:
    // the bytes checked so far (-1 once a read skipped some) and their CRC.
    long long mCheckedBytes = 0;
    std::uint32_t mRunningCRC = 0;
};

class CFileHandleSplit : public CFileHandle {
public:
    // Named like `first`; takes over both references.
    CFileHandleSplit(CFileHandle* first, CFileHandle* second);
    CFileHandleSplit(const CFileHandleSplit& other);
    CFileHandleSplit& operator=(const CFileHandleSplit&) = delete;
    ~CFileHandleSplit() override;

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
    bool DirectoryExists() const override { return false; }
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

    CFileHandle* GetFirst() const { return mFirst; }
    CFileHandle* GetSecond() const { return mSecond; }

    // One asynchronous read over both parts; freed by the last part to finish.
    struct CSplitAsyncRead;

private:
    // Bytes of a read of `count` at the mark: n in all, a from the first part.
    void Plan(long long count, long long& n, long long& a) const;

    CFileHandle* mFirst = nullptr;
    CFileHandle* mSecond = nullptr;
    long long mMark = 0;
    int mFirstMap = -1;
    int mSecondMap = -1;
};
