#pragma once
// The common part of archive file systems: a case-insensitive table of the
// archive's members by relative path, and the root folder's handle. The
// subclass fills both when it mounts and empties them when it unmounts.
// Handles are handed out as duplicates, so a member stays readable after the
// file system is gone.

#include <map>
#include <set>

#include "Carbon/Files/CFileHandleArchive.h"
#include "Carbon/Files/CFileSystem.h"

class CFileSystemArchive : public CFileSystem {
public:
    // Case-insensitive order: paths that differ only in case are one member.
    struct CFileCaseCompare {
        bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) == -1; }
    };
    typedef std::map<CString, CFileHandleArchive*, CFileCaseCompare> CMemberMap;

    // `mountURL` is the file system's root; both URLs are retained.
    CFileSystemArchive(CFURLRef archiveURL, CFURLRef mountURL, CFAllocatorRef allocator);
    // Releases every member and the root.
    ~CFileSystemArchive() override;

    // A duplicate of the root for the mount URL, of the member for a URL
    // under it; null for a missing member, a URL outside the mount, or
    // before a successful mount.
    CFileHandle* CreateFileHandle(CFURLRef url) const override;
    CFileHandle* CreateFileHandle(const FSRef& ref, const CString* name) const override;

    CFURLRef GetArchiveURL() const { return mArchiveURL; }
    // The member at a relative path (no leading or trailing '/'), not
    // retained for the caller; null when there is none.
    CFileHandleArchive* FindMember(const CString& relativePath) const;
    // The relative path of a URL inside the mount ("" for the mount itself);
    // false for a URL outside it.
    bool GetRelativePath(CFURLRef url, CString& relativePath) const;

    class CFileSystemIteratorArchive : public CFileSystemIterator {
    public:
        // Walks `folder`'s children (retained for the iterator's life).
        CFileSystemIteratorArchive(const CFileSystemArchive* fileSystem, const CFileHandleArchive* folder);
        ~CFileSystemIteratorArchive() override;
        bool Next(CFileHandle*& entry, bool& isFolder) override;

    private:
        const CFileSystemArchive* mFileSystem;
        CFileHandleArchive* mFolder;
        std::set<CString>::const_iterator mPosition;
    };

protected:
    // The handle given out for a member: its duplicate; a file system whose
    // members need decoding wraps it.
    virtual CFileHandle* CreateMemberHandle(const CFileHandleArchive& member) const;
    // Takes over the caller's reference. A path already present (in any
    // case) keeps its first member: the new one is released, false.
    bool AddMember(const CString& relativePath, CFileHandleArchive* member);
    // Takes over the caller's reference (null clears it).
    void SetRoot(CFileHandleArchive* root);
    // Releases every member and the root.
    void RemoveAllMembers();

    CFURLRef mArchiveURL = nullptr;
    CMemberMap mMembers;
    CFileHandleArchive* mRoot = nullptr;
};
