#pragma once
// The virtual file system: a tree of Windows-side path components (virtual
// nodes) and a tree of the POSIX folders they map to (system nodes). A
// virtual path resolves by walking the virtual tree as far as it matches and
// appending the rest below the nearest mapped node. Nodes that no mapping
// names ("ghosts", such as the drive C: itself) exist only in the tree.
//
// The trees are plain records allocated with malloc so that the flat walk
// functions can serve callers that hold only the raw trees.

#include <cstdint>

#include "Dizi/NString.h"
#include "VFS/VFile.h"

struct OskelVFS_SFile_t;

struct OskelVFS_VFile_t {
    char* name;                      // path component; empty for the root
    std::int64_t pathLength;         // bytes of the full virtual path ("C:\\Users" is 8)
    OskelVFS_SFile_t* systemLink;    // null for a ghost node
    OskelVFS_VFile_t* parent;        // null for the root
    OskelVFS_VFile_t* children;      // owned array, null when none
    std::uint64_t childCount;
};

struct OskelVFS_SFile_t {
    char* name;
    std::int64_t pathLength;         // bytes of the full POSIX path with its leading '/'
    OskelVFS_VFile_t* virtualLink;   // the virtual node mapped onto this one
    OskelVFS_SFile_t* parent;
    OskelVFS_SFile_t* children;
    std::uint64_t childCount;
};

struct OskelVFS_VFilesystem_t {
    OskelVFS_SFile_t* systemRoot;
    OskelVFS_VFile_t* virtualRoot;
};

// Walks the virtual tree as far as `path` matches ('\\' and '/' separate,
// names compare ignoring ASCII case, "." stays, ".." climbs). *node gets the
// deepest node reached, *rest the unmatched remainder (empty when the whole
// path matched). 0, or -1 for a missing root or argument.
int OskelVFS_GetVirtFile(const OskelVFS_VFilesystem_t* fileSystem, const char* path,
                         const OskelVFS_VFile_t** node, const char** rest);

class COskelVFS {
public:
    // Takes ownership of the trees (freed with the object).
    explicit COskelVFS(OskelVFS_VFilesystem_t* fileSystem);
    ~COskelVFS();
    COskelVFS(const COskelVFS&) = delete;
    COskelVFS& operator=(const COskelVFS&) = delete;

    // The process-wide instance; Set neither frees the old one nor owns the new.
    static COskelVFS* Get();
    static void Set(COskelVFS* fileSystem);

    // The virtual file of a virtual path; empty when the walk cannot run.
    VFile GetFile(const NString& path);

    static bool IsGhost(const OskelVFS_VFile_t* node) { return node && !node->systemLink; }

    // "C:\\Users\\Default" (empty for the root), and with a sub-path behind a '\\'.
    static NString FullpathOf(const OskelVFS_VFile_t* node);
    static NString FullpathOf(const OskelVFS_VFile_t* node, const NString& subpath);
    // "/Users/me" (empty for the root), and with a system sub-path behind a '/'.
    static NString FullpathOf(const OskelVFS_SFile_t* node);
    NString FullpathOf(const OskelVFS_SFile_t* node, const NString& virtualSubpath) const;
    // The sub-path below a system node: '\\' becomes '/'.
    NString MakeSystemSubpath(const OskelVFS_SFile_t* node, const NString& subpath) const;

    // Frees a tree record made with malloc (names, children arrays, roots).
    static void FreeFileSystem(OskelVFS_VFilesystem_t* fileSystem);

    const OskelVFS_VFilesystem_t* GetFileSystem() const { return mFileSystem; }

private:
    OskelVFS_VFilesystem_t* mFileSystem;
};
