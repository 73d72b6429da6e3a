#pragma once
// A file named by a Windows path: a position in the virtual file system (a
// virtual node plus the unmatched rest of the path), or, without a virtual
// file system, the plain Windows path ("legacy"). A value type; its caches
// fill on otherwise read-only calls, so one VFile is not shared between
// threads without a lock.

#include <cstdint>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Time/CDateTime.h"
#include "Dizi/NString.h"

class COskelVFS;
class VFileList;
struct OskelVFS_VFile_t;

enum VFileType : std::int32_t {
    kVFileNone = 0,    // empty: no file system, no node
    kVFileSystem = 1,  // has (or is resolved through) a system location
    kVFileGhost = 2,   // a ghost node with an empty sub-path
    kVFileLegacy = 3,  // a plain Windows path, no virtual file system
};

// Status codes of the virtual file operations.
enum : int {
    kVFileExistsErr = -5,          // MakeDirectory of an entry that exists
    kVFileMoveCopyErr = -13,       // MoveTo / CopyTo failed or had no side
    kVFileNoSystemFileErr = -16,   // a ghost, or a path outside every mapping
};

struct VFileInfo {
    bool exists = false;
    CDateTime creationDate;
    CDateTime accessDate;
    CDateTime modificationDate;
};

class VFile {
public:
    typedef bool (*Filter)(const VFile& entry, void* context);

    VFile() = default;
    VFile(COskelVFS* fileSystem, const OskelVFS_VFile_t* node, NString subpath, VFileType type);
    VFile(const VFile&) = default;
    VFile& operator=(const VFile&) = default;
    virtual ~VFile();

    // A legacy entry, its system file converted at once (Windows path rules).
    static VFile LegacyVFile(const NString& path);

    VFileType GetType() const { return mType; }
    bool IsEmpty() const { return mType == kVFileNone && !mFileSystem; }
    bool IsGhost() const { return mType == kVFileGhost; }
    bool IsLegacy() const { return mType == kVFileLegacy; }
    COskelVFS* GetFileSystem() const { return mFileSystem; }
    const OskelVFS_VFile_t* GetNode() const { return mNode; }
    const NString& GetSubpath() const { return mSubpath; }

    // Fills the system-file cache (nothing for ghosts; again at every call
    // while there is no system location).
    void FindSystemFile() const;
    void FindLegacyFile() const;

    bool IsDirectory() const;
    bool Exists() const;
    bool IsWriteable() const;
    VFileInfo GetFileInfo() const;
    VFileList GetChildren() const;

    // The Windows-style path: the node's virtual path and the sub-path, or
    // the legacy path.
    NString GetVirtualPath() const;
    void SetVirtualPath(const NString& path);
    void SetVirtualPath(const NString& path, COskelVFS* fileSystem);

    NString GetName() const;
    // A copy of the resolved system file; unspecified when there is none.
    CFile GetSystemFile() const;
    // The POSIX path of the system file (as computed, no trailing '/');
    // empty when there is none.
    NString GetSystemPath() const;

    VFile GetParent() const;
    VFile GetChild(const NString& name) const;

    // 0 or a status: -16 without a system location, else the file layer's.
    int Delete(bool withContents);
    int MakeDirectory();
    int MoveTo(const VFile& other);
    int CopyTo(const VFile& other);

    // base + "\\" + name, or base + name when base ends with '\\' or '/'.
    static NString AppendChild(const NString& base, const NString& name);

    // Climbs from a ghost node to the nearest linked one, putting the names
    // passed in front of the sub-path; false when it climbs past the root.
    static bool Backtrack(const OskelVFS_VFile_t*& node, NString& subpath);

private:
    void ClearCaches() const;

    COskelVFS* mFileSystem = nullptr;       // not owned
    const OskelVFS_VFile_t* mNode = nullptr;
    NString mSubpath;
    mutable NString mName;                  // cache of GetName
    mutable CFile mSystemFile;              // cache of the resolved system location
    mutable NString mSystemPath;            // its POSIX path as computed
    NString mLegacyPath;
    VFileType mType = kVFileNone;
};

// The entries of virtual folders in insertion order.
class VFileList : public std::vector<VFile> {
public:
    VFileList() = default;
    virtual ~VFileList();

    // Appends the folder's entries; with `recursive` a folder's contents come
    // before the folder. The filter only decides whether an entry is
    // appended, not whether its contents are collected.
    void AddDirContents(const VFile& folder, bool recursive, VFile::Filter filter = nullptr,
                        void* context = nullptr);
};
