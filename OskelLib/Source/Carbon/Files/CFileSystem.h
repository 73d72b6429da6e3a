#pragma once
// A file system makes file handles for the URLs inside it and iterators over
// its folders. The file server keeps one POSIX file system at "/" and a list
// of archive file systems mounted over folders.

#include <atomic>
#include <string>

#include "Carbon/Files/CFileHandle.h"
#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFURL.h"

class CFileServer;

// Walks one folder's entries.
class CFileSystemIterator {
public:
    virtual ~CFileSystemIterator();
    // False when there are no more entries; otherwise `entry` is a new handle
    // (count 1, the caller releases it) and `isFolder` tells its kind.
    virtual bool Next(CFileHandle*& entry, bool& isFolder) = 0;
};

class CFileSystem {
public:
    // Retains both; computes the root's POSIX path.
    CFileSystem(CFURLRef url, CFAllocatorRef allocator);
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;

    // A new handle (count 1) for a URL inside the file system, or null.
    virtual CFileHandle* CreateFileHandle(CFURLRef url) const = 0;
    // For a platform file reference plus an optional child name.
    virtual CFileHandle* CreateFileHandle(const FSRef& ref, const CString* name) const = 0;
    virtual ~CFileSystem();
    virtual bool Mount() = 0;
    virtual void Unmount() = 0;

    // The handle URL's path in `style`, with the style's separator appended
    // for a URL marked as a folder; empty for a null handle.
    CString GetFullPath(CFileHandle* handle, long style) const;
    // Empties a folder first when `recursive`; then deletes the item.
    int Delete(CFileHandle* handle, bool recursive) const;
    // Deletes every entry of a folder (depth first); the status of the last
    // deletion, 0 for an empty folder or an item that is not a folder.
    int DeleteDirectoryContents(CFileHandle* folder) const;

    CFAllocatorRef GetCFAllocatorRef() const { return mAllocator; }
    CFURLRef GetCFURL() const { return mURL; }
    const CString& GetPath() const { return mPath; }
    // The root's POSIX path as UTF-16 units: safe to read from many threads
    // at once (a shared CString's GetUTF8/GetUTF16 fill buffers lazily).
    const std::u16string& GetPathUnits() const { return mPathUnits; }
    bool IsArchive() const { return mArchiveFlag; }
    bool MovesFolders() const { return mMovesFolders; }
    bool CopiesFolders() const { return mCopiesFolders; }

protected:
    friend class CFileServer;

    // Read by resolving threads while a mount or unmount changes it.
    std::atomic<CFileSystem*> mNext{nullptr};
    CFAllocatorRef mAllocator = nullptr;
    CFURLRef mURL = nullptr;
    CString mPath;
    // mPath's units, made once: resolving threads compare against them
    // (CString's own buffers fill lazily and are not for sharing).
    std::u16string mPathUnits;
    bool mArchiveFlag = false;
    bool mMovesFolders = false;
    bool mCopiesFolders = false;
};
