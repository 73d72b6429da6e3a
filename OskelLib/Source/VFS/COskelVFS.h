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
#include <map>
#include <set>

#include "Carbon/Files/CFile.h"
#include "Dizi/NString.h"
#include "VFS/VFile.h"

class COskelVFSXMLBuilder;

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
// The same on the system tree: '/' alone separates, names compare exactly.
int OskelVFS_GetSysFile(const OskelVFS_VFilesystem_t* fileSystem, const char* path,
                        const OskelVFS_SFile_t** node, const char** rest);

class COskelVFS {
public:
    typedef std::map<NString, NString> ExtensionMap;

    // Takes ownership of the trees (freed with the object).
    explicit COskelVFS(OskelVFS_VFilesystem_t* fileSystem);
    ~COskelVFS();
    COskelVFS(const COskelVFS&) = delete;
    COskelVFS& operator=(const COskelVFS&) = delete;

    // Builds the trees with the builder (after its Load); null when that fails.
    // The caller owns the result.
    static COskelVFS* Create(COskelVFSXMLBuilder& builder);

    // The process-wide instance; Set neither frees the old one nor owns the new.
    static COskelVFS* Get();
    static void Set(COskelVFS* fileSystem);

    // The virtual file of a virtual path; empty when the walk cannot run.
    VFile GetFile(const NString& path);

    static bool IsGhost(const OskelVFS_VFile_t* node) { return node && !node->systemLink; }
    static VFileInfo GetDefaultGhostInfo();

    // The sub-path below a system node: '\\' becomes '/', lower-cased below a
    // lowered node, the extension remapped. "." steps are dropped and ".."
    // steps taken back; a sub-path whose ".." climbs above the node gives
    // false (it would name something outside the mapping).
    bool MakeSystemSubpath(const OskelVFS_SFile_t* node, const NString& subpath, NString& out) const;
    NString MakeSystemSubpath(const OskelVFS_SFile_t* node, const NString& subpath) const;
    // A system entry's name as the virtual side shows it (extension remapped).
    NString MakeVirtualSubpath(const NString& name) const;
    // Replaces the extension (text from the last '.') when the map, keyed by
    // lower-case extensions, holds it.
    static void RemapExtension(const ExtensionMap& map, NString& path);

    // virtual extension -> system extension, as the description wrote them.
    void SetExtensions(const ExtensionMap& extensions);
    const ExtensionMap& GetSystemExtensions() const { return mSystemExtensions; }
    const ExtensionMap& GetVirtualExtensions() const { return mVirtualExtensions; }

    void SetLoweredSubpaths(const OskelVFS_SFile_t* node, bool lower, bool recursive);
    // Marks the deepest system node on the folder's path.
    void SetLoweredSubpaths(const CFile& folder, bool lower, bool recursive);
    bool IsLowered(const OskelVFS_SFile_t* node) const { return mLoweredNodes.count(node) != 0; }

    // "/Users/me" (empty for the root), and with a system sub-path behind a
    // '/' (empty when the sub-path escapes the node).
    static NString FullpathOf(const OskelVFS_SFile_t* node);
    NString FullpathOf(const OskelVFS_SFile_t* node, const NString& virtualSubpath) const;
    // "C:\\Users\\Default" (empty for the root), and with a sub-path behind a '\\'.
    static NString FullpathOf(const OskelVFS_VFile_t* node);
    static NString FullpathOf(const OskelVFS_VFile_t* node, const NString& subpath);
    // The system path of a virtual node and its sub-path: the ghost nodes up
    // to the nearest mapped one join the sub-path, then as FullpathOf above.
    // Empty when no mapped node is above or the sub-path escapes. Written
    // into one string of known size: resolution allocates only its result.
    NString SystemPathOf(const OskelVFS_VFile_t* node, const NString& subpath) const;
    // Empty for an empty full path; the full path alone for an empty sub-path.
    static NString MakeFullpath(const NString& fullpath, char separator, const NString& subpath);

    // Frees a tree record made with malloc (names, children arrays, roots).
    static void FreeFileSystem(OskelVFS_VFilesystem_t* fileSystem);

    const OskelVFS_VFilesystem_t* GetFileSystem() const { return mFileSystem; }

private:
    OskelVFS_VFilesystem_t* mFileSystem;
    ExtensionMap mSystemExtensions;   // lower-case virtual extension -> system extension
    ExtensionMap mVirtualExtensions;  // lower-case system extension -> virtual extension
    std::set<const OskelVFS_SFile_t*> mLoweredNodes;
};
