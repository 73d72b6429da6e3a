#pragma once
// The process-wide file server: turns URLs into file handles through the
// file system whose mount path is the longest prefix of the URL's path (a
// mounted archive answers alone under its folder; everything else goes to
// the POSIX file system at "/"), copies and moves between file systems, and
// mounts and unmounts archives.
//
// Resolving takes no lock: readers count themselves in mReaders and the
// mount list changes only by compare-and-swap; an unmount waits until no
// reader that may have seen the unlinked file system is left.

#include <atomic>

#include "Carbon/Files/CFileSystem.h"
#include "CoreFoundation/CFURL.h"
#include "Dizi/NMutex.h"

class CFile;
class CFileSystemPosix;

class CFileServer {
public:
    static CFileServer* GetFileServer();

    // A new handle (count 1), or null inside a mount for a missing member.
    // `path`, when given, is the URL's POSIX path as the caller has it.
    CFileHandle* ResolveFileReference(CFURLRef url, CFStringRef path);

    // Mounts a zip archive over `mountURL` (null: the archive's path without
    // its extension). The mount URL, owned by the mounted file system, or null.
    CFURLRef CreateAndMountArchive(const CFile& archive, CFURLRef mountURL);
    // Links an already made file system at the head of the mount list after
    // its Mount succeeded; the server owns it from then on. Its URL, or null
    // (the file system is then destroyed).
    CFURLRef MountFileSystem(CFileSystem* fileSystem);
    // Unmounts and destroys the file system mounted at `mountURL`; nothing
    // when none is.
    void Unmount(CFURLRef mountURL);

    int CopyFile(CFileHandle* from, CFileHandle* to);
    int CopyTo(CFileHandle* from, CFileHandle* to);
    int MoveTo(CFileHandle* from, CFileHandle* to);

    // 0 when `result` is 0; else the Mac OS status for the errno value `error`.
    static int PosixToStatus(int result, int error);

    CFileSystemPosix* GetPosixFileSystem() const { return mRoot; }

private:
    CFileServer();
    ~CFileServer() = delete;

    std::atomic<CFileSystem*> mMounts{nullptr};
    std::atomic<int> mReaders{0};
    CFileSystemPosix* mRoot = nullptr;
    NMutex mMountLock;
};
