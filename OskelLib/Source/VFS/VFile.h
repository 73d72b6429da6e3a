#pragma once
// A file named by a Windows path: a position in the virtual file system (a
// virtual node plus the unmatched rest of the path), or, without a virtual
// file system, the plain Windows path ("legacy"). A value type; its caches
// fill on otherwise read-only calls, so one VFile is not shared between
// threads without a lock.

#include <cstdint>

#include "Dizi/NString.h"

class COskelVFS;
struct OskelVFS_VFile_t;

enum VFileType : std::int32_t {
    kVFileNone = 0,    // empty: no file system, no node
    kVFileSystem = 1,  // has (or is resolved through) a system location
    kVFileGhost = 2,   // a ghost node with an empty sub-path
    kVFileLegacy = 3,  // a plain Windows path, no virtual file system
};

class VFile {
public:
    VFile() = default;
    VFile(COskelVFS* fileSystem, const OskelVFS_VFile_t* node, const NString& subpath, VFileType type);
    VFile(const VFile&) = default;
    VFile& operator=(const VFile&) = default;
    virtual ~VFile();

    static VFile LegacyVFile(const NString& path);

    VFileType GetType() const { return mType; }
    bool IsEmpty() const { return mType == kVFileNone && !mFileSystem; }
    bool IsGhost() const { return mType == kVFileGhost; }
    COskelVFS* GetFileSystem() const { return mFileSystem; }
    const OskelVFS_VFile_t* GetNode() const { return mNode; }
    const NString& GetSubpath() const { return mSubpath; }

    // The Windows-style path: the node's virtual path and the sub-path, or
    // the legacy path.
    NString GetVirtualPath() const;

    // The POSIX path this entry resolves to through the nearest mapped node;
    // empty when there is none (ghosts, paths outside every mapping, legacy
    // entries until the legacy path conversion is wired in).
    NString GetSystemPath() const;

    // A ghost always is a folder; any other entry when its system path is one.
    bool IsDirectory() const;

    // base + "\\" + name, or base + name when base ends with '\\' or '/'.
    static NString AppendChild(const NString& base, const NString& name);

private:
    COskelVFS* mFileSystem = nullptr;       // not owned
    const OskelVFS_VFile_t* mNode = nullptr;
    NString mSubpath;
    mutable NString mSystemPath;            // cache of the resolved system location
    NString mLegacyPath;
    VFileType mType = kVFileNone;
};
