#pragma once
// The porting layer's open-file object. A handle names one item (file or
// folder) by an absolute file URL, belongs to the file system that made it,
// and carries the state of the item's one open data stream (the data fork):
// a reference number, a position (the mark) and the size as it knows it.
//
// Handles are reference counted (Retain/Release); the count is atomic so
// that copies of a handle may be released on any thread. Status codes are
// Mac OS error numbers (see CFileTypes.h).

#include <atomic>
#include <mutex>

#include "Carbon/Files/CFileTypes.h"
#include "Carbon/Text/CString.h"
#include "Carbon/Time/CDateTime.h"
#include "CoreFoundation/CFURL.h"

class CFile;
class CFileSystem;
class CFileSystemIterator;

class CFileHandle {
public:
    // Empty: no URL, no file system, count 1, fork closed.
    CFileHandle();
    // Retains `url`.
    CFileHandle(CFURLRef url, const CFileSystem* fileSystem);
    // Copies URL, file system and POSIX path only (never the open fork, the
    // mark, the owner or the count); closes this handle's fork first.
    CFileHandle(const CFileHandle& other);
    CFileHandle& operator=(const CFileHandle& other);

    // ---- virtual operations (slot order) ----
    virtual bool IsSpecified() const = 0;
    virtual const CString& GetFileName() const = 0;
    virtual bool HasFileFork(CFileForkType fork) const = 0;
    // The fork's reference number, or -1.
    virtual short OpenFileFork(CFileForkType fork, short permission, bool create) = 0;
    virtual int FlushFileFork(CFileForkType fork) = 0;
    virtual int CloseFileFork(CFileForkType fork) = 0;
    virtual long long GetFileForkPos(CFileForkType fork) const = 0;
    virtual int SetFileForkPos(CFileForkType fork, long long offset, unsigned short mode) = 0;
    virtual long long GetFileForkSize(CFileForkType fork, bool followLinks) const = 0;
    virtual int SetFileForkSize(CFileForkType fork, long long size, unsigned short mode) = 0;
    // `count` is the bytes asked on entry and the bytes moved on return.
    virtual int ReadFileFork(void* buffer, long long* count, long long offset, unsigned short mode) = 0;
    virtual int WriteFileFork(const void* buffer, long long* count, long long offset, unsigned short mode,
                              bool truncate) = 0;
    virtual int AppendFileFork(const void* buffer, long long* count) = 0;
    // Return at once; the completion reports the result on another thread.
    // The buffer must live until the completion has run.
    virtual int ReadFileForkAsync(void* context, CFileAsyncCompletion completion, void* buffer, long long count,
                                  long long offset, unsigned short mode) = 0;
    virtual int WriteFileForkAsync(void* context, CFileAsyncCompletion completion, const void* buffer,
                                   long long count, long long offset, unsigned short mode, bool truncate) = 0;
    virtual int OpenFileMap(short kind) = 0;
    virtual unsigned char* MapFilePage(int map, long long offset, long long length, short kind) = 0;
    virtual int UnmapFilePage(int map, unsigned char* page, long long length, short kind) = 0;
    virtual int CloseFileMap(int map) = 0;
    virtual int GetFileInfo(unsigned int which, FSCatalogInfo& info) const = 0;
    virtual int SetFileInfo(unsigned int which, const FSCatalogInfo& info) = 0;
    virtual short GetFileVolumeRefNum() const = 0;
    virtual CDateTime GetCreationDate() const = 0;
    virtual int SetCreationDate(const CDateTime& date) = 0;
    virtual CDateTime GetModificationDate() const = 0;
    virtual int SetModificationDate(const CDateTime& date) = 0;
    virtual int CreateFileFork(CFileForkType fork, CFileSystemScript script) = 0;
    virtual int DeleteFile() = 0;
    virtual int CopyFile(CFileHandle* destination) = 0;
    virtual int MoveFileTo(CFileHandle* destination) = 0;
    virtual int RenameFile(const CString& newName, bool replace) = 0;
    virtual int CreateDirectory() = 0;
    virtual AliasHandle CreateAlias(CFileHandle* base) const = 0;
    // A new iterator (the caller deletes it), or null.
    virtual CFileSystemIterator* CreateFileIterator() const = 0;
    virtual bool Exists() const = 0;
    virtual bool FileExists() const = 0;
    virtual bool DirectoryExists() const = 0;
    virtual bool IsVolume() const = 0;
    virtual bool IsLocked() const = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsAlias() const = 0;
    virtual bool IsSymbolicLink() const = 0;
    virtual bool IsApplication() const = 0;
    virtual bool IsArchived() const = 0;
    virtual bool IsCompressed() const = 0;
    // New handles (count 1) or null.
    virtual CFileHandle* GetFileParent() const = 0;
    virtual CFileHandle* GetDirectoryChild(const CString& name) const = 0;
    virtual long long GetFileSize() const = 0;
    virtual CFileHandle* Duplicate() const = 0;
    virtual void Touched() = 0;

    virtual ~CFileHandle();
    // Same object, or both URLs name the same device and inode.
    virtual bool operator==(const CFileHandle& other) const;

    // ---- non-virtual ----
    // The URL's file-system representation; "" without a URL or when it does
    // not fit in 1024 bytes.
    const char* GetPOSIXPathUTF8() const;
    // The URL's file-system path in a style (0 POSIX, 1 HFS, 2 Windows),
    // cached per style. The cache may be extended by the caller (CFile
    // appends a folder's separator), hence the mutable reference.
    CString& GetFullPath(long style) const;

    short GetFileForkRef(CFileForkType fork) const { return fork == kCFileDataFork ? mForkRef : -1; }
    short* GetFileForkRefPtr(CFileForkType fork) { return fork == kCFileDataFork ? &mForkRef : nullptr; }
    void SetFileForkRef(CFileForkType fork, short ref) {
        if (fork == kCFileDataFork) mForkRef = ref;
    }

    // The reference that owns the open data. Copies of a reference share the
    // handle across threads, so the mark is claimed and read atomically.
    const CFile* GetOwner() const { return mOwner.load(std::memory_order_acquire); }
    void SetOwner(const CFile* owner) { mOwner.store(owner, std::memory_order_release); }
    // Marks `owner` when no reference owns the handle; true when it did.
    bool ClaimOwner(const CFile* owner) {
        const CFile* none = nullptr;
        return mOwner.compare_exchange_strong(none, owner, std::memory_order_acq_rel);
    }

    CFURLRef GetCFURL() const { return mURL; }
    void SetCFURL(CFURLRef url);
    const CFileSystem* GetFileSystem() const { return mFileSystem; }

    void Retain();
    // Destroys the handle when the count reaches zero.
    void Release();
    long long GetRetainCount() const { return mRetainCount.load(std::memory_order_relaxed); }

protected:
    // Copies of a file reference share one handle across threads: the lazily
    // filled name and path caches are filled under this lock.
    mutable std::recursive_mutex mCacheLock;
    mutable CString mFileName;
    std::atomic<const CFile*> mOwner{nullptr};
    std::atomic<long long> mRetainCount{1};
    mutable CString mFullPath[3];
    mutable char* mPOSIXPath = nullptr;
    CFURLRef mURL = nullptr;
    short mForkRef = -1;
    const CFileSystem* mFileSystem = nullptr;

private:
    void CopyFrom(const CFileHandle& other);
};
