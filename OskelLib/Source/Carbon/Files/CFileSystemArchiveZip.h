#pragma once
// The file system of a mounted zip archive. Mount returns at once and reads
// the central directory on its own thread; every look-up waits until that
// parse has finished. Stored members are read through zip-member handles,
// deflated and bzip2 members through a decompressing handle on top. Archives
// split over several volume files (data.z01, data.z02, ..., data.zip) and the
// ZIP64 records are read; nothing is ever written.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include "Carbon/Files/CFileSystemArchive.h"

struct CFileSystemArchiveZipEndOfCentralDirectory {
    uint32_t signature;
    uint16_t diskNumber;
    uint16_t centralDirectoryDisk;
    uint16_t entriesOnDisk;
    uint16_t totalEntries;
    uint32_t centralDirectorySize;
    uint32_t centralDirectoryOffset;
    uint16_t commentLength;
};

struct CFileSystemArchiveZipEndOfCentralDirectory64V1 {
    uint32_t signature;
    uint64_t recordSize;
    uint16_t versionMadeBy;
    uint16_t versionNeeded;
    uint32_t diskNumber;
    uint32_t centralDirectoryDisk;
    uint64_t entriesOnDisk;
    uint64_t totalEntries;
    uint64_t centralDirectorySize;
    uint64_t centralDirectoryOffset;
};

class CFileSystemArchiveZip : public CFileSystemArchive {
public:
    CFileSystemArchiveZip(CFURLRef archiveURL, CFURLRef mountURL, CFAllocatorRef allocator);
    // Waits for a parse in progress.
    ~CFileSystemArchiveZip() override;

    // Waits for the parse; null for a missing member or a failed mount.
    CFileHandle* CreateFileHandle(CFURLRef url) const override;
    CFileHandle* CreateFileHandle(const FSRef& ref, const CString* name) const override;
    // Starts the parse; false (nothing started) for a mount over a folder
    // that holds the archive itself, whose look-up would wait on itself.
    bool Mount() override;
    void Unmount() override;

    // Parsing steps; Mac OS statuses.
    int ParseZipFile(CFileHandle* archive);
    int FindZipEndOfCentralDirectoryRecord64(CFileHandle* archive, long long size,
                                             CFileSystemArchiveZipEndOfCentralDirectory64V1& record);
    int FindZipEndOfCentralDirectoryRecord(CFileHandle* archive, long long size,
                                           CFileSystemArchiveZipEndOfCentralDirectory& record);
    int ParseCentralDirectory(CFileHandle* archive, unsigned long long offset, unsigned long long count,
                              unsigned int lastVolume, bool zip64);
    int ParseZipLocalFileHeader(CFileHandle* volume, CFileHandleZip* member, bool zip64);
    int ParseZip64FileExtras(CFileHandle* handle, unsigned long long offset, long long length,
                             CFileHandleZip* member);
    void InsertZipFile(CFileHandleZip* member);

protected:
    CFileHandle* CreateMemberHandle(const CFileHandleArchive& member) const override;

private:
    void MountThread();
    // Lists `path` in its parent folder, making missing folders on the way.
    void LinkToParent(const CString& path);
    void WaitForMount() const;
    // The URL of a member at a relative path under the mount.
    CFURLRef CreateMemberURL(const CString& relativePath) const;

    std::map<unsigned int, CFileHandle*> mVolumes;
    CFileHandle* mArchive = nullptr;
    // One-shot latch: set once the parse has ended, lets every waiter through.
    mutable std::mutex mMountLock;
    mutable std::condition_variable mMountCondition;
    bool mMountStarted = false;
    bool mMountDone = false;
};
